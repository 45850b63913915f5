#pragma once
// The assistant's settings over a temporary defaults file, a fake keyring and a scripted server,
// as the panel and settings tests use them.

#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/ScriptedTransport.h"
#include "AppLogic/Connections/ConnectionFakes.h"
#include "AppLogic/Environment/PasswordCalls.h"
#include "AppLogic/TestDefaults.h"
#include "TextKit/TimeSource.h"
#include "support/EventLoopWait.h"

#include <memory>

namespace orvek::testing {

// The keyring has answered every call the settings asked of it so far (the fake one never waits).
inline bool keyringSettled(const AIAssistantSettings& settings) {
    return orvek::test::waitUntil([&] {
        PasswordCalls::queue().waitForDone();
        return !settings.isWaitingForKeyring();
    });
}

struct AssistantSettingsRig {
    // Made as the application makes them, once the keyring has given the key.
    AssistantSettingsRig() { (void)keyringSettled(*settings); }

    TempDefaults temp;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(temp.path(), TimeSource::live());
    std::shared_ptr<FakePasswordStore> passwords = std::make_shared<FakePasswordStore>();
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    std::unique_ptr<AIAssistantSettings> settings =
        std::make_unique<AIAssistantSettings>(defaults, passwords, transport);

    // A loopback endpoint that passed its test.
    bool makeReady() {
        settings->setBaseURL(QStringLiteral("http://127.0.0.1:9/v1"));
        settings->setModel(QStringLiteral("local-model"));
        transport->answer = [](const HTTPRequest&) { return ScriptedTransport::reply("OK"); };
        (void)settings->test();
        return orvek::test::waitUntil([&] { return settings->isReady(); });
    }
};

} // namespace orvek::testing
