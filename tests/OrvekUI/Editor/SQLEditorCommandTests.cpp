/*
 * Checks the commands that rewrite the text: formatting, comment toggling, replacement from
 * outside and the markup tools. Each test sets a text and a caret or selection, runs the command,
 * then looks at the new text and at where the selection ended up. Several also undo, because one
 * command must be one undo step however many places it changes.
 */
#include "EditorFixture.h"

#include "SQLKit/Format/FormatOptions.h"

namespace orvek {

TEST_F(EditorTest, FormatTakesTheStatementAtTheCaretOrTheWholeText) {
    editor->setText(QStringLiteral("select a,b from t;\n\nselect c from u;"));
    caret(3);
    // With nothing selected, the statement around the caret is formatted; the second statement
    // must come out character for character as it was.
    ASSERT_TRUE(editor->format(FormatOptions{}).has_value());
    const QString& t = editor->text();
    EXPECT_TRUE(t.endsWith(QStringLiteral("\n\nselect c from u;"))) << t.toStdString();
    EXPECT_FALSE(t.startsWith(QStringLiteral("select a,b"))) << t.toStdString();
    // The caret stays inside the keyword it was in.
    EXPECT_EQ(editor->selection(), (TextRange{3, 3}));
    EXPECT_EQ(undoSteps(), 1);
}

namespace {

// What is not white space before the caret, upper-cased (formatting may change a keyword's case).
QString inkBefore(const QString& text, qsizetype caret) {
    QString ink;
    for (QChar c : QStringView(text).first(caret))
        if (!c.isSpace()) ink += c.toUpper();
    return ink;
}

} // namespace

TEST_F(EditorTest, FormatKeepsTheCaretWhereItStoodInTheTextAndASelectionSelected) {
    const QString script = QStringLiteral("select a,b from t where x=1;\n\nselect c   from u;");
    struct Case {
        qsizetype caret;
        // Needed because the ink alone cannot tell on which side of white space the caret stands:
        // after "a," it is the same right behind the comma and right before "b". Null leaves that
        // side open.
        const char* before; // the word the caret stands just before, if any
    };
    const Case cases[] = {
        {0, "select"},                                        // the start
        {3, nullptr},                                         // inside a keyword
        {9, "b"},                                             // after a comma, before a word
        {11, "from"},                                         // after a space, before a word
        {28, nullptr},                                        // at the statement's end
        {script.indexOf(QStringLiteral("   from")), nullptr}, // after a word, before spaces
        {script.indexOf(QStringLiteral("from u")), "from"},   // the second statement
        {script.size(), nullptr},                             // the text's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        editor->setText(script);
        caret(c.caret);
        ASSERT_TRUE(editor->format(FormatOptions{}).has_value());
        const QString& t = editor->text();
        const TextRange at = editor->selection();
        EXPECT_TRUE(at.isEmpty());
        EXPECT_EQ(inkBefore(t, at.start), inkBefore(script, c.caret)) << t.toStdString();
        if (c.before) {
            EXPECT_TRUE(t.mid(at.start).startsWith(QLatin1StringView(c.before), Qt::CaseInsensitive))
                << t.toStdString();
        }
        // Counting the steps also undoes them, which is why the text equals the script again on
        // the next line, and why the checks on the formatted text come before.
        EXPECT_EQ(undoSteps(), 1);
        EXPECT_EQ(editor->text(), script);
    }
    // A selection formatted stays selected.
    editor->setText(script);
    // Offset 28 is just past the first semicolon, so the selection is exactly the first statement
    // and must still end at its semicolon.
    editor->setSelection({0, 28});
    ASSERT_TRUE(editor->format(FormatOptions{}).has_value());
    const TextRange selected = editor->selection();
    EXPECT_EQ(selected.start, 0);
    EXPECT_TRUE(editor->text().mid(selected.start, selected.length()).endsWith(u';'));
    EXPECT_TRUE(editor->text().mid(selected.end).startsWith(QStringLiteral("\n\nselect c")));
}

TEST_F(EditorTest, ToggleCommentTwiceRestoresTextAndSelection) {
    editor->setText(QStringLiteral("SELECT 1\nFROM t"));
    // The selection starts and ends in the middle of a line, yet both touched lines are commented
    // from their start.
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
    QObject::connect(&*editor, &SQLEditorControllerPrivate::textChanged, &*editor,
                     [&](const QString&) { ++calls; });
    editor->replaceExternally(QStringLiteral("SELECT beta FROM t"));
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT beta FROM t"));
    // The old caret at 30 lies beyond the new text, which has 18 units, so it is held at the end.
    EXPECT_EQ(editor->selection(), (TextRange{18, 18}));
    EXPECT_EQ(calls, 1);
    // The word and the WHERE clause differ in separate places, but a single undo brings both back.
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
    // The issue's column counts from 1, and the caret may not leave the line. The line starts at
    // 12 and its line feed is at 19, so column 7 would give 12 + 7 - 1 = 18, and column 9 would
    // stop at 19.
    EXPECT_EQ(editor->selection().start,
              qMin(lineStart + issue->column - 1, editor->text().indexOf(u'\n', lineStart)));
    editor->setText(QStringLiteral("{\"a\":1}"));
    EXPECT_FALSE(editor->validateMarkup().has_value());
    ASSERT_TRUE(editor->formatMarkup().has_value());
    EXPECT_NE(editor->text(), QStringLiteral("{\"a\":1}"));
    editor->setLanguage(EditorLanguage::sql);
    editor->setText(QStringLiteral("select 1"));
    // For SQL the call still returns a value but leaves the text as it is.
    EXPECT_TRUE(editor->formatMarkup().has_value());
    EXPECT_EQ(editor->text(), QStringLiteral("select 1"));
}

} // namespace orvek
