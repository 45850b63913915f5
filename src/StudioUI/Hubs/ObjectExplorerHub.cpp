#include "StudioUI/Hubs/ObjectExplorerHub.h"

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Settings/AppDefaults.h"
#include "Persistence/AppPaths.h"

namespace orvek::ObjectExplorerHub {

ObjectExplorerModel& model() {
    // Made once and never replaced: the app-wide explorer is this process's one instance.
    static ObjectExplorerModel* const shared = new ObjectExplorerModel(
        AppEnvironment::live(), std::make_shared<ConnectedServersStore>(AppPaths::supportDirectory()),
        &AppDefaults::shared());
    return *shared;
}

} // namespace orvek::ObjectExplorerHub
