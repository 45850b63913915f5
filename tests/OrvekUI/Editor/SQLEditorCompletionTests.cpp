/*
 * Checks the completion list from keystroke to inserted text: when it opens and closes, which keys
 * it takes from the editor, and what accepting an item does. Most tests type into the editor and
 * look at the popup, while a few hand items to the popup or the completion object directly. The
 * last test compares the answers the editor gives after a chain of edits with those of an engine
 * run over the whole text.
 */
#include "EditorFixture.h"

#include "SQLKit/Completion/CompletionEngine.h"

#include <functional>

namespace orvek {

class CompletionTest : public EditorTest {
protected:
    // Copies the labels in the popup's order, so front() is the top row.
    std::vector<QString> labels() {
        std::vector<QString> out;
        for (const auto& i : editor->completion().popup()->items())
            out.push_back(i.label);
        return out;
    }
};

TEST_F(CompletionTest, TypingOpensTheListAndPunctuationClosesIt) {
    type(QStringLiteral("SEL"));
    ASSERT_TRUE(popupShown());
    EXPECT_EQ(labels().front(), QStringLiteral("SELECT"));
    type(QStringLiteral("("));
    settle();
    EXPECT_FALSE(editor->completion().popup()->isVisible());
}

TEST_F(CompletionTest, ReturnAcceptsInsteadOfTypingANewline) {
    type(QStringLiteral("SELEC"));
    ASSERT_TRUE(popupShown());
    key(Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT"));
    EXPECT_FALSE(editor->completion().popup()->isVisible());
    EXPECT_EQ(editor->selection(), (TextRange{6, 6}));
    // The first Return was used up by the list; with the list closed, the same key types a line
    // feed.
    key(Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT\n"));
}

TEST_F(CompletionTest, AFullyTypedOnlyMatchClosesTheList) {
    type(QStringLiteral("SELECT"));
    // The list may open while the word is still incomplete, so the check waits until the last
    // letter has been dealt with.
    settle();
    EXPECT_FALSE(editor->completion().popup()->isVisible());
}

TEST_F(CompletionTest, ArrowsAndPagesMoveTheListNotTheCaret) {
    type(QStringLiteral("S"));
    ASSERT_TRUE(popupShown());
    // A page is 8 rows, from row 0 to row 8. More than 9 items are required so that row 8 is
    // reached by the page step and not by stopping at the last row.
    ASSERT_GT(editor->completion().popup()->items().size(), 9u);
    key(Qt::Key_PageDown);
    EXPECT_EQ(editor->completion().popup()->selectedRow(), 8);
    key(Qt::Key_Up);
    EXPECT_EQ(editor->completion().popup()->selectedRow(), 7);
    EXPECT_EQ(editor->selection(), (TextRange{1, 1}));
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor->completion().popup()->isVisible());
    key(Qt::Key_PageDown); // hidden: the key goes on to the text
    EXPECT_EQ(editor->text(), QStringLiteral("S"));
}

TEST_F(CompletionTest, MovingTheCaretOutOfTheWordClosesTheList) {
    editor->setText(QStringLiteral("x "));
    caret(2);
    type(QStringLiteral("SEL"));
    ASSERT_TRUE(popupShown());
    // The caret goes from 5 to 4, between "E" and "L" of "SEL".
    key(Qt::Key_Left);
    EXPECT_FALSE(editor->completion().popup()->isVisible()); // a word unit follows the caret now
}

TEST_F(CompletionTest, TheListNeverOpensOutsideSql) {
    editor->setLanguage(EditorLanguage::xml);
    type(QStringLiteral("<SEL"));
    // Gives a list time to open, since the check below would otherwise pass merely by being early.
    settle();
    EXPECT_FALSE(editor->completion().popup()->isVisible());
}

TEST_F(CompletionTest, ThePopupShowsAtMostTwoHundredItemsAndIsCappedInHeight) {
    CompletionPopup& popup = *editor->completion().popup();
    std::vector<CompletionItem> many(
        250, CompletionItem{CompletionKind::column, QStringLiteral("c"), {}, {}, {}, false});
    popup.show(many, QPoint(0, 0));
    EXPECT_EQ(popup.items().size(), 200u);
    EXPECT_EQ(popup.height(), 240);
    // The parentheses matter: they build three copies of the item. Three rows stay under the
    // height limit, so the popup shrinks to fit them.
    popup.show(std::vector<CompletionItem>(3, many.front()), QPoint(0, 0));
    EXPECT_EQ(popup.height(), 66);
    popup.dismiss();
}

TEST_F(CompletionTest, AcceptingASnippetItemStartsItsTabStops) {
    editor->setText(QString());
    const CompletionItem item{CompletionKind::snippet,
                              QStringLiteral("sel"),
                              {},
                              QStringLiteral("SELECT ${1:cols} FROM ${2:t}"),
                              TextRange{0, 0},
                              true};
    // The item replaces the empty range at 0. Its placeholders become their default texts, and the
    // first one, "cols" at 7 to 11, is selected as tab stop 0.
    editor->completion().insert(item, {0, 0});
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT cols FROM t"));
    EXPECT_EQ(editor->selection(), (TextRange{7, 11}));
    EXPECT_EQ(editor->snippets().tabStopIndex(), 0);
}

TEST_F(CompletionTest, ASnippetIsDatedByTheWindowsClock) {
    // The clock is replaced before the snippet is inserted, so the expected date does not depend
    // on the day the test runs.
    testServices(*editor).clock = QDateTime(QDate(2031, 5, 6), QTime(12, 0));
    editor->setText(QString());
    const CompletionItem item{CompletionKind::snippet,
                              QStringLiteral("hdr"),
                              {},
                              QStringLiteral("-- Written $DATE$\n${1:body}"),
                              TextRange{0, 0},
                              true};
    editor->completion().insert(item, {0, 0});
    EXPECT_EQ(editor->text(), QStringLiteral("-- Written 2031-05-06\nbody"));
}

TEST_F(CompletionTest, AnswersAfterEditsEqualAFreshReadOfTheText) {
    // The editor keeps its batches between requests and takes in only what each edit changed: after
    // typing, pasting, undoing and caret moves across batches, a request answers what reading the
    // whole text afresh answers.
    SchemaSnapshot schema;
    schema.schemas = {QStringLiteral("dbo")};
    schema.defaultSchema = QStringLiteral("dbo");
    // Each table has one column name of its own, Amount1 to Amount3, so an answer drawn from the
    // wrong table or batch differs from the right one.
    for (int i = 1; i <= 3; ++i)
        schema.objects.push_back({QStringLiteral("dbo"),
                                  QStringLiteral("T%1").arg(i),
                                  SchemaObjectKind::table,
                                  {{QStringLiteral("Id"), QStringLiteral("int"), false, true, false},
                                   {QStringLiteral("Amount%1").arg(i), QStringLiteral("int")}}});
    testServices(*editor).completion = [schema] {
        return SQLEditorControllerPrivate::CompletionContext{schema, {}};
    };
    editor->setText(QStringLiteral("SELECT 1\nGO\nSELECT x. FROM T1 x\nGO\nDECLARE @v int;\n"
                                   "SELECT  FROM T2 y JOIN T3 z ON z.Id = y.Id\nGO\n"));
    // Gives the offset just past the first occurrence of the marker, so a marker must be present
    // and its first occurrence must be the one meant.
    auto after = [&](const QString& marker) { return editor->text().indexOf(marker) + marker.size(); };
    struct EditStep {
        const char* name;
        std::function<void()> edit;
        std::function<qsizetype()> caret;
    };
    // The steps build on each other and cannot be reordered: "columns typed" goes in at the caret
    // the first step left after "SELECT x.", and later markers look for the text it made.
    const EditStep steps[] = {
        {"nothing edited yet", [] {}, [&] { return after(QStringLiteral("SELECT x.")); }},
        {"columns typed", [&] { type(QStringLiteral("Id, x.")); },
         [&] { return after(QStringLiteral("x.Id, x.")); }},
        {"another batch", [] {}, [&] { return after(QStringLiteral("DECLARE @v int;\nSELECT ")); }},
        {"a GO line inserted into the first batch",
         [&] {
             const qsizetype at = editor->text().indexOf(QStringLiteral("SELECT x."));
             editor->replace({at, at}, QStringLiteral("SELECT 2\nGO\n"));
         },
         [&] { return after(QStringLiteral("x.Id, x.")); }},
        {"a stretch pasted over two batches",
         [&] {
             const qsizetype from = editor->text().indexOf(QStringLiteral("FROM T1"));
             const qsizetype to = editor->text().indexOf(QStringLiteral("@v int"));
             // Puts back what it removes and adds a batch in between, so the number of batches
             // changes along with their contents.
             editor->replace({from, to}, QStringLiteral("FROM T1 x\nGO\nSELECT q. FROM T3 q\nGO\nDECLARE "));
         },
         [&] { return after(QStringLiteral("SELECT q.")); }},
        {"a comment opened",
         [&] {
             caret(editor->text().indexOf(QStringLiteral("SELECT q.")));
             // The open comment swallows the GO lines after it, which merges the later batches;
             // the request then goes to a batch above it.
             type(QStringLiteral("/* "));
         },
         [&] { return after(QStringLiteral("x.Id, x.")); }},
        {"the comment closed",
         [&] {
             caret(after(QStringLiteral("/* ")));
             type(QStringLiteral("*/"));
         },
         [&] { return after(QStringLiteral("SELECT q.")); }},
        {"undone", [&] { editor->textView()->undo(); }, [&] { return after(QStringLiteral("x.Id, x.")); }},
        {"everything replaced", [&] { editor->setText(QStringLiteral("SELECT t. FROM T2 t\n")); },
         [&] { return after(QStringLiteral("SELECT t.")); }},
    };
    for (const EditStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        settle(1);
        // Worked out after the edit, because the edit moves the marker.
        const qsizetype at = step.caret();
        SCOPED_TRACE(editor->text().toStdString() + " at " + std::to_string(at));
        caret(at);
        // Without this, a list left over from typing could pass for the answer to the request
        // below.
        editor->dismissCompletion();
        editor->completion().request(false, std::nullopt);
        ASSERT_TRUE(popupShown());
        std::vector<CompletionItem> fresh =
            CompletionEngine::items(editor->text(), at, schema, {}, TableAliasing::current());
        // The popup keeps at most 200 items, so the fresh answer is cut to the same length before
        // comparing.
        if (fresh.size() > 200) fresh.resize(200);
        EXPECT_EQ(editor->completion().popup()->items(), fresh);
    }
}

} // namespace orvek
