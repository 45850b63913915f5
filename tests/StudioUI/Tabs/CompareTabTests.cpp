// The compare tab: its header's count, stepping and options, the side titles and the notice of a
// closed source, the cached controller per tab and when the panes are refreshed.

#include "../Support/EditorWindowTestSupport.h"
#include "AppLogic/Workspace/CompareModel.h"
#include "OrvekUI/Editor/CompareEditors.h"
#include "StudioUI/Hubs/CompareEditorsCache.h"
#include "StudioUI/Tabs/CompareTabView.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

namespace orvek::testing {
namespace {

// These tests drive a shown editor window and read the results back through its compare tab view.
// Most begin with compare(), which opens the window, fills two query tabs, opens the compare tab
// over them and settles, so the count and panes can be read at once. view() then finds the compare
// view in the window's first group, while the tab's CompareModel gives the current hunk, options
// and closed state. Clicks and model changes are followed by settle() wherever the differences or
// the shown tab have to catch up.
class CompareTab : public EditorWindowTest {
protected:
    // Looked up afresh on each call, and null when the first group shows something other than a
    // compare tab, hence the ASSERT_NE before it is used. The window must be open, since `main` is
    // dereferenced.
    CompareTabView* view() {
        return qobject_cast<CompareTabView*>(main->groupsArea()->groupView(0)->content());
    }
    // Two query tabs with these texts, compared (left first), the compare tab selected.
    EditorTabModel* compare(const QString& left, const QString& right) {
        open();
        a = model->tabs().front();
        a->setText(left);
        b = newTab(right);
        EditorTabModel* tab = model->openCompare(*a, *b);
        // With no debounce, a later swap or option change needs only a settle() before the new
        // count is read.
        tab->compare()->debounce = std::chrono::milliseconds(0);
        settle();
        return tab;
    }
    // Not owned here. Both are set by compare(); `b` stays null in a test that compares against
    // plain text.
    EditorTabModel* a = nullptr;
    EditorTabModel* b = nullptr;
};

TEST_F(CompareTab, TheCountReadsInWordsWithoutGrouping) {
    struct Case {
        int n;
        QString text;
    };
    // 1 checks the singular, and 1000 that no separator is put in, as in "1,000".
    for (const Case& c : {Case{0, u"No differences"_s}, Case{1, u"1 difference"_s},
                          Case{2, u"2 differences"_s}, Case{1000, u"1000 differences"_s}})
        EXPECT_EQ(CompareTabView::countText(c.n), c.text);
}

TEST_F(CompareTab, IdenticalTextsHaveNothingToStepThrough) {
    compare(u"SELECT 1\nFROM t\n"_s, u"SELECT 1\nFROM t\n"_s);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->count()->text(), u"No differences"_s);
    EXPECT_FALSE(view()->previous()->isEnabled());
    EXPECT_FALSE(view()->next()->isEnabled());
    EXPECT_EQ(view()->previous()->toolTip(), u"Previous difference"_s);
    EXPECT_FALSE(view()->noticeRow()->isVisible());
    EXPECT_EQ(view()->editors().left().text(), u"SELECT 1\nFROM t\n"_s);
}

TEST_F(CompareTab, SteppingStopsAtTheEndsAndStartsAtTheFirst) {
    EditorTabModel* tab = compare(u"a\nb\nc\nd\ne\n"_s, u"a\nB\nc\nD\ne\n"_s);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->count()->text(), u"2 differences"_s);
    ASSERT_TRUE(view()->next()->isEnabled());
    QTest::mouseClick(view()->previous(), Qt::LeftButton); // none current: the first, not the last
    EXPECT_EQ(tab->compare()->currentHunk(), 0);
    QTest::mouseClick(view()->next(), Qt::LeftButton);
    QTest::mouseClick(view()->next(), Qt::LeftButton);
    EXPECT_EQ(tab->compare()->currentHunk(), 1); // stays at the last
    // From hunk 1 the first click reaches 0 and the second stays there, without wrapping to the
    // last.
    QTest::mouseClick(view()->previous(), Qt::LeftButton);
    QTest::mouseClick(view()->previous(), Qt::LeftButton);
    EXPECT_EQ(tab->compare()->currentHunk(), 0);
}

