#pragma once
// The index advice installed on a test's hub, over an explorer of the test's environment that never
// connects (so no catalog read reaches the server): every connection recorded for a plan tab is
// kept, in order, as (plan tab, connection).

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/IndexAdviceHub.h"

#include <qcoro/qcorotask.h>

#include <utility>
#include <vector>

namespace orvek::testing {

struct RecordedIndexAdvice {
    RecordedIndexAdvice(EditorHub& hub, const AppEnvironment& env, const QString& folder)
        : explorer(env, std::make_shared<ConnectedServersStore>(folder))
        , advice(hub.model(), explorer, naming) {
        advice.ensureSession = [](QUuid) -> QCoro::Task<bool> { co_return false; };
        advice.install(hub);
        QObject::connect(&advice, &IndexAdviceHub::planConnectionChanged, &advice, [this](const QUuid& tab) {
            recorded.emplace_back(tab, advice.planConnection(tab).value_or(QUuid()));
        });
    }

    IndexNamingSettings naming{nullptr};
    ObjectExplorerModel explorer;
    IndexAdviceHub advice;
    std::vector<std::pair<QUuid, QUuid>> recorded;
};

} // namespace orvek::testing
