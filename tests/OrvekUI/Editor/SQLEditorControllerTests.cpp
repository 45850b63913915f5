/*
 * Checks the core of the editor controller: its UTF-16 copy of the text, the mapping to
 * Scintilla's bytes, undo steps, change notices, selection, word wrap and the line caches. Edits
 * arrive by key events, by controller calls and straight through the Scintilla view, and the copy
 * must agree with the view after each route. Some tests open a second pane over the same document,
 * since an edit in one pane has to reach the other. Counters connected to textChanged show how
 * often a change is told.
 */
#include "EditorFixture.h"

#include "OrvekUI/Editor/SQLTheme.h"
#include "SQLKit/Lexing/LineLexCache.h"

#include <functional>

namespace orvek {

TEST_F(EditorTest, TypingKeepsTheUtf16CopyAndCallsOnTextChangeOncePerChange) {
    int calls = 0;
    QString last;
    QObject::connect(&*editor, &SQLEditorControllerPrivate::textChanged, &*editor, [&](const QString& t) {
        ++calls;
        last = t;
    });
    type(QStringLiteral("SELECT 1"));
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 1"));
    // One notice for each of the 8 typed characters.
    EXPECT_EQ(calls, 8);
    EXPECT_EQ(last, editor->text());
    // A replacement is two Scintilla modifications but one change.
    calls = 0;
    editor->replace({7, 8}, QStringLiteral("42"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 42"));
}

TEST_F(EditorTest, TheTextSetterMakesNoUndoStepAndNoTextChange) {
    int calls = 0;
    QObject::connect(&*editor, &SQLEditorControllerPrivate::textChanged, &*editor,
                     [&](const QString&) { ++calls; });
    editor->setText(QStringLiteral("SELECT 1;\nSELECT 2;"));
    EXPECT_EQ(calls, 0);
    // Undo must not lead back past a text that was set, so setting leaves no step behind.
    EXPECT_FALSE(editor->textView()->isUndoAvailable());
    // The generation tells whether the text was touched at all, which comparing the texts could
    // not show here.
    const quint64 generation = editor->textGeneration();
    editor->setText(QStringLiteral("SELECT 1;\nSELECT 2;"));
    EXPECT_EQ(editor->textGeneration(), generation); // the same text changes nothing
}

TEST_F(EditorTest, NonAsciiTextMapsBetweenUtf16AndBytes) {
    // é is two bytes, 𝄞 a surrogate pair (four bytes), 中 three bytes.
    editor->setText(QStringLiteral("SELECT N'é𝄞中' AS x"));
    const QString& t = editor->text();
    // Finds the high surrogate, the first of the pair's two units, at offset 10; offset 11 would
    // be between the two halves, where no byte position exists.
    const qsizetype pair = t.indexOf(QChar(0xD834));
    ASSERT_GT(pair, 0);
    editor->setSelection({pair + 1, pair + 1}); // inside the pair: snaps to its start
    EXPECT_EQ(editor->selection(), (TextRange{pair, pair}));
    editor->replace({t.indexOf(u'中'), t.indexOf(u'中') + 1}, QStringLiteral("文字"));
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT N'é𝄞文字' AS x"));
    // Compares the copy with Scintilla's own text: one character of three bytes was replaced by
    // two, so a wrong byte count would show up here.
    EXPECT_EQ(editor->textView()->text(), editor->text());
    caret(editor->text().size());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Udiaeresis, Qt::NoModifier, QStringLiteral("ü"));
    QApplication::sendEvent(editor->textView(), &press);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT N'é𝄞文字' AS xü"));
    // Removes "ü" whole, though it is two bytes. The caret then steps over "x", and the second
    // backspace takes the space before it, giving "ASx".
    key(Qt::Key_Backspace);
    key(Qt::Key_Left);
    key(Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT N'é𝄞文字' ASx"));
}

TEST_F(EditorTest, EveryProgrammaticEditIsOneUndoStep) {
    editor->setText(QStringLiteral("alpha beta gamma"));
    editor->replaceAll(QStringLiteral("alpha BETA gamma"), {6, 10});
    editor->replace({0, 5}, QStringLiteral("ALPHA"));
    EXPECT_EQ(editor->text(), QStringLiteral("ALPHA BETA gamma"));
    // Undo runs backwards through the edits, one call for each. After two calls nothing is left,
    // as setText added no step.
    editor->textView()->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("alpha BETA gamma"));
    editor->textView()->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("alpha beta gamma"));
    EXPECT_FALSE(editor->textView()->isUndoAvailable());
}

TEST_F(EditorTest, ReplaceAllReplacesOnlyTheDifferingMiddleAndNeverCutsASurrogatePair) {
    editor->setText(QStringLiteral("x𝄞y"));
    int calls = 0;
    QObject::connect(&*editor, &SQLEditorControllerPrivate::textChanged, &*editor,
                     [&](const QString&) { ++calls; });
    // The two texts share the high surrogate; the middle must still take the whole pair.
    editor->replaceAll(QStringLiteral("x𝄢y"), {0, 0});
    EXPECT_EQ(editor->text(), QStringLiteral("x𝄢y"));
    EXPECT_EQ(editor->textView()->text(), editor->text());
    EXPECT_EQ(calls, 1);
}

TEST_F(EditorTest, JumpSelectsALineWithoutItsLineFeed) {
    struct Case {
        const char* text;
        qsizetype line;
        TextRange selected;
    };
    const Case cases[] = {
        {"a\nbb\nccc", 1, {2, 4}},
        {"a\nbb\nccc", 2, {5, 8}},
        {"a\nbb\n", 9, {5, 5}},
        {"a\nbb", 9, {4, 4}},
    };
    for (const auto& c : cases) {
        editor->setText(QString::fromUtf8(c.text));
        editor->jump(c.line);
        EXPECT_EQ(editor->selection(), c.selected) << c.text << " line " << c.line;
    }
}

TEST_F(EditorTest, PendingRecolourCoversTheRelexedLinesOnly) {
    editor->setText(QStringLiteral("SELECT 1\nSELECT 2\nSELECT 3\nSELECT 4\n"));
    std::optional<TextRange> seen;
    QObject::connect(&*editor, &SQLEditorControllerPrivate::textChanged, &*editor, [&](const QString&) {});
    // Paste over lines 2 and 3: the recolour runs from line 2's start to the end of line 3.
    editor->setSelection({12, 22});
    // The pending range can be read only while the input is open; ending the input clears it, so
    // it is copied out before that.
    editor->document()->beginInput(editor.get());
    editor->textView()->replaceSelectedText(QStringLiteral("X\nY"));
    seen = editor->pendingRecolour();
    editor->document()->endInput();
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->start, 9);
    EXPECT_EQ(seen->end, editor->text().indexOf(u'\n', 9 + 5) + 1);
    EXPECT_FALSE(editor->pendingRecolour().has_value());
}

