// The assistant's side panel in the real editor window, against an OpenAI-compatible server on
// loopback: a quick action's answer streams into the panel, and its Insert lands in the tab the
// question came from, from the panel and from the conversation moved to a tab of its own.

#include "../Support/EditorWindowTestSupport.h"
#include "AIClient/NetworkTransport.h"
#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/AI/AIPanelModel.h"
#include "AppLogic/AI/AISettings.h"
#include "AppLogic/Settings/AppSettings.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Hubs/AIHub.h"
#include "ToolsUI/AI/AIChatView.h"
#include "ToolsUI/AI/AssistantPanel.h"
#include "ToolsUI/AI/ChatMessageView.h"
#include "ToolsUI/AI/PaneStrip.h"
#include "support/FakeChatServer.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace orvek::testing {
namespace {

class AssistantInTheWindow : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        AISettings stored;
        stored.baseURL = chat.baseURL();
        stored.model = u"local-model"_s;
        stored.verified = AIAssistantSettings::fingerprint(stored.baseURL, stored.model, QString());
        AppSettings::setAISettings(stored, *defaults);
        settings =
            std::make_shared<AIAssistantSettings>(defaults, keys, std::make_shared<NetworkTransport>());
        // Ready once the keyring has given the key (none here), which it does on the password thread.
        ASSERT_TRUE(waitUntil([&] { return settings->isReady(); }));
        ai = std::make_unique<AIHub>(settings, assistantServices());
        remakeHub({.assistant = ai.get()});
        chat.handler = [](const test::FakeRequest&) {
            return test::FakeReply::chatAnswer(u"Try this:\n```sql\nSELECT 42 AS answer;\n```"_s);
        };
    }
    void TearDown() override {
        main.reset();
        ai.reset();
        EditorWindowTest::TearDown();
    }

    static QPushButton* codeButton(const AIChatView& view, const QString& name) {
        for (const ChatMessageView* message : view.findChildren<ChatMessageView*>())
            if (auto* b = message->findChild<QPushButton*>(name)) return b;
        return nullptr;
    }

    test::FakeChatServer chat;
    std::shared_ptr<StoredPassword> keys = std::make_shared<StoredPassword>();
    std::shared_ptr<AIAssistantSettings> settings;
    std::unique_ptr<AIHub> ai;
};

TEST_F(AssistantInTheWindow, AnAskAIAnswersInsertLandsInItsOriginTabFromThePanelAndFromATab) {
    EditorWindow& w = open();
    w.panes().ai().setPinned(true);
    w.panes().ai().setVisible(true);
    settle();
    AssistantPanel* panel = w.assistantPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->state(), u"starter"_s);
    EditorTabModel* origin = model->tabs().front();
    SQLEditorController& editor = this->editor(*origin);
    editor.setText(u"SELECT id FROM t;"_s);
    settle();

    panel->actionButton(AIAction::explain)->click();
    std::shared_ptr<AIChatModel> asked = ai->panel().chat();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->originTabID(), origin->id());
    ASSERT_TRUE(waitUntil([&] { return !asked->isStreaming(); }));
    EXPECT_EQ(panel->state(), u"conversation"_s);
    ASSERT_TRUE(panel->chatView());
    QPushButton* insert = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (insert = codeButton(*panel->chatView(), u"chatInsert"_s)) != nullptr; }));

    // A second tab is selected meanwhile: Insert goes to the origin and selects it.
    EditorTabModel* other = newTab(u"SELECT 2"_s);
    model->setSelectedTabID(other->id());
    settle();
    insert->click();
    settle();
    EXPECT_EQ(panel->chatView()->notice(), u"Inserted into the query tab."_s);
    EXPECT_EQ(model->selectedTabID(), origin->id());
    EXPECT_TRUE(this->editor(*origin).text().contains(u"SELECT 42 AS answer;"_s));
    EXPECT_FALSE(other->text().contains(u"SELECT 42"_s));

    // Open in Tab: the same conversation in a tool tab, drawn by the full chat view.
    panel->openInTabButton()->click();
    EXPECT_EQ(panel->state(), u"starter"_s);
    EditorTabModel* toolTab = model->selectedTab();
    ASSERT_TRUE(toolTab);
    ASSERT_EQ(toolTab->kind().kind, EditorTabKind::Case::tool);
    const auto shown = std::dynamic_pointer_cast<AIChatModel>(model->toolContents.value(toolTab->id()).model);
    ASSERT_EQ(shown, asked);
    AIChatView inTab(shown, AIChatRoutes::of(*model, hub->controllers()), false);
    inTab.show();
    EXPECT_EQ(inTab.notice(), std::nullopt);
    QPushButton* tabInsert = codeButton(inTab, u"chatInsert"_s);
    ASSERT_TRUE(tabInsert);
    const QString before = this->editor(*origin).text();
    tabInsert->click();
    settle();
    EXPECT_EQ(inTab.notice(), u"Inserted into the query tab."_s);
    EXPECT_EQ(model->selectedTabID(), origin->id());
    EXPECT_GT(this->editor(*origin).text().size(), before.size());

    // Open in New Tab: an unrun query tab on the origin's connection.
    const std::size_t tabs = model->tabs().size();
    codeButton(inTab, u"chatOpen"_s)->click();
    ASSERT_EQ(model->tabs().size(), tabs + 1);
    EXPECT_EQ(model->selectedTab()->title(), u"AI: Explain Query"_s);
    EXPECT_EQ(model->selectedTab()->text(), u"SELECT 42 AS answer;"_s);
    EXPECT_EQ(model->selectedTab()->connectionID(), local().id);

    // The origin closed: nothing changes, and the notice says so.
    model->close(origin->id());
    settle();
    const QUuid selected = model->selectedTabID().value_or(QUuid());
    tabInsert->click();
    EXPECT_EQ(inTab.notice(), u"That query tab is closed; use Open in New Tab."_s);
    EXPECT_EQ(model->selectedTabID().value_or(QUuid()), selected);
}

