/*
 * Types a trigger word into an editor, presses Tab and checks the text, the selection and the tab
 * stop left behind. The fixture swaps in a completion context with three fixed snippets, so what
 * each trigger expands to is known here. Expansion, the walk between stops and the plain Tab all
 * go through the same key; which one happens depends on the text before the caret, the selection
 * and whether stops are still active.
 */
#include "EditorFixture.h"

namespace orvek {

class SnippetTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        editor->setAutoCompletion(false);
        testServices(*editor).completion = [] {
            return SQLEditorControllerPrivate::CompletionContext{
                std::nullopt,
                {Snippet{QStringLiteral("ssf"),
                         QStringLiteral("SELECT ${1:col} FROM ${2:tbl} WHERE ${1:col} = 1$CURSOR$"),
                         QString(), false},
                 Snippet{QStringLiteral("plain"), QStringLiteral("SELECT 1;$CURSOR$\nGO"), QString(), false},
                 Snippet{QStringLiteral("blk"), QStringLiteral("BEGIN\n    ${1:x}\nEND"), QString(), false}}};
        };
    }
};

// The upper-case trigger still finds "ssf". "SELECT " is 7 long, so the first stop is 7 to 10;
// "idx" is as long as "col", which puts "tbl" at 7 + 3 + 6 = 16.
TEST_F(SnippetTest, TabExpandsWalksAndMirrorsThePlaceholders) {
    type(QStringLiteral("SSF"));
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT col FROM tbl WHERE col = 1"));
    EXPECT_EQ(editor->selection(), (TextRange{7, 10}));
    type(QStringLiteral("id")); // replaces the selected placeholder
    type(QStringLiteral("x"));  // and grows it
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT idx FROM tbl WHERE idx = 1"));
    EXPECT_EQ(editor->selection(), (TextRange{16, 19}));
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->selection().start, editor->text().size()); // the cursor mark, moved by the edits
    EXPECT_EQ(editor->snippets().tabStopIndex(), -1);
    key(Qt::Key_Tab); // no stops: a plain Tab
    EXPECT_TRUE(editor->text().endsWith(QStringLiteral("1    ")));
}

// The mark follows "SELECT 1;", so the caret lands at 9, before the break; index -1 means no stop
// is active.
TEST_F(SnippetTest, NoPlaceholdersPutsTheCaretAtTheCursorMark) {
    type(QStringLiteral("plain"));
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 1;\nGO"));
    EXPECT_EQ(editor->selection(), (TextRange{9, 9}));
    EXPECT_EQ(editor->snippets().tabStopIndex(), -1);
}

// The trigger's two spaces are added to the snippet's own indent: 2 + 4 = 6 before x.
TEST_F(SnippetTest, LaterLinesTakeTheTriggerLinesIndent) {
    type(QStringLiteral("  blk"));
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("  BEGIN\n      x\n  END"));
}

TEST_F(SnippetTest, AfterADotOrWithASelectionNothingExpands) {
    type(QStringLiteral("dbo.ssf"));
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("dbo.ssf    "));
    editor->setText(QStringLiteral("ssf"));
    editor->setSelection({0, 3});
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("    ssf"));
}

// Offsets 12 to 20 take in the second stop, at 16 to 19, while the first is active.
TEST_F(SnippetTest, DeletingOverALaterPlaceholderEndsTheStops) {
    type(QStringLiteral("ssf"));
    key(Qt::Key_Tab);
    ASSERT_EQ(editor->snippets().tabStopIndex(), 0);
    editor->setSelection({12, 20}); // over the start of "tbl"
    key(Qt::Key_Delete);
    EXPECT_EQ(editor->snippets().tabStopIndex(), -1);
}

// One undo must bring the trigger back, so its removal and the body's insertion have to share a
// step.
TEST_F(SnippetTest, ExpansionIsOneUndoStep) {
    editor->setText(QStringLiteral("ssf"));
    caret(3);
    key(Qt::Key_Tab);
    editor->textView()->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("ssf"));
}

} // namespace orvek
