/*
 * Drives the AI chat view with a model stream that the tests feed by hand, and checks what is
 * drawn, what the model holds and what the view asks of its window. A test gives a model and the
 * log's routes to a view, starts an answer, pushes text and ends the stream with finish, fail or
 * stop. Text reaches the widgets through the event loop, so a test waits for the parts or the end
 * of streaming before it looks at them. The log stands in for the window: its routes record
 * requests and can refuse an insert. Tests that click by position or read a scroll offset also let
 * the layout settle first.
 */
#include "ToolsUI/AI/AIChatView.h"
#include "ToolsUI/AI/ChatMessageView.h"

#include "AppLogic/AI/ScriptedTransport.h"
#include "OrvekUI/Commands/EditCommands.h"
#include "StudioUI/GrabPalette.h"
#include "support/EventLoopWait.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <map>

using namespace orvek;
using namespace orvek::testing;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// What the chat asked of its window.
struct ChatHostLog {
    // Holds accepted inserts, as text and target tab. A refused one leaves no entry, so an
    // unchanged size shows that nothing was inserted.
    std::vector<std::pair<QString, QUuid>> inserts;
    std::vector<QStringList> opened; // text, title, server, database
    // Set to false, it makes the insert route answer as a window does whose query tab has been
    // closed.
    bool tabOpen = true;

    // The routes capture this log by address, so the log must stay in place and outlive the views
    // that use them. As a fixture member it does: the views are locals of the test body and go
    // first.
    AIChatRoutes host() {
        AIChatRoutes h;
        // The result is what the view turns into its notice: true for inserted, false for a closed
        // tab.
        h.insert = [this](const QString& text, const QUuid& tab) {
            if (!tabOpen) return false;
            inserts.emplace_back(text, tab);
            return true;
        };
        h.openScript = [this](const QString& text, const QString& title, std::optional<QUuid> server,
                              std::optional<QString> database) {
            // Flattens the optionals so one list comparison covers them all. A missing server
            // becomes an empty string and a missing database becomes "-", which keeps "no
            // database" apart from a database with an empty name.
            opened.push_back(
                {text, title, server ? server->toString() : QString(), database.value_or(u"-"_s)});
        };
        return h;
    }
};

// Holds the stream, the log and the two ids that a chat is made with, so a test can check that the
// same ids come back through the routes.
struct ChatViewFixture : ::testing::Test {
    ManualStreamer streamer;
    ChatHostLog log;
    const QUuid tabID = QUuid::createUuid();
    const QUuid serverID = QUuid::createUuid();

    // Makes a chat that is ready to answer but not yet streaming. Its system message is not among
    // the visible ones, so visible() starts with one entry, the user's question, and the answer
    // follows at index 1.
    std::shared_ptr<AIChatModel> chat(bool withOrigin = true, std::optional<QString> database = u"Shop"_s) {
        return AIChatModel::make(AIAction::optimize,
                                 {ChatMessage(ChatMessage::Role::system, u"You help."_s),
                                  ChatMessage(ChatMessage::Role::user, u"Make it fast"_s)},
                                 withOrigin ? std::optional(tabID) : std::nullopt, serverID, database,
                                 streamer.streamer());
    }

