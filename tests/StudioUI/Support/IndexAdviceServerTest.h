#pragma once
// An editor server test whose tabs' plans are checked for index advice over an explorer of its own,
// as the window composes them: the hub's index advice reads the catalog on the explorer's session.

#include "EditorTestSupport.h"

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "StudioUI/Hubs/IndexAdviceHub.h"

#include <memory>

namespace orvek::testing {

class IndexAdviceServerTest : public EditorServerTest {
protected:
    void SetUp() override {
        EditorServerTest::SetUp();
        AppEnvironment env;
        env.connect = FreeTDSConnection::connectFunction();
        env.installID = u"INSTALL"_s;
        env.passwords = passwords;
        env.connectionStore = store;
        explorer =
            std::make_unique<ObjectExplorerModel>(env, std::make_shared<ConnectedServersStore>(dir.path()));
        advice = std::make_unique<IndexAdviceHub>(*model, *explorer, naming);
        remakeHub({.indexAdvice = advice.get()});
    }
    void TearDown() override {
        window.reset(); // the views first: they follow the advice
        advice.reset();
        explorer.reset();
        EditorServerTest::TearDown();
    }

    IndexNamingSettings naming{nullptr};
    std::unique_ptr<ObjectExplorerModel> explorer;
    std::unique_ptr<IndexAdviceHub> advice;
};

} // namespace orvek::testing