// The answer in the window's panel is text to take away: a drag over it selects, the keyboard
// selects in it once it is clicked into, and the window's Copy and Select All act on it.
TEST_F(AssistantInTheWindow, ThePanelsAnswerIsSelectedByMouseAndKeyboardAndCopied) {
    chat.handler = [](const test::FakeRequest&) {
        return test::FakeReply::chatAnswer(
            u"Add an index on CustomerID.\n```sql\nSELECT 42 AS answer;\n```"_s);
    };
    EditorWindow& w = open();
    w.panes().ai().setPinned(true);
    w.panes().ai().setVisible(true);
    settle();
    AssistantPanel* panel = w.assistantPanel();
    ASSERT_TRUE(panel);
    this->editor(*model->tabs().front()).setText(u"SELECT id FROM t;"_s);
    settle();
    panel->actionButton(AIAction::explain)->click();
    std::shared_ptr<AIChatModel> asked = ai->panel().chat();
    ASSERT_TRUE(asked);
    ASSERT_TRUE(waitUntil([&] { return !asked->isStreaming(); }));
    ASSERT_TRUE(panel->chatView());
    const ChatMessageView* answer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (const ChatMessageView* m : panel->chatView()->findChildren<ChatMessageView*>())
            if (m->parts().size() == 2) answer = m;
        return answer != nullptr;
    }));
    settle(2);
    auto* prose = qobject_cast<QTextEdit*>(answer->partWidgets()[0]);
    ASSERT_TRUE(prose);
    const QString text = u"Add an index on CustomerID."_s;
    ASSERT_EQ(prose->toPlainText(), text);

    QWidget* area = prose->viewport();
    const QPoint from = prose->cursorRect(QTextCursor(prose->document())).center() + QPoint(1, 0);
    QTextCursor end(prose->document());
    end.movePosition(QTextCursor::End);
    const QPoint to = prose->cursorRect(end).center() + QPoint(4, 0);
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), area->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
    EXPECT_EQ(prose->textCursor().selectedText(), text);
    ASSERT_EQ(QApplication::focusWidget(), prose);
    QApplication::clipboard()->setText(u"before"_s);
    QTest::keyClick(prose, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // The keyboard: a word with Shift and Ctrl from the start, then the window's Select All and Copy.
    QTest::keyClick(prose, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(prose, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(prose->textCursor().selectedText().trimmed(), u"Add"_s);
    QTest::keyClick(prose, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(prose->textCursor().selectedText(), text);
    QApplication::clipboard()->setText(u"before"_s);
    QAction* copy = nullptr;
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() && a->text().remove(u'&') == u"Edit"_s)
            for (QAction* item : a->menu()->actions())
                if (item->text() == u"Copy"_s) copy = item;
    ASSERT_TRUE(copy);
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST_F(AssistantInTheWindow, TheStripCarriesTheSymbolAndHelp) {
    EditorWindow& w = open();
    EXPECT_EQ(w.assistantStrip()->helpText(),
              u"AI Assistant (auto-hide: hover or click to show; pin it from its \u22ee menu)"_s);
    // The panel's pin entries go to the window's layout.
    AssistantPanel* panel = w.assistantPanel();
    const bool pinned = w.panes().ai().pinned();
    Q_EMIT panel->optionsMenu()->aboutToShow();
    panel->optionsMenu()->actions().front()->trigger();
    EXPECT_EQ(w.panes().ai().pinned(), !pinned);
    EXPECT_EQ(panel->pinned(), !pinned);
}

} // namespace
} // namespace orvek::testing
