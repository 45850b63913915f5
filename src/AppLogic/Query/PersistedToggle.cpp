#include "AppLogic/Query/PersistedToggle.h"

#include "AppLogic/Settings/AppDefaults.h"

#include "Persistence/UserDefaults.h"

namespace orvek {

PersistedToggle::PersistedToggle(QString key, UserDefaults* defaults, bool defaultValue, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_defaults(defaults)
    , m_isOn(defaultValue) {
    if (m_defaults) {
        if (const auto stored = m_defaults->boolean(m_key)) m_isOn = *stored;
    }
}

void PersistedToggle::setIsOn(bool on) {
    if (on == m_isOn) return;
    m_isOn = on;
    Q_EMIT isOnChanged();
    if (m_defaults) m_defaults->setBoolean(m_key, on);
}

PersistedToggle& PersistedToggle::statistics() {
    static PersistedToggle toggle(QStringLiteral("editorStatisticsIOTime"), &AppDefaults::shared(), false);
    return toggle;
}

PersistedToggle& PersistedToggle::dataBars() {
    static PersistedToggle toggle(QStringLiteral("resultsDataBars"), &AppDefaults::shared(), false);
    return toggle;
}

} // namespace orvek
