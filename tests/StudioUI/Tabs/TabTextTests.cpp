// A query tab's text while its editor is typed into: the editor holds the one copy and the tab reads
// it there, keeping no share that would make the next key copy all of it (the editing in place is
// the editor's own tests'); what the tab tells (its close question, its session record, the text a
// reopened tab brings back) follows the editor.

#include "../Support/EditorWindowTestSupport.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Support/TextViewOf.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace orvek::testing {
namespace {

class TabText : public EditorWindowTest {};

TEST_F(TabText, KeysTypedLeaveTheEditorsTextUnsharedAndTheTabFollowsIt) {
    open();
    EditorTabModel* tab = newTab(u"SELECT 1"_s);
    settle(2);
    SQLEditorController& shown = editor(*tab);
    shown.view()->setFocus();
    shown.setSelection({8, 8});
    QSignalSpy changed(tab, &EditorTabModel::textChanged);
    const quint64 edits = tab->textEdits();

    for (const QString& key : {u"0"_s, u";"_s}) {
        QTest::keyClicks(shown.view(), key);
        settle(1);
        // The tab reads the editor's own string: it keeps no share of its own.
        EXPECT_TRUE(tab->followsEditorText());
        EXPECT_EQ(&tab->text(), &shown.text());
    }
    EXPECT_EQ(tab->text(), u"SELECT 10;"_s);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(tab->textEdits(), edits + 2);
    EXPECT_TRUE(tab->needsCloseConfirmation());
    EXPECT_EQ(tab->sessionState().text, u"SELECT 10;"_s);
    EXPECT_EQ(tab->sessionState().baselineText, u"SELECT 1"_s);

    // The session written and read back holds the latest text.
    ASSERT_TRUE(model->saveSession());
    const auto saved = model->sessionStore()->load();
    ASSERT_TRUE(saved);
    const auto record = std::find_if(saved->begin(), saved->end(),
                                     [&](const EditorTabState& s) { return s.id == tab->id(); });
    ASSERT_NE(record, saved->end());
    EXPECT_EQ(record->text, u"SELECT 10;"_s);

    // Undone back to the baseline: no question on closing.
    while (textViewOf(shown)->isUndoAvailable())
        textViewOf(shown)->undo();
    settle(1);
    EXPECT_EQ(tab->text(), u"SELECT 1"_s);
    EXPECT_FALSE(tab->needsCloseConfirmation());

    // Typed again and closed: the reopened tab brings the text as it was last.
    shown.setSelection({8, 8});
    QTest::keyClicks(shown.view(), u"2"_s);
    settle(1);
    model->close(tab->id());
    settle(2);
    EditorTabModel* reopened = QCoro::waitFor(model->reopenClosedTab());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->text(), u"SELECT 12"_s);
}

// Text put into the tab from outside (a version reverted to) reaches its editor, and the tab goes on
// following the editor's keys after it.
TEST_F(TabText, ATextReplacedFromOutsideReachesTheEditorAndKeysAfterItStillReachTheTab) {
    open();
    EditorTabModel* tab = newTab(u"SELECT 1"_s);
    settle(2);
    SQLEditorController& shown = editor(*tab);
    shown.view()->setFocus();
    shown.setSelection({8, 8});
    QTest::keyClicks(shown.view(), u"0"_s);
    settle(1);
    ASSERT_TRUE(tab->followsEditorText());

    tab->replaceText(u"SELECT 2"_s);
    settle(1);
    EXPECT_EQ(shown.text(), u"SELECT 2"_s);
    EXPECT_EQ(tab->text(), u"SELECT 2"_s);
    shown.setSelection({8, 8});
    QTest::keyClicks(shown.view(), u"5"_s);
    settle(1);
    EXPECT_EQ(tab->text(), u"SELECT 25"_s);
    EXPECT_EQ(&tab->text(), &shown.text());
}

} // namespace
} // namespace orvek::testing
