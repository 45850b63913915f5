/*
 * Keeps one switch in memory, read from the store once at construction and written through on each
 * change.
 */
#include "AppLogic/Settings/ActualPlanSetting.h"

#include "AppLogic/Settings/AppDefaults.h"

#include "AppLogic/Settings/AppSettings.h"
#include "Persistence/UserDefaults.h"

#include <QCoreApplication>
#include <QThread>

namespace orvek {

ActualPlanSetting::ActualPlanSetting(UserDefaults* defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_isOn(defaults && AppSettings::includeActualPlan(*defaults)) {}

ActualPlanSetting& ActualPlanSetting::shared() {
    static ActualPlanSetting setting(&AppDefaults::shared());
    return setting;
}

void ActualPlanSetting::setIsOn(bool on) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (on == m_isOn) return;
    // Member and store are updated before the signal, so a slot that reads either one sees the new
    // value.
    m_isOn = on;
    if (m_defaults) AppSettings::setIncludeActualPlan(on, *m_defaults);
    Q_EMIT isOnChanged();
}

} // namespace orvek
