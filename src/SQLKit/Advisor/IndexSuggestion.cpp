#include "SQLKit/Advisor/IndexSuggestion.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr std::array<std::pair<IndexSuggestion::Source, const char16_t*>, 6> sourceNames{{
    {IndexSuggestion::Source::hint, u"hint"},
    {IndexSuggestion::Source::selectiveScan, u"selectiveScan"},
    {IndexSuggestion::Source::lookup, u"lookup"},
    {IndexSuggestion::Source::heap, u"heap"},
    {IndexSuggestion::Source::sort, u"sort"},
    {IndexSuggestion::Source::join, u"join"},
}};

} // namespace

QString IndexSuggestion::id() const {
    return table + u'|' + name;
}

QString IndexSuggestion::plainTable() const {
    const QStringList parts = MissingIndex::parts(table);
    return parts.isEmpty() ? table : parts.constLast();
}

QString IndexSuggestion::label(Kind kind) {
    switch (kind) {
    case Kind::createNonclustered:
        return u"New nonclustered index"_s;
    case Kind::createClustered:
        return u"New clustered index"_s;
    case Kind::widenExisting:
        return u"Widen existing index"_s;
    }
    return QString();
}

QString IndexSuggestion::label(Confidence confidence) {
    switch (confidence) {
    case Confidence::lower:
        return u"Lower confidence"_s;
    case Confidence::medium:
        return u"Medium confidence"_s;
    case Confidence::high:
        return u"High confidence"_s;
    }
    return QString();
}

std::optional<IndexSuggestion::Confidence> IndexSuggestion::confidenceFromRawValue(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return Confidence(raw);
}

QString IndexSuggestion::rawValue(Source source) {
    for (const auto& [value, name] : sourceNames)
        if (value == source) return QString::fromUtf16(name);
    return QString();
}

std::optional<IndexSuggestion::Source> IndexSuggestion::sourceFromRawValue(const QString& raw) {
    for (const auto& [value, name] : sourceNames)
        if (raw == QStringView(name)) return value;
    return std::nullopt;
}

} // namespace orvek
