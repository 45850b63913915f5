/*
 * Loads the alias configuration from JSON bytes, keeps it in memory and saves it back. Every later
 * change goes through setConfig, which compares, publishes, stores and then signals; modifyConfig
 * and setCustom rely on it for those steps. customRows and preview only read the current
 * configuration.
 */
#include "AppLogic/Settings/AliasSettings.h"

#include "AppLogic/Settings/AppDefaults.h"

#include "Persistence/JsonWriter.h"
#include "Persistence/UserDefaults.h"
#include "TextKit/Unicode.h"

#include <QCollator>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QThread>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

AliasSettings::AliasSettings(UserDefaults* defaults, bool publish, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_publish(publish) {
    if (m_defaults) {
        if (const auto bytes = m_defaults->bytes(key())) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
            // Bytes that don't parse, hold no object or are rejected by fromJson leave the
            // default-constructed configuration in place.
            if (error.error == QJsonParseError::NoError && document.isObject())
                if (auto stored = AliasConfig::fromJson(document.object())) m_config = std::move(*stored);
        }
    }
    if (m_publish) TableAliasing::setCurrent(m_config);
}

AliasSettings& AliasSettings::shared() {
    static AliasSettings settings(&AppDefaults::shared(), true);
    return settings;
}

void AliasSettings::setConfig(const AliasConfig& config) {
    Q_ASSERT(thread() == QThread::currentThread());
    if (config == m_config) return;
    m_config = config;
    // Publishing comes before the signal, so a slot that asks the process-wide configuration
    // already gets the new one.
    if (m_publish) TableAliasing::setCurrent(m_config);
    if (m_defaults) m_defaults->setBytes(key(), JsonWriter::compact(m_config.toJson()));
    Q_EMIT configChanged();
}

void AliasSettings::modifyConfig(const std::function<void(AliasConfig&)>& change) {
    // The change is made on a copy: edited in place, m_config would equal the argument of
    // setConfig, which would then return without storing or signalling.
    AliasConfig next = m_config;
    change(next);
    setConfig(next);
}

QList<QPair<QString, QString>> AliasSettings::customRows() const {
    QList<QPair<QString, QString>> rows;
    for (auto it = m_config.custom.cbegin(); it != m_config.custom.cend(); ++it)
        rows.append({it.key(), it.value()});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    return rows;
}

void AliasSettings::setCustom(const QString& table, const QString& alias) {
    const QString name = Unicode::trimmedWhitespace(table).toString();
    const QString value = Unicode::trimmedWhitespace(alias).toString();
    if (name.isEmpty()) return;
    // The keys are copied because modifyConfig replaces m_config, map included, while the loop
    // runs.
    const QStringList keys = m_config.custom.keys();
    for (const QString& existing : keys) {
        if (existing.compare(name, Qt::CaseInsensitive) != 0) continue;
        modifyConfig([&](AliasConfig& c) { c.custom.remove(existing); });
    }
    // Removal and insertion are separate changes, so replacing "orders" by "Orders" signals
    // configChanged twice.
    if (!value.isEmpty()) modifyConfig([&](AliasConfig& c) { c.custom.insert(name, value); });
}

QString AliasSettings::preview() const {
    QSet<QString> used;
    QStringList entries;
    for (const QString& table : {u"Categories"_s, u"Products"_s, u"SalesOrderHeader"_s, u"Customers"_s})
        entries.append(table + u" \u2192 "_s + TableAliasing::alias(table, m_config, used));
    return entries.join(u"   "_s);
}

} // namespace orvek