TEST_F(CompareTab, SwapAndOptionsRecomputeAndRefreshThePanes) {
    // The single line differs in both indentation and case, so neither option alone makes the
    // texts equal.
    EditorTabModel* tab = compare(u"SELECT 1\n"_s, u"    select 1\n"_s);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->leftTitle()->text(), u"Query 1"_s);
    EXPECT_EQ(view()->leftIcon()->accessibleName(), u"terminal"_s);
    EXPECT_EQ(view()->count()->text(), u"1 difference"_s);
    const int before = view()->refreshes();

    QTest::mouseClick(view()->swap(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view()->leftTitle()->text(), u"Query 2"_s);
    EXPECT_EQ(view()->editors().left().text(), u"    select 1\n"_s);
    EXPECT_GT(view()->refreshes(), before);
    // A second swap must restore the original sides exactly.
    QTest::mouseClick(view()->swap(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view()->leftTitle()->text(), u"Query 1"_s);
    EXPECT_EQ(view()->editors().left().text(), u"SELECT 1\n"_s);

    view()->ignoreWhitespace()->click();
    settle();
    EXPECT_TRUE(tab->compare()->options().ignoreWhitespace);
    EXPECT_EQ(view()->count()->text(), u"1 difference"_s); // the case still differs
    // With whitespace already ignored, ignoring case removes the last difference, and stepping is
    // disabled with it.
    view()->ignoreCase()->click();
    settle();
    EXPECT_EQ(view()->count()->text(), u"No differences"_s);
    EXPECT_FALSE(view()->next()->isEnabled());
}

TEST_F(CompareTab, AClosedSourceKeepsItsTextAndSaysSo) {
    open();
    a = model->tabs().front();
    a->setText(u"SELECT 1\n"_s);
    // The right side is text with a title and no tab behind it, so only the left source can be
    // closed.
    EditorTabModel* tab = model->openCompare(*a, u"SELECT 2\n"_s, u"Clipboard"_s);
    tab->compare()->debounce = std::chrono::milliseconds(0);
    settle();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->rightIcon()->accessibleName(), u"doc.on.clipboard"_s);
    EXPECT_EQ(view()->rightTitle()->text(), u"Clipboard"_s);
    model->close(a->id());
    ASSERT_TRUE(waitUntil([&] { return tab->compare()->left().isClosed; }));
    // Closing a tab can change the selection, so the compare tab is selected explicitly before
    // view() is read again.
    model->setSelectedTabID(tab->id());
    settle();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->leftTitle()->text(), u"Query 1 (closed)"_s);
    EXPECT_TRUE(view()->noticeRow()->isVisible());
    EXPECT_EQ(view()->notice()->text(), u"Query 1 was closed; showing the last text it had."_s);
    EXPECT_EQ(view()->editors().left().text(), u"SELECT 1\n"_s);
}

TEST_F(CompareTab, OneControllerPerTabKeptUntilTheNextMissAfterItCloses) {
    EditorTabModel* tab = compare(u"x\n"_s, u"y\n"_s);
    CompareEditorsController* controller = hub->compareEditors().existing(tab->id());
    ASSERT_NE(controller, nullptr);
    CompareTabView* shown = view();
    ASSERT_NE(shown, nullptr);

    // Away and back: the same view and controller, refreshed once on showing again.
    const int before = shown->refreshes();
    model->setSelectedTabID(a->id());
    settle();
    model->setSelectedTabID(tab->id());
    settle();
    EXPECT_EQ(view(), shown);
    // Exactly one more: neither leaving the tab nor returning may add a second refresh.
    EXPECT_EQ(shown->refreshes(), before + 1);
    EXPECT_EQ(hub->compareEditors().existing(tab->id()), controller);

    // The editor's "Show Line Numbers" reaches both panes at once.
    hub->controllers().setShowLineNumbers(false);
    // Read with no settle() in between, so the setting has to reach both panes synchronously.
    EXPECT_FALSE(controller->left().showsLineNumbers());
    EXPECT_FALSE(controller->right().showsLineNumbers());
    hub->controllers().setShowLineNumbers(true);

    // Closed: kept until another compare tab needs a controller.
    const QUuid id = tab->id();
    // The id is copied first because the tab must not be used once closed.
    model->close(id);
    settle();
    EXPECT_NE(hub->compareEditors().existing(id), nullptr);
    // The same two sources are compared again, yet the new tab gets its own controller, since the
    // cache is keyed by the compare tab's id. Making it drops the closed tab's, leaving a count of
    // 1.
    EditorTabModel* other = model->openCompare(*a, *b);
    settle();
    EXPECT_EQ(hub->compareEditors().existing(id), nullptr);
    EXPECT_NE(hub->compareEditors().existing(other->id()), nullptr);
    EXPECT_EQ(hub->compareEditors().count(), 1u);
}

} // namespace
} // namespace orvek::testing
