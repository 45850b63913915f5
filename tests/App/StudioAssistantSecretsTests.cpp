// The composed window's assistant against a stand-in AI server on loopback that keeps every request
// body: a question typed in the side panel and a follow-up typed under its answer, each with
// secrets in it and the tab's SQL sent along as context. No request carries a secret, the first or
// the follow-up, and what is around the secrets still goes out.

#include "../support/FakeChatServer.h"
#include "App/Studio.h"
#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/AI/AIPanelModel.h"
#include "AppLogic/AI/AISettings.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Settings/AppDefaults.h"
#include "StudioTestHarness.h"
#include "StudioUI/Hubs/AIHub.h"
#include "ToolsUI/AI/AIChatView.h"
#include "ToolsUI/AI/AssistantPanel.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

class StudioAssistantSecrets : public ::testing::Test {
protected:
    void SetUp() override {
        chat.handler = [](const test::FakeRequest&) { return test::FakeReply::chatAnswer(u"Try this."_s); };
        // A tested endpoint without a key; the test process shares these settings, so they go back.
        AISettings stored;
        stored.baseURL = chat.baseURL();
        stored.model = u"local-model"_s;
        stored.verified = AIAssistantSettings::fingerprint(stored.baseURL, stored.model, QString());
        AppSettings::setAISettings(stored, AppDefaults::shared());
        app.start();
        panes = &app.window()->panes();
        wasVisible = panes->ai().visible();
        wasPinned = panes->ai().pinned();
    }
    void TearDown() override {
        if (panes) {
            panes->ai().setPinned(wasPinned);
            panes->ai().setVisible(wasVisible);
        }
        app.stop();
        AppDefaults::shared().remove(AppSettings::aiSettingsKey());
    }

    test::FakeChatServer chat;
    StudioHarness app;
    PaneLayout* panes = nullptr;
    bool wasVisible = false;
    bool wasPinned = false;
};

TEST_F(StudioAssistantSecrets, NoRequestCarriesASecretTheFirstQuestionOrAFollowUp) {
    AIHub* ai = app.studio->hub().assistant();
    ASSERT_NE(ai, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return ai->settings().isReady(); }));
    EditorTabModel* tab = app.model().newTab(
        std::nullopt, std::nullopt,
        u"ALTER LOGIN app WITH PASSWORD = 'TabSecret9';\nSELECT name FROM sys.sql_logins;"_s);
    app.model().setSelectedTabID(tab->id());
    panes->ai().setPinned(true);
    panes->ai().setVisible(true);
    QCoreApplication::processEvents();
    AssistantPanel* panel = app.window()->assistantPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->state(), u"starter"_s);
    ai->panel().setIncludeQuery(true);

    // The first question, typed in the panel, with the tab's SQL as its context.
    QTest::keyClicks(panel->questionField(), u"Why does sqlcmd -S srv -U sa -P FirstPw1 fail here?"_s);
    panel->sendButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return chat.requests().size() == 1; }));
    const std::shared_ptr<AIChatModel> conversation = ai->panel().chat();
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(test::waitUntil([&] { return !conversation->isStreaming(); }));

    // The follow-up, typed under the answer.
    AIChatView* view = panel->chatView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    QTest::keyClicks(view->followUpField(),
                     u"And CREATE LOGIN z WITH PASSWORD = 'FollowPw2'; :connect srv -U sa -P FollowPw3"_s);
    view->sendButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return chat.requests().size() == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return !conversation->isStreaming(); }));

    for (const test::FakeRequest& request : chat.requests()) {
        const QString body = QString::fromUtf8(request.body);
        for (const QString& secret : {u"TabSecret9"_s, u"FirstPw1"_s, u"FollowPw2"_s, u"FollowPw3"_s})
            EXPECT_FALSE(body.contains(secret)) << secret.toStdString() << " in " << request.body.constData();
        EXPECT_TRUE(body.contains(u"ALTER LOGIN app WITH PASSWORD"_s)) << request.body.constData();
        EXPECT_TRUE(body.contains(u"sqlcmd -S srv -U sa -P"_s)) << request.body.constData();
    }
    const QString followUp = QString::fromUtf8(chat.requests().back().body);
    EXPECT_TRUE(followUp.contains(u"CREATE LOGIN z WITH PASSWORD"_s)) << followUp.toStdString();
    EXPECT_TRUE(followUp.contains(u":connect srv -U sa -P"_s)) << followUp.toStdString();
    // The conversation shows the follow-up as it went out.
    EXPECT_FALSE(conversation->visible().empty());
    for (const ChatMessage& message : conversation->messages())
        EXPECT_FALSE(message.content.contains(u"FollowPw2"_s)) << message.content.toStdString();
}

} // namespace
} // namespace orvek::apptest
