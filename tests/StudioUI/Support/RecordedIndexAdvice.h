#pragma once
// The index advice a test gives its hub, over an explorer of the test's environment that never
// connects (so no catalog read reaches the server): every connection recorded for a plan tab is
// kept, in order, as (plan tab, connection).

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Hubs/IndexAdviceHub.h"

#include <utility>
#include <vector>

namespace orvek::testing {

struct RecordedIndexAdvice {
    RecordedIndexAdvice(EditorWindowModel& editor, const AppEnvironment& env, const QString& folder)
        : explorer(neverConnecting(env), std::make_shared<ConnectedServersStore>(folder))
        , advice(editor, explorer, naming) {
        QObject::connect(&advice, &IndexAdviceHub::planConnectionChanged, &advice, [this](const QUuid& tab) {
            recorded.emplace_back(tab, advice.planConnection(tab).value_or(QUuid()));
        });
    }

    // The test's environment without its connection layer nor its keyring: every connect fails
    // at once with "No connection available.".
    static AppEnvironment neverConnecting(AppEnvironment env) {
        env.connect = {};
        env.passwords = nullptr;
        return env;
    }

    IndexNamingSettings naming{nullptr};
    ObjectExplorerModel explorer;
    IndexAdviceHub advice;
    std::vector<std::pair<QUuid, QUuid>> recorded;
};

} // namespace orvek::testing
