/*
 * Changes its own copy of the levels first, writes that copy and syncs, then signals, so a
 * listener reads the new level.
 */
#include "StudioUI/Settings/DestructiveGuardSettingsModel.h"

#include "AppLogic/Settings/AppSettings.h"
#include "Persistence/UserDefaults.h"

namespace orvek {

DestructiveGuardSettingsModel::DestructiveGuardSettingsModel(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_levels(AppSettings::destructiveGuard(defaults)) {}

void DestructiveGuardSettingsModel::set(GuardLevel level, ConnectionColorTag tag) {
    const DestructiveGuardLevels before = m_levels;
    m_levels.set(level, tag);
    AppSettings::setDestructiveGuard(m_levels, m_defaults);
    m_defaults.sync();
    // The write above happens either way; the signal waits for a real difference.
    if (m_levels != before) Q_EMIT levelsChanged();
}

} // namespace orvek
