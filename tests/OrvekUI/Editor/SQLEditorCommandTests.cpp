#include "EditorFixture.h"

#include "SQLKit/Format/FormatOptions.h"

namespace orvek {

TEST_F(EditorTest, FormatTakesTheStatementAtTheCaretOrTheWholeText) {
    editor->setText(QStringLiteral("select a,b from t;\n\nselect c from u;"));
    caret(3);
    ASSERT_TRUE(editor->format(FormatOptions{}).has_value());
    const QString& t = editor->text();
    EXPECT_TRUE(t.endsWith(QStringLiteral("\n\nselect c from u;"))) << t.toStdString();
    EXPECT_FALSE(t.startsWith(QStringLiteral("select a,b"))) << t.toStdString();
    EXPECT_EQ(editor->selection().start, 0);
    EXPECT_EQ(t.mid(editor->selection().start, editor->selection().length()).endsWith(u';'), true);
    EXPECT_EQ(undoSteps(), 1);
}

TEST_F(EditorTest, ToggleCommentTwiceRestoresTextAndSelection) {
    editor->setText(QStringLiteral("SELECT 1\nFROM t"));
    editor->setSelection({2, 12});
    editor->toggleComment();
    EXPECT_EQ(editor->text(), QStringLiteral("-- SELECT 1\n-- FROM t"));
    editor->toggleComment();
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 1\nFROM t"));
}

TEST_F(EditorTest, AnExternalChangeIsOneUndoStepAndTheCaretStaysInTheText) {
    editor->setText(QStringLiteral("SELECT alpha FROM t WHERE x = 1"));
    caret(30);
    int calls = 0;
    editor->onTextChange = [&](const QString&) { ++calls; };
    editor->replaceExternally(QStringLiteral("SELECT beta FROM t"));
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT beta FROM t"));
    EXPECT_EQ(editor->selection(), (TextRange{18, 18}));
    EXPECT_EQ(calls, 1);
    editor->textView()->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT alpha FROM t WHERE x = 1"));
}

TEST_F(EditorTest, ReplacingOneWordKeepsTheCaretOffset) {
    editor->setText(QStringLiteral("SELECT alpha FROM t"));
    caret(17);
    editor->replaceExternally(QStringLiteral("SELECT gamma FROM t"));
    EXPECT_EQ(editor->selection(), (TextRange{17, 17}));
}

TEST_F(EditorTest, ValidatingMarkupPutsTheCaretAtTheProblem) {
    editor->setLanguage(EditorLanguage::json);
    editor->setText(QStringLiteral("{\n  \"a\": 1,\n  \"b\" 2\n}"));
    const auto issue = editor->validateMarkup();
    ASSERT_TRUE(issue.has_value());
    const qsizetype lineStart = editor->text().indexOf(QStringLiteral("  \"b\""));
    EXPECT_EQ(editor->selection().start,
              qMin(lineStart + issue->column - 1, editor->text().indexOf(u'\n', lineStart)));
    editor->setText(QStringLiteral("{\"a\":1}"));
    EXPECT_FALSE(editor->validateMarkup().has_value());
    ASSERT_TRUE(editor->formatMarkup().has_value());
    EXPECT_NE(editor->text(), QStringLiteral("{\"a\":1}"));
    editor->setLanguage(EditorLanguage::sql);
    editor->setText(QStringLiteral("select 1"));
    EXPECT_TRUE(editor->formatMarkup().has_value());
    EXPECT_EQ(editor->text(), QStringLiteral("select 1"));
}

} // namespace orvek