TEST_F(EditorTest, WordWrapKeepsTheSelection) {
    editor->setText(QString(500, u'x'));
    editor->setSelection({100, 120});
    editor->setWordWrap(true);
    EXPECT_EQ(editor->selection(), (TextRange{100, 120}));
    EXPECT_EQ(editor->textView()->wrapMode(), QsciScintilla::WrapWord);
    editor->setWordWrap(false);
    EXPECT_EQ(editor->selection(), (TextRange{100, 120}));
}

// Lines of SQL just past `units` UTF-16 units, none of them long enough for the rows' cover.
static QString wrapBoundLines(qsizetype units) {
    const QString line =
        QStringLiteral("SELECT o.OrderID, o.CustomerID FROM Sales.Orders AS o WHERE o.OrderID = 1;\n");
    QString text;
    text.reserve(units + line.size());
    while (text.size() <= units)
        text += line;
    return text;
}

TEST_F(EditorTest, ATextPastTheWrapBoundIsShownUnwrappedAndTheSettingAppliesAgainUnderIt) {
    const QString large = wrapBoundLines(SQLEditorControllerPrivate::wrapLimit);
    const qsizetype over = large.size() - SQLEditorControllerPrivate::wrapLimit; // units past the bound
    // A slice larger than the text makes it load in one go, so the checks can follow setText
    // directly.
    editor->loadSlice = large.size() * 2;                                 // set at once
    editor->setWordWrap(true);
    std::vector<bool> told;
    QObject::connect(&*editor, &SQLEditorControllerPrivate::wrapHeldOffChanged, &*editor,
                     [&](bool heldOff) { told.push_back(heldOff); });
    // Checks that the three sides of the state agree: what the view does, what the user asked for,
    // and whether the wish is held off. It is called only while the setting is on, so being held
    // off is the exact opposite of being wrapped.
    const auto shows = [](SQLEditorControllerPrivate& pane, bool wrapped) {
        EXPECT_EQ(pane.textView()->wrapMode(), wrapped ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
        EXPECT_EQ(pane.textView()->horizontalScrollBarPolicy(),
                  wrapped ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        EXPECT_TRUE(pane.wordWrap()); // the user's setting is kept throughout
        EXPECT_EQ(pane.wrapHeldOff(), !wrapped);
    };

    editor->setText(large);
    // The wrap checks read the Scintilla view, so the text must not have been given to the view
    // for long lines.
    ASSERT_EQ(editor->longLineView(), nullptr);
    shows(*editor, false);
    EXPECT_EQ(told, std::vector<bool>{true});
    // A pane opened over a text already past the bound must start unwrapped, without any edit to
    // trigger it.
    auto second = make(editor.get());
    shows(*second, false);

    // Edits that cross the bound switch every pane over the text, in either direction.
    struct Step {
        const char* what;
        std::function<void()> edit;
        bool wrapped;
    };
    const std::vector<Step> steps{
        {"cut back to the bound",
         [&] {
             // Leaves exactly wrapLimit units, which still wraps: the bound itself is allowed, and
             // one more unit is too much.
             editor->replace({0, over}, QString());
         },
         true},
        {"one more character, typed in the second pane",
         [&] {
             second->replace({0, 0}, QStringLiteral("x"));
         },
         false},
        {"undone", [&] { second->textView()->undo(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        settle(1);
        shows(*editor, step.wrapped);
        shows(*second, step.wrapped);
    }
    // One notice for each switch: the large text, the cut, the added character and its undo. Edits
    // that stay on one side of the bound would add none.
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));

    // Off and on again over a text past the bound: the setting is the user's, the view stays unwrapped.
    editor->replace({0, 0}, large.first(over));
    ASSERT_GT(editor->text().size(), SQLEditorControllerPrivate::wrapLimit);
    editor->setWordWrap(false);
    // With the setting off there is no wish to hold off, even though the text is too large.
    EXPECT_FALSE(editor->wrapHeldOff());
    EXPECT_EQ(editor->textView()->wrapMode(), QsciScintilla::WrapNone);
    editor->setWordWrap(true);
    shows(*editor, false);
    EXPECT_FALSE(SQLEditorControllerPrivate::wrapHeldOffNote().isEmpty());

    // A new text under the bound is wrapped as the setting says.
    editor->setText(QStringLiteral("SELECT 1;\nSELECT 2;"));
    shows(*editor, true);
    shows(*second, true);
}

TEST_F(EditorTest, DeactivatingTheWindowClosesTheCompletionList) {
    editor->setText(QStringLiteral("SEL"));
    caret(3);
    editor->perform(KeyCommand::complete);
    ASSERT_TRUE(popupShown());
    editor->windowDeactivated();
    EXPECT_FALSE(editor->completion().popup()->isVisible());
}

// Insertions are taken in from Scintilla's notice before the change, once it is made: after every
// kind of edit, and before any event is processed, both panes read the text Scintilla holds and
// line caches equal to ones built afresh.
TEST_F(EditorTest, TheCopyAndTheLineCachesFollowEveryKindOfEdit) {
    auto second = make(editor.get());
    editor->setText(QStringLiteral("SELECT 1;\n/* open\nGO\n"));
    // Compares each pane's copy with Scintilla's text, and the line cache with one built from
    // scratch. The cache matters because an open comment, bracket or string carries over to later
    // lines, so a small edit can change many of them.
    auto expectInStep = [&](const char* step) {
        for (SQLEditorControllerPrivate* pane : {editor.get(), second.get()}) {
            EXPECT_EQ(pane->text(), pane->textView()->text()) << step;
            EXPECT_EQ(pane->document()->lexCache(), LineLexCache(pane->text())) << step;
        }
    };
    expectInStep("set");
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // Each step works on the text the previous one left, so undo and redo act on real earlier
    // edits and the order counts.
    const Step steps[] = {
        {"typing at the end", [&] { caret(editor->text().size()), type(QStringLiteral("x */ SELECT")); }},
        {"typing in the middle",
         [&] {
             caret(7);
             type(QStringLiteral("ab"));
             // Two and three bytes long in UTF-8 but one unit each in the copy, so the two ways of
             // counting drift apart.
             for (const QString& typed : {QStringLiteral("é"), QStringLiteral("中")}) {
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
                 QApplication::sendEvent(editor->textView(), &press);
             }
         }},
        {"backspace", [&] { key(Qt::Key_Backspace); }},
        {"delete forward", [&] { caret(0), key(Qt::Key_Delete); }},
        {"return", [&] { caret(4), key(Qt::Key_Return); }},
        {"replace",
         [&] {
             // Opens a comment at the very start, which changes the state of the lines below, and
             // brings in a surrogate pair.
             editor->replace({0, 3}, QStringLiteral("/*𝄞"));
         }},
        {"undo outside any input", [&] { editor->textView()->undo(); }},
        {"redo outside any input", [&] { editor->textView()->redo(); }},
        {"undo twice", [&] { editor->textView()->undo(), editor->textView()->undo(); }},
        {"typing over a selection",
         [&] {
             editor->setSelection({2, 9}), type(QStringLiteral("N'"));
         }},
        {"insert in the other pane",
         [&] {
             second->replace({0, 0}, QStringLiteral("-- c\n"));
         }},
        {"select all and type", [&] { key(Qt::Key_A, Qt::ControlModifier), type(QStringLiteral("GO")); }},
        {"set again", [&] { editor->setText(QStringLiteral("[a\nb]\n'c")); }},
    };
    for (const Step& step : steps) {
        step.act();
        // Checked before any event runs, which shows the copy does not rely on queued work; the
        // second check shows that the queued work does not disturb it.
        expectInStep(step.name);
        settle(1);
        expectInStep(step.name);
    }
}

} // namespace orvek
