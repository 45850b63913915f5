#include "AppLogic/Query/PersistedToggle.h"

#include "AppLogic/Settings/AppDefaults.h"
#include "AppLogic/Settings/AppSettings.h"
#include "Persistence/UserDefaults.h"

#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

bool startValue(const QString& key, const UserDefaults* defaults, bool defaultValue,
                PersistedToggle::Reading reading) {
    if (!defaults || !defaults->contains(key)) return defaultValue;
    if (reading == PersistedToggle::Reading::lenient) return AppSettings::storeBoolean(*defaults, key);
    return defaults->boolean(key).value_or(defaultValue);
}

} // namespace

PersistedToggle::PersistedToggle(QString key, UserDefaults* defaults, bool defaultValue, Reading reading,
                                 QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_defaults(defaults)
    , m_isOn(startValue(m_key, defaults, defaultValue, reading)) {}

void PersistedToggle::setIsOn(bool on) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (on == m_isOn) return;
    m_isOn = on;
    if (m_defaults) m_defaults->setBoolean(m_key, on);
    Q_EMIT isOnChanged();
}

PersistedToggle& PersistedToggle::dataBars() {
    static PersistedToggle toggle(u"resultsDataBars"_s, &AppDefaults::shared(), false);
    return toggle;
}

} // namespace orvek
