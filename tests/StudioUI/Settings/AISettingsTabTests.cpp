// The settings window's AI tab: the assistant's settings pane over the application's one
// settings model.

#include "SettingsTestSupport.h"

#include "AIClient/NetworkTransport.h"
#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/Connections/ConnectionFakes.h"
#include "AppLogic/Environment/PasswordCalls.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "ToolsUI/AI/AISettingsView.h"
#include "support/EventLoopWait.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace orvek;
using namespace orvek::testing;

using AISettingsTabTest = SettingsFixture;

TEST_F(AISettingsTabTest, TheAITabEditsTheSharedAssistantSettings) {
    auto passwords = std::make_shared<FakePasswordStore>();
    AIAssistantSettings assistant(std::shared_ptr<UserDefaults>(defaults.get(), [](UserDefaults*) {}),
                                  passwords, std::make_shared<NetworkTransport>());
    SettingsServices s = services();
    s.assistant = &assistant;
    SettingsNavigation navigation;
    navigation.setPane(SettingsPane::ai);
    SettingsWindow window(s, navigation);
    window.show();
    auto* view = window.pane(SettingsPane::ai)->findChild<AISettingsView*>();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    QTest::keyClicks(view->keyField(), u"sk-1"_s);
    EXPECT_EQ(assistant.apiKey(), u"sk-1"_s);
    EXPECT_EQ(view->keyField()->echoMode(), QLineEdit::Password);
    // The key goes to the keyring on the password thread.
    ASSERT_TRUE(test::waitUntil([&] {
        PasswordCalls::queue().waitForDone();
        return !assistant.isWaitingForKeyring();
    }));
    ASSERT_EQ(passwords->passwords.size(), 1);
    EXPECT_EQ(passwords->passwords.begin().value(), u"sk-1"_s);
    // Without the assistant's settings the tab is empty, not a stand-in line.
    SettingsWindow bare(services(), navigation);
    EXPECT_FALSE(bare.pane(SettingsPane::ai)->findChild<AISettingsView*>());
}
