#include "AppLogic/Layout/PaneSettings.h"

#include "Persistence/UserDefaults.h"

namespace orvek::AppSettings {

bool explorerPinned(const UserDefaults& defaults) {
    return defaults.boolean(explorerPinnedKey()).value_or(true);
}

bool resultsPinned(const UserDefaults& defaults) {
    return defaults.boolean(resultsPinnedKey()).value_or(true);
}

} // namespace orvek::AppSettings