    // Searches the widget tree again at each call, so views added since the last call are found.
    // Tests index the result in message order: 0 is the first question, 1 its answer.
    static std::vector<ChatMessageView*> messageViews(const AIChatView& view) {
        const QList<ChatMessageView*> found = view.findChildren<ChatMessageView*>();
        return {found.begin(), found.end()};
    }
    // Gives null when there is no button of that name, which tests use to show that a button is
    // left out and not merely hidden.
    static QPushButton* button(const QWidget& in, const QString& name) {
        return in.findChild<QPushButton*>(name);
    }
    // Clicks once the last change is laid out: a shown notice reflows the list.
    static void click(QPushButton* b) {
        // The click lands on the button's centre as the geometry stands, so a pending reflow would
        // send it to the wrong place.
        settleLayouts();
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

} // namespace

// Follows one answer through three states: started but empty, cut off inside an open code fence,
// and stopped by the user after the fence has closed.
TEST_F(ChatViewFixture, AnAnswerStreamsInWithItsCodeShownBeforeTheFenceCloses) {
    const auto c = chat();
    AIChatView view(c, log.host(), true);
    view.resize(360, 500);
    view.show();
    EXPECT_FALSE(view.streamingIndicator()->isVisible());
    (void)c->respond();
    EXPECT_TRUE(view.streamingIndicator()->isVisible());
    EXPECT_TRUE(view.stopButton()->isVisible());
    EXPECT_FALSE(view.sendButton()->isEnabled());
    // The empty answer shows its role label and nothing else.
    ASSERT_EQ(messageViews(view).size(), 2u);
    EXPECT_TRUE(messageViews(view)[1]->partWidgets().empty());

    // The fence is left open here. The text still splits into prose at index 0 and code at index
    // 1, and the language word after the backticks is not part of the code.
    streamer.last().push(u"Use this:\n```sql\nSELECT id"_s);
    ASSERT_TRUE(waitUntil([&] { return messageViews(view)[1]->parts().size() == 2; }));
    // This pointer and the code widget's are kept across the next push, so the checks below hold
    // only if the view updates its widgets in place.
    const ChatMessageView* answer = messageViews(view)[1];
    EXPECT_EQ(answer->parts()[1], AIAnswerPart::code(u"SELECT id"_s));
    QWidget* code = answer->partWidgets()[1];
    EXPECT_EQ(code->findChild<QTextEdit*>(u"chatCodeText"_s)->toPlainText(), u"SELECT id"_s);
    ASSERT_TRUE(button(*code, u"chatInsert"_s));
    ASSERT_TRUE(button(*code, u"chatOpen"_s));
    ASSERT_TRUE(button(*code, u"chatCopy"_s));

    // The same code widget grows with the next piece.
    streamer.last().push(u" FROM t\n```\nDone."_s);
    // Closing the fence turns the two parts into three: prose, the finished code and the prose
    // "Done.".
    ASSERT_TRUE(waitUntil([&] { return answer->parts().size() == 3; }));
    EXPECT_EQ(answer->partWidgets()[1], code);
    EXPECT_EQ(code->findChild<QTextEdit*>(u"chatCodeText"_s)->toPlainText(), u"SELECT id FROM t"_s);

    // The stream is never finished by the server side here; Stop alone has to end it. The text
    // received so far stays in the model as it came, fences included.
    view.stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
    EXPECT_FALSE(view.streamingIndicator()->isVisible());
    EXPECT_FALSE(view.stopButton()->isVisible());
    EXPECT_EQ(c->visible().back().content, u"Use this:\n```sql\nSELECT id FROM t\n```\nDone."_s);
}

// An answer's prose and code are text to take away: dragged over with the mouse, or selected
// from the keyboard once clicked into, and copied with Ctrl+C or the Edit menu's Copy.
TEST_F(ChatViewFixture, AnAnswerIsSelectedByMouseAndKeyboardAndCopied) {
    // Prose and code are separate text widgets in one message, so both are put through the same
    // steps.
    const auto c = chat();
    AIChatView view(c, log.host(), true);
    view.resize(420, 500);
    view.show();
    view.activateWindow();
    // Keyboard focus needs an active window; without it focusWidget() below would not be the
    // clicked text.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, 2000));
    (void)c->respond();
    streamer.last().push(u"Add an index on CustomerID.\n```sql\nSELECT 1\n```\nThen run it again."_s);
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !c->isStreaming() && messageViews(view)[1]->parts().size() == 3; }));
    settleLayouts();
    const std::vector<QWidget*>& parts = messageViews(view)[1]->partWidgets();
    auto* prose = qobject_cast<QTextEdit*>(parts[0]);
    auto* code = parts[1]->findChild<QTextEdit*>(u"chatCodeText"_s);
    ASSERT_TRUE(prose && code);
    struct Case {
        const char* name;
        QTextEdit* text;
        QString all;
    };
    const Case cases[] = {{"prose", prose, u"Add an index on CustomerID."_s}, {"code", code, u"SELECT 1"_s}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A QTextEdit takes mouse events on its viewport, and cursorRect() gives viewport
        // coordinates, so the drag is aimed there. Keys go to the edit itself.
        QWidget* area = k.text->viewport();
        const QRect first = k.text->cursorRect(QTextCursor(k.text->document()));
        QTextCursor end(k.text->document());
        end.movePosition(QTextCursor::End);
        const QRect last = k.text->cursorRect(end);
        // A drag from the first character to past the last.
        QTest::mousePress(area, Qt::LeftButton, {}, first.center() + QPoint(1, 0));
        // Built by hand because a drag is a move with the button held: button() names none, as for
        // any move event, while buttons() reports the left one. The text edit extends the
        // selection on the latter.
        QMouseEvent move(QEvent::MouseMove, QPointF(last.center() + QPoint(4, 0)),
                         area->mapToGlobal(QPointF(last.center() + QPoint(4, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QTest::mouseRelease(area, Qt::LeftButton, {}, last.center() + QPoint(4, 0));
        // Both texts are a single line. With more, selectedText() would hold paragraph separators
        // in place of newlines and this plain comparison would fail.
        EXPECT_EQ(k.text->textCursor().selectedText(), k.all);
        EXPECT_EQ(QApplication::focusWidget(), k.text);
        // A known other text is put on the clipboard first, so a copy that does nothing can't pass
        // on what was there. The second copy below needs this most, since Ctrl+C has just left the
        // same text.
        QApplication::clipboard()->setText(u"before"_s);
        QTest::keyClick(k.text, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), k.all);

        // From the keyboard: the caret home, then a word with Shift; Select All takes the whole part.
        QTest::keyClick(k.text, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(k.text, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_FALSE(k.text->textCursor().selectedText().isEmpty());
        // Moving by word may take the space after it too, as in "Add " for "Add", hence the trim
        // before the comparison.
        EXPECT_TRUE(k.all.startsWith(k.text->textCursor().selectedText().trimmed()));
        QTest::keyClick(k.text, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(k.text->textCursor().selectedText(), k.all);
        QApplication::clipboard()->setText(u"before"_s);
        // Goes through the focused widget, as a menu command does, and not through the edit known
        // to this test.
        EXPECT_TRUE(EditCommands::perform(EditCommand::copy, QApplication::focusWidget()));
        EXPECT_EQ(QApplication::clipboard()->text(), k.all);
    }
}

// An answer is read while it streams: what the user selected in a part stays selected as the next
// pieces grow that part.
TEST_F(ChatViewFixture, ASelectionInAStreamingAnswerStaysAsItGrows) {
    const auto c = chat();
    AIChatView view(c, log.host(), true);
    view.resize(420, 500);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, 2000));
    (void)c->respond();
    streamer.last().push(u"Add an index"_s);
    ASSERT_TRUE(waitUntil([&] { return messageViews(view)[1]->parts().size() == 1; }));
    settleLayouts();
    auto* prose = qobject_cast<QTextEdit*>(messageViews(view)[1]->partWidgets()[0]);
    ASSERT_TRUE(prose);
    // The click gives the text focus; its place in the first line doesn't matter, because the next
    // key moves the caret home.
    QTest::mouseClick(prose->viewport(), Qt::LeftButton, {}, QPoint(2, 4));
    QTest::keyClick(prose, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(prose, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    // Kept untrimmed, so the check after the next push compares the exact selection, with any
    // space that came with the word.
    const QString word = prose->textCursor().selectedText();
    ASSERT_EQ(word.trimmed(), u"Add"_s);

    // One push does two things: it lengthens the selected prose and starts a code part after it.
    // The prose pointer from before is used again, so replacing the widget would break the test as
    // surely as losing the selection.
    streamer.last().push(u" on CustomerID.\n```sql\nSELECT 1"_s);
    ASSERT_TRUE(waitUntil([&] { return messageViews(view)[1]->parts().size() == 2; }));
    EXPECT_EQ(prose->toPlainText(), u"Add an index on CustomerID."_s);
    EXPECT_EQ(prose->textCursor().selectedText(), word);

    auto* code = messageViews(view)[1]->partWidgets()[1]->findChild<QTextEdit*>(u"chatCodeText"_s);
    ASSERT_TRUE(code);
    QTest::mouseClick(code->viewport(), Qt::LeftButton, {}, QPoint(2, 4));
    QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(code->textCursor().selectedText(), u"SELECT 1"_s);
    streamer.last().push(u" FROM t\n```"_s);
    ASSERT_TRUE(waitUntil([&] { return code->toPlainText() == u"SELECT 1 FROM t"_s; }));
    // Everything was selected before the push, and the new text must not join in: the selection
    // stays at 8 characters while the code grows to "SELECT 1 FROM t".
    EXPECT_EQ(code->textCursor().selectedText(), u"SELECT 1"_s);
    // The kept selection as it is drawn, in both palettes.
    if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR"); !out.isEmpty()) {
        // The palette belongs to the whole application, so it is kept here and put back after the
        // loop for the tests that follow.
        const QPalette before = QApplication::palette();
        for (const auto& [name, palette] :
             {std::pair{u"light"_s, before}, std::pair{u"dark"_s, grabDarkPalette()}}) {
            QApplication::setPalette(palette);
            QApplication::processEvents();
            EXPECT_TRUE(view.grab().save(out + u"/aichat-streaming-selection-"_s + name + u".png"_s));
        }
        QApplication::setPalette(before);
    }
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
}

// Runs the three buttons of one code block in a row on the same view, so each step also shows what
// becomes of the notice left by the step before.
TEST_F(ChatViewFixture, InsertCopyAndOpenSetTheirNotices) {
    const auto c = chat();
    AIChatView view(c, log.host(), true);
    view.show();
    (void)c->respond();
    streamer.last().push(u"```\nSELECT 1\n```"_s);
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
    // The answer opens with its fence, so there is no prose part and the code is at index 0.
    QWidget* code = messageViews(view)[1]->partWidgets()[0];
    EXPECT_FALSE(view.noticeLabel()->isVisible());

    click(button(*code, u"chatInsert"_s));
    EXPECT_EQ(view.notice(), u"Inserted into the query tab."_s);
    ASSERT_EQ(log.inserts.size(), 1u);
    // The window gets the bare code without its fences, along with the id of the tab the chat came
    // from.
    EXPECT_EQ(log.inserts[0], std::pair(u"SELECT 1"_s, tabID));

    log.tabOpen = false;
    click(button(*code, u"chatInsert"_s));
    EXPECT_EQ(view.notice(), u"That query tab is closed; use Open in New Tab."_s);
    EXPECT_EQ(log.inserts.size(), 1u);

    click(button(*code, u"chatOpen"_s));
    ASSERT_EQ(log.opened.size(), 1u);
    EXPECT_EQ(log.opened[0],
              (QStringList{u"SELECT 1"_s, u"AI: Optimize Query"_s, serverID.toString(), u"Shop"_s}));
    // Opening a tab sets no notice of its own, so the one from the refused insert is still there.
    EXPECT_EQ(view.notice(), u"That query tab is closed; use Open in New Tab."_s);

    QApplication::clipboard()->setText(u"old"_s);
    click(button(*code, u"chatCopy"_s));
    EXPECT_EQ(view.notice(), u"Copied."_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"SELECT 1"_s);
    EXPECT_TRUE(view.noticeLabel()->isVisible());
    EXPECT_EQ(view.noticeLabel()->text(), u"Copied."_s);

    // A follow-up leaves the notice in place.
    view.followUpField()->setFocus();
    QTest::keyClicks(view.followUpField(), u"and more?"_s);
    QTest::keyClick(view.followUpField(), Qt::Key_Return);
    EXPECT_TRUE(c->isStreaming());
    EXPECT_EQ(view.notice(), u"Copied."_s);
    // The follow-up has started a stream that nothing here finishes, so it is stopped and waited
    // for before the view and the model go.
    c->stop();
    ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
}

// Makes its model directly, since the fixture's helper always passes a server id and this chat
// must have no tab, server or database.
TEST_F(ChatViewFixture, WithoutAnOriginTabThereIsNoInsertAndUsersCodeHasNoButtons) {
    const auto c = AIChatModel::make(AIAction::chat,
                                     {ChatMessage(ChatMessage::Role::system, u"s"_s),
                                      ChatMessage(ChatMessage::Role::user, u"Why?\n```\nSELECT 2\n```"_s)},
                                     std::nullopt, std::nullopt, std::nullopt, streamer.streamer());
    AIChatView view(c, log.host(), true);
    view.show();
    (void)c->respond();
    streamer.last().push(u"```\nSELECT 3\n```"_s);
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
    const auto views = messageViews(view);
    ASSERT_EQ(views.size(), 2u);
    // The question is prose followed by code, so the last part is the code block. It has the same
    // widget name as an answer's block but carries no buttons.
    QWidget* users = views[0]->partWidgets().back();
    EXPECT_EQ(users->objectName(), u"chatCode"_s);
    EXPECT_TRUE(users->findChildren<QPushButton*>().empty());
    QWidget* answer = views[1]->partWidgets()[0];
    EXPECT_FALSE(button(*answer, u"chatInsert"_s));
    button(*answer, u"chatOpen"_s)->click();
    ASSERT_EQ(log.opened.size(), 1u);
    // The missing server and database reach the window as missing, shown here as the empty string
    // and "-", and the title follows the chat action.
    EXPECT_EQ(log.opened[0], (QStringList{u"SELECT 3"_s, u"AI: Chat"_s, QString(), u"-"_s}));
    EXPECT_EQ(view.notice(), std::nullopt);
}

// Walks a draft through its states: blank, sendable, typed during a stream, and sent by button
// once that stream ends.
TEST_F(ChatViewFixture, FollowUpSendFollowsTheDraftAndTheStream) {
    const auto c = chat();
    AIChatView view(c, log.host(), true);
    view.show();
    QPlainTextEdit* field = view.followUpField();
    EXPECT_EQ(field->placeholderText(), u"Ask a follow-up\u2026"_s);
    field->setFocus();
    QTest::keyClicks(field, u"   "_s);
    // The draft mirrors the field as typed, blanks included. Whether it can be sent is judged on
    // the trimmed text, so three spaces leave Send disabled and Return starts nothing.
    EXPECT_EQ(c->draft(), u"   "_s);
    EXPECT_FALSE(view.sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(c->isStreaming());
    EXPECT_EQ(c->visible().size(), 1u);

    field->clear();
    QTest::keyClicks(field, u"  Why slow?  "_s);
    EXPECT_TRUE(view.sendButton()->isEnabled());
    // Return with Ctrl sends as well as plain Return does. The message is trimmed on its way out,
    // and the field is emptied.
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(c->isStreaming());
    EXPECT_EQ(c->visible()[1].content, u"Why slow?"_s);
    EXPECT_TRUE(field->toPlainText().isEmpty());

    // While it streams, Return does nothing and Send stays disabled.
    QTest::keyClicks(field, u"next"_s);
    EXPECT_FALSE(view.sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(c->draft(), u"next"_s);
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
    // Nothing is typed after the stream ends: the waiting draft "next" is enough to enable Send
    // again.
    EXPECT_TRUE(view.sendButton()->isEnabled());
    view.sendButton()->click();
    EXPECT_TRUE(c->isStreaming());
    c->stop();
    ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
}

// The last constructor argument picks the form: false gives the title, subtitle and caption, true
// the compact form without them. The loop covers a chat with a database and one without, whose
// subtitle is empty.
TEST_F(ChatViewFixture, FullFormHasTheHeaderAndCaption) {
    for (const std::optional<QString>& database :
         {std::optional<QString>(u"Shop"_s), std::optional<QString>()}) {
        const auto c = chat(true, database);
        AIChatView view(c, log.host(), false);
        view.resize(700, 500);
        view.show();
        ASSERT_TRUE(view.titleLabel());
        EXPECT_EQ(view.titleLabel()->text(), u"AI: Optimize Query"_s);
        EXPECT_EQ(view.subtitleLabel()->text(), database ? u"Database Shop"_s : QString());
        const auto* caption = view.findChild<QLabel*>(u"chatSentCaption"_s);
        ASSERT_TRUE(caption);
        EXPECT_TRUE(caption->text().startsWith(u"Sent: your SQL"_s));
        EXPECT_FALSE(view.streamingIndicator()->isVisible());
        EXPECT_FALSE(view.stopButton()->isVisible());
        (void)c->respond();
        EXPECT_TRUE(view.streamingIndicator()->isVisible());
        view.stopButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
        EXPECT_FALSE(view.stopButton()->isVisible());
    }
    AIChatView compact(chat(), log.host(), true);
    // The compact form has no title label at all, so code using titleLabel() has to allow for
    // null.
    EXPECT_FALSE(compact.titleLabel());
    EXPECT_FALSE(compact.findChild<QLabel*>(u"chatSentCaption"_s));
}

// Reads with the list scrolled part way down while more text and then an error arrive, and expects
// the offset to stay put.
TEST_F(ChatViewFixture, AFailureShowsInRedAndTheListNeverScrollsItself) {
    const auto c = chat();
    AIChatView view(c, log.host(), true);
    view.resize(320, 260);
    view.show();
    (void)c->respond();
    QString lines;
    for (int i = 0; i < 60; ++i)
        lines += u"Line %1 of the answer.\n\n"_s.arg(i);
    streamer.last().push(lines);
    // Waits until the list is well over its window's height, so 40 is a real position between top
    // and bottom and the bar doesn't clamp it.
    ASSERT_TRUE(waitUntil([&] { return view.scrollArea()->verticalScrollBar()->maximum() > 100; }));
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    bar->setValue(40);
    streamer.last().push(lines);
    streamer.last().fail(AIError::http(500, u"Server is down"_s));
    ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
    // Lets the layout of the last text and the error label happen first; a jump caused by either
    // would come after the stream's end.
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 40);
    ASSERT_TRUE(c->error());
    EXPECT_TRUE(view.errorLabel()->isVisibleTo(&view));
    EXPECT_EQ(view.errorLabel()->text(), *c->error());
    EXPECT_EQ(view.errorLabel()->textInteractionFlags() & Qt::TextSelectableByMouse,
              Qt::TextSelectableByMouse);
}

TEST_F(ChatViewFixture, GrabsLightAndDark) {
    const QPalette before = QApplication::palette();
    // Filled by palette on the outside and by form on the inside, then read by form, because the
    // comparison needs the light and dark picture of one form together.
    std::map<bool, std::map<bool, QImage>> images; // compact, dark
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? grabDarkPalette() : before);
        for (bool compact : {true, false}) {
            const auto c = chat();
            AIChatView view(c, log.host(), compact);
            view.resize(compact ? 360 : 720, 560);
            view.show();
            (void)c->respond();
            // Bold, inline code, a link, emphasis and a fenced block all appear, giving three
            // parts: prose, code, prose. The stream is still open when the picture is taken, so
            // the streaming controls are in it.
            streamer.last().push(
                u"This reads **every** row of `Orders`; see [the plan](http://x).\n\n```sql\n"
                u"SELECT o.id\nFROM Sales.Orders AS o\nWHERE o.placed >= @since;\n```\n"
                u"An index on *placed* helps."_s);
            ASSERT_TRUE(waitUntil([&] { return messageViews(view)[1]->parts().size() == 3; }));
            QApplication::processEvents();
            images[compact][dark] = view.grab().toImage();
            c->stop();
            ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
        }
    }
    QApplication::setPalette(before);
    for (const bool compact : {true, false})
        expectDrawnInLightAndDark(images[compact][false], images[compact][true],
                                  compact ? u"aichat-compact"_s : u"aichat-full"_s);
}
