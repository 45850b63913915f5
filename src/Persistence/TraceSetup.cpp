#include "Persistence/TraceSetup.h"

#include <QJsonDocument>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace orvek {

namespace {

std::vector<QByteArray> canonicalElements(const QJsonArray& set) {
    std::vector<QByteArray> texts;
    texts.reserve(size_t(set.size()));
    for (const QJsonValue& element : set)
        texts.push_back(QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact));
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

bool sameSet(const QJsonArray& a, const QJsonArray& b) {
    return canonicalElements(a) == canonicalElements(b);
}

std::optional<int> intOf(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong) {
        const qlonglong n = v.toLongLong();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
        return int(n);
    }
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

QString keyError(const QString& key, const char* what) {
    return QStringLiteral("the trace setup's “%1” %2").arg(key, QString::fromLatin1(what));
}

} // namespace

bool TraceSetup::operator==(const TraceSetup& other) const {
    return sameSet(events, other.events) && visibleColumns == other.visibleColumns &&
           filters == other.filters && errorMinSeverity == other.errorMinSeverity &&
           rowFilters == other.rowFilters && sameSet(shownNoise, other.shownNoise);
}

QJsonObject TraceSetup::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("events"), events);
    object.insert(QStringLiteral("visibleColumns"), visibleColumns);
    object.insert(QStringLiteral("filters"), filters);
    object.insert(QStringLiteral("errorMinSeverity"), qint64(errorMinSeverity));
    object.insert(QStringLiteral("rowFilters"), rowFilters);
    object.insert(QStringLiteral("shownNoise"), shownNoise);
    return object;
}

std::expected<TraceSetup, QString> TraceSetup::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(QStringLiteral("the trace setup is not an object"));
    const QJsonObject object = value.toObject();
    TraceSetup setup;

    const auto requiredArray = [&](const QString& key, QJsonArray& into) -> std::optional<QString> {
        const auto it = object.constFind(key);
        if (it == object.constEnd() || it->isNull()) return keyError(key, "is missing");
        if (!it->isArray()) return keyError(key, "is not a list");
        into = it->toArray();
        return std::nullopt;
    };
    for (const auto& [key, field] : {std::pair{QStringLiteral("events"), &setup.events},
                                     std::pair{QStringLiteral("visibleColumns"), &setup.visibleColumns},
                                     std::pair{QStringLiteral("filters"), &setup.filters}}) {
        if (auto failure = requiredArray(key, *field)) return std::unexpected(*failure);
    }

    const QString severityKey = QStringLiteral("errorMinSeverity");
    const auto severity = object.constFind(severityKey);
    if (severity == object.constEnd() || severity->isNull())
        return std::unexpected(keyError(severityKey, "is missing"));
    const auto severityValue = intOf(*severity);
    if (!severityValue) return std::unexpected(keyError(severityKey, "is not an integer"));
    setup.errorMinSeverity = *severityValue;

    const QString rowFiltersKey = QStringLiteral("rowFilters");
    const auto rowFilters = object.constFind(rowFiltersKey);
    if (rowFilters != object.constEnd() && !rowFilters->isNull()) {
        if (!rowFilters->isArray()) return std::unexpected(keyError(rowFiltersKey, "is not a list"));
        setup.rowFilters = rowFilters->toArray();
    }

    // The noise rules shown are a view preference: anything unreadable counts as none shown.
    const QJsonValue noise = object.value(QStringLiteral("shownNoise"));
    if (noise.isArray()) setup.shownNoise = noise.toArray();
    return setup;
}

} // namespace orvek
