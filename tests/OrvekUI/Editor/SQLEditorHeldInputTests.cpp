// Input to an editor whose long text a background task still shares waits until the task has its
// own copy, then goes in as typed; an edit made meanwhile would have copied the whole text first.
#include "EditorFixture.h"

#include "OrvekUI/Editor/ScintillaCall.h"
#include "support/EventLoopWait.h"

#include <QAction>

#include <limits>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;
using HeldSci = QsciScintillaBase;

const QString script =
    u"-- nightly checks\r\nSELECT name FROM sys.objects WHERE type = N'U';\r\n"_s.repeated(6);

class HeldInputTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        editor->holdInputFrom = 64;
        // Asked again on every turn, and with no end but the share's (the limit has a test of its own).
        editor->textView()->heldInput().pollInterval = 0;
        editor->textView()->heldInput().maxPolls = std::numeric_limits<int>::max();
        // A text this short set whole is the caller's own string: the editor is given one nobody else
        // keeps, as a long text always is. The passes the set starts share it while they run.
        editor->setText(QString(script.constData(), script.size()));
        ASSERT_TRUE(test::waitUntil([&] { return editor->text().isDetached(); }));
    }
    HeldInput& held() { return editor->textView()->heldInput(); }
    // The middle of the first character of byte `position`, in the viewport.
    QPoint pointAt(qint64 position) {
        SQLTextView* v = editor->textView();
        return {int(sci(v, HeldSci::SCI_POINTXFROMPOSITION, 0, position)) + 2,
                int(sci(v, HeldSci::SCI_POINTYFROMPOSITION, 0, position)) + 4};
    }
};

// Keys, a click that moves the caret to the next line and more keys, all while a task shares the text:
// nothing of it goes in, and the text is not copied, until the share is let go; then all of it in
// order.
TEST_F(HeldInputTest, InputWaitsForTheShareToGoAndThenGoesInAsTyped) {
    caret(10);
    QString share = editor->text();
    type(u"ab"_s);
    key(Qt::Key_Backspace);
    type(u"c"_s);
    // Past the end of the second line, whose end the keys before the click move on by two.
    const qsizetype clicked = script.indexOf(u"\r\n"_s, 20) + 2;
    QTest::mouseClick(editor->textView()->viewport(), Qt::LeftButton, {},
                      {editor->textView()->viewport()->width() - 8, pointAt(40).y()});
    type(u"d"_s);
    settle();
    EXPECT_TRUE(held().holding());
    EXPECT_EQ(editor->text(), script);
    EXPECT_EQ(editor->text().constData(), share.constData());

    // The keys that go in start passes over the text that share it in turn: the rest waits for them.
    share = QString();
    ASSERT_TRUE(test::waitUntil([&] { return !held().holding(); }));
    QString expected = script;
    expected.insert(10, u"ac"_s).insert(clicked, u"d"_s);
    EXPECT_EQ(editor->text(), expected);
    EXPECT_EQ(editor->textView()->text(), expected);
    EXPECT_EQ(editor->selection(), (TextRange{clicked + 1, clicked + 1}));
    // A short text is copied at once, as an edit always did: nothing waits.
    editor->holdInputFrom = expected.size() + 1;
    ASSERT_TRUE(test::waitUntil([&] { return editor->text().isDetached(); }));
    share = editor->text();
    type(u"e"_s);
    EXPECT_FALSE(held().holding());
    EXPECT_EQ(editor->text(), expected.insert(clicked + 1, u"e"_s));
    EXPECT_EQ(share.size(), expected.size() - 1);
}

// A window shortcut typed among the waiting keys runs in its place: after the keys before it, before
// those after it.
TEST_F(HeldInputTest, AShortcutTypedWhileInputWaitsRunsInItsTurn) {
    caret(0);
    auto* action = new QAction(editor->textView());
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    editor->textView()->addAction(action);
    std::vector<QString> seen;
    QObject::connect(action, &QAction::triggered, [&] { seen.push_back(editor->text().left(2)); });
    QString share = editor->text();
    type(u"x"_s);
    key(Qt::Key_F9, Qt::ControlModifier);
    type(u"y"_s);
    settle();
    EXPECT_TRUE(seen.empty());
    share = QString();
    ASSERT_TRUE(test::waitUntil([&] { return !held().holding(); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), u"x-"_s);
    EXPECT_TRUE(editor->text().startsWith(u"xy-- nightly"_s));
}

// A share never let go holds the input only so long: then the keys go in, copying the text, and the
// share keeps what it had.
TEST_F(HeldInputTest, InputWaitsNoLongerThanItsLimit) {
    held().maxPolls = 3;
    caret(0);
    const QString share = editor->text();
    type(u"z"_s);
    settle();
    EXPECT_FALSE(held().holding());
    EXPECT_EQ(editor->text(), u"z"_s + script);
    EXPECT_EQ(share, script);
}

} // namespace
} // namespace orvek
