// The composed window's assistant while the keyring still holds the API key, as a locked keyring
// does while its unlock prompt is open: the assistant reads its key from the window's own password
// store, an AI action asked meanwhile waits for the key (the side panel says so) instead of asking
// to set the assistant up, and goes out with that key once the keyring answers.

#include "../support/FakeChatServer.h"
#include "../support/GatedPasswordStore.h"
#include "App/Studio.h"
#include "AppLogic/AI/AIAction.h"
#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/AI/AIPanelModel.h"
#include "AppLogic/AI/AISettings.h"
#include "AppLogic/Environment/PasswordCalls.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Settings/AppDefaults.h"
#include "StudioTestHarness.h"
#include "StudioUI/Hubs/AIHub.h"
#include "ToolsUI/AI/AssistantPanel.h"

#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

const QString keptKey = u"sk-kept-in-the-keyring"_s;

class StudioAssistantKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        chat.handler = [](const test::FakeRequest&) { return test::FakeReply::chatAnswer(u"It reads 1."_s); };
        // An assistant set up and tested with the key the keyring keeps; the test process shares
        // these settings, so they go back afterwards.
        AISettings stored;
        stored.baseURL = chat.baseURL();
        stored.model = u"local-model"_s;
        stored.verified = AIAssistantSettings::fingerprint(stored.baseURL, stored.model, keptKey);
        AppSettings::setAISettings(stored, AppDefaults::shared());
        gate->put(AppSettings::aiKeyID(), keptKey);
        gate->close();
        app.passwords = gate;
        app.start();
        panes = &app.window()->panes();
        wasVisible = panes->ai().visible();
        wasPinned = panes->ai().pinned();
    }
    void TearDown() override {
        gate->open();
        PasswordCalls::queue().waitForDone();
        if (panes) {
            panes->ai().setPinned(wasPinned);
            panes->ai().setVisible(wasVisible);
        }
        app.stop();
        AppDefaults::shared().remove(AppSettings::aiSettingsKey());
    }

    // Query ▸ Ask AI ▸ `title`, as the menu bar shows it.
    QAction* askAIItem(const QString& title) const {
        QAction* submenu = app.menuItem(u"Query"_s, u"Ask AI"_s);
        if (!submenu || !submenu->isVisible() || !submenu->menu()) return nullptr;
        for (QAction* a : submenu->menu()->actions())
            if (a->text() == title) return a;
        return nullptr;
    }
    static bool alertShown(const QString& title) {
        for (const auto& shown : Modal::shown())
            if (const auto* alert = std::get_if<ModalAlert>(&shown); alert && alert->text == title)
                return true;
        return false;
    }

    test::FakeChatServer chat;
    StudioHarness app;
    std::shared_ptr<test::GatedPasswordStore> gate = std::make_shared<test::GatedPasswordStore>();
    PaneLayout* panes = nullptr;
    bool wasVisible = false;
    bool wasPinned = false;
};

TEST_F(StudioAssistantKeyring, AnActionAskedWhileTheKeyIsReadWaitsForItAndThenGoesOut) {
    // The window's assistant asks the window's keyring, and the window goes on meanwhile.
    ASSERT_TRUE(test::waitUntil([&] { return gate->held() == 1; }));
    AIHub* ai = app.studio->hub().assistant();
    ASSERT_NE(ai, nullptr);
    EXPECT_TRUE(ai->settings().isWaitingForKeyring());
    EXPECT_FALSE(ai->settings().isReady());

    panes->ai().setPinned(true);
    panes->ai().setVisible(false);
    EditorTabModel* tab = app.model().newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    app.model().setSelectedTabID(tab->id());
    QCoreApplication::processEvents();

    // The actions stay where a tested assistant has them, and one asked now waits for the key.
    QAction* explain = askAIItem(AIActions::title(AIAction::explain));
    ASSERT_NE(explain, nullptr);
    explain->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(alertShown(u"AI assistant"_s));
    EXPECT_TRUE(ai->hasWaitingAction());
    EXPECT_TRUE(chat.requests().empty());
    AssistantPanel* panel = app.window()->assistantPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panes->ai().visible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->state(), u"notReady"_s);
    EXPECT_EQ(panel->notReadyLabel()->text(), AIAssistantSettings::keyringWaitText());

    // The keyring answers: the question goes out with its key, into the panel, and nothing asked
    // the user to set anything up.
    gate->open();
    ASSERT_TRUE(test::waitUntil([&] { return !chat.requests().empty(); }));
    EXPECT_FALSE(ai->hasWaitingAction());
    EXPECT_FALSE(alertShown(u"AI assistant"_s));
    EXPECT_EQ(chat.requests().front().header("Authorization"), "Bearer " + keptKey.toUtf8());
    const QByteArray sent = chat.requests().front().body;
    EXPECT_TRUE(sent.contains("SELECT 1;")) << sent.constData();
    std::shared_ptr<AIChatModel> asked = ai->panel().chat();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->originTabID(), tab->id());
    ASSERT_TRUE(test::waitUntil([&] { return !asked->isStreaming(); }));
    EXPECT_EQ(panel->state(), u"conversation"_s);
}

// The wait ends without a key (the keyring refused): the action that waited says what the keyring
// said, once, and sends nothing.
TEST_F(StudioAssistantKeyring, AnActionWaitingForAKeyringThatRefusesSaysSoAndSendsNothing) {
    ASSERT_TRUE(test::waitUntil([&] { return gate->held() == 1; }));
    AIHub* ai = app.studio->hub().assistant();
    ASSERT_NE(ai, nullptr);
    EditorTabModel* tab = app.model().newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    app.model().setSelectedTabID(tab->id());
    QCoreApplication::processEvents();
    QAction* explain = askAIItem(AIActions::title(AIAction::explain));
    ASSERT_NE(explain, nullptr);
    explain->trigger();
    EXPECT_TRUE(ai->hasWaitingAction());

    gate->setFailure(u"The collection is locked"_s);
    gate->open();
    ASSERT_TRUE(test::waitUntil([&] { return alertShown(u"AI assistant"_s); }));
    EXPECT_FALSE(ai->hasWaitingAction());
    EXPECT_TRUE(chat.requests().empty());
    int alerts = 0;
    for (const auto& shown : Modal::shown())
        if (const auto* alert = std::get_if<ModalAlert>(&shown); alert && alert->text == u"AI assistant"_s) {
            ++alerts;
            EXPECT_TRUE(alert->informativeText.contains(u"The collection is locked"_s))
                << alert->informativeText.toStdString();
        }
    EXPECT_EQ(alerts, 1);
}

} // namespace
} // namespace orvek::apptest
