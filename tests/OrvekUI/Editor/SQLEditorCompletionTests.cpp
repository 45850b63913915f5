#include "EditorFixture.h"

namespace orvek {

class CompletionTest : public EditorTest {
protected:
    std::vector<QString> labels() {
        std::vector<QString> out;
        for (const auto& i : editor->popup()->items())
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
    EXPECT_FALSE(editor->popup()->isVisible());
}

TEST_F(CompletionTest, ReturnAcceptsInsteadOfTypingANewline) {
    type(QStringLiteral("SELEC"));
    ASSERT_TRUE(popupShown());
    key(Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT"));
    EXPECT_FALSE(editor->popup()->isVisible());
    EXPECT_EQ(editor->selection(), (TextRange{6, 6}));
    key(Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT\n"));
}

TEST_F(CompletionTest, AFullyTypedOnlyMatchClosesTheList) {
    type(QStringLiteral("SELECT"));
    settle();
    EXPECT_FALSE(editor->popup()->isVisible());
}

TEST_F(CompletionTest, ArrowsAndPagesMoveTheListNotTheCaret) {
    type(QStringLiteral("S"));
    ASSERT_TRUE(popupShown());
    ASSERT_GT(editor->popup()->items().size(), 9u);
    key(Qt::Key_PageDown);
    EXPECT_EQ(editor->popup()->selectedRow(), 8);
    key(Qt::Key_Up);
    EXPECT_EQ(editor->popup()->selectedRow(), 7);
    EXPECT_EQ(editor->selection(), (TextRange{1, 1}));
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor->popup()->isVisible());
    key(Qt::Key_PageDown); // hidden: the key goes on to the text
    EXPECT_EQ(editor->text(), QStringLiteral("S"));
}

TEST_F(CompletionTest, MovingTheCaretOutOfTheWordClosesTheList) {
    editor->setText(QStringLiteral("x "));
    caret(2);
    type(QStringLiteral("SEL"));
    ASSERT_TRUE(popupShown());
    key(Qt::Key_Left);
    EXPECT_FALSE(editor->popup()->isVisible()); // a word unit follows the caret now
}

TEST_F(CompletionTest, TheListNeverOpensOutsideSql) {
    editor->setLanguage(EditorLanguage::xml);
    type(QStringLiteral("<SEL"));
    settle();
    EXPECT_FALSE(editor->popup()->isVisible());
}

TEST_F(CompletionTest, ThePopupShowsAtMostTwoHundredItemsAndIsCappedInHeight) {
    CompletionPopup& popup = *editor->popup();
    std::vector<CompletionItem> many(
        250, CompletionItem{CompletionKind::column, QStringLiteral("c"), {}, {}, {}, false});
    popup.show(many, QPoint(0, 0));
    EXPECT_EQ(popup.items().size(), 200u);
    EXPECT_EQ(popup.height(), 240);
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
    editor->insert(item, {0, 0});
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT cols FROM t"));
    EXPECT_EQ(editor->selection(), (TextRange{7, 11}));
    EXPECT_EQ(editor->tabStopIndex(), 0);
}

} // namespace orvek
