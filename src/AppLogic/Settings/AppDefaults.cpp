/*
 * Holds the standard store in a function-local static.
 */
#include "AppLogic/Settings/AppDefaults.h"

namespace orvek::AppDefaults {

UserDefaults& shared() {
    static UserDefaults defaults = UserDefaults::standard();
    return defaults;
}

} // namespace orvek::AppDefaults
