#include "AppLogic/Settings/IndexNamingSettings.h"

#include "AppLogic/Settings/AppDefaults.h"
#include "Persistence/JsonWriter.h"
#include "Persistence/UserDefaults.h"

#include <QThread>

namespace orvek {

IndexNamingSettings::IndexNamingSettings(UserDefaults* defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults) {
    if (!m_defaults) return;
    if (const auto bytes = m_defaults->bytes(key()))
        if (auto stored = IndexNamingConfig::fromJsonData(*bytes)) m_config = std::move(*stored);
}

IndexNamingSettings& IndexNamingSettings::shared() {
    static IndexNamingSettings settings(&AppDefaults::shared()); // the process's one, by design
    return settings;
}

void IndexNamingSettings::setConfig(const IndexNamingConfig& config) {
    Q_ASSERT(thread() == QThread::currentThread());
    if (config == m_config) return;
    m_config = config;
    if (m_defaults) {
        m_defaults->setBytes(key(), JsonWriter::compact(m_config.toJson()));
        m_defaults->sync();
    }
    Q_EMIT configChanged();
}

} // namespace orvek
