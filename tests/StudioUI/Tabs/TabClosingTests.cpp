// Closing tabs per group with the right questions, bulk closes, the drag payload and drops between
// the strips, the close questions of query and file tabs, and the disk-conflict banner's answers.

#include "../Support/EditorWindowTestSupport.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Tabs/EditorFileActions.h"
#include "StudioUI/Tabs/EditorGroupActions.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/TabStrip.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

namespace orvek::testing {
namespace {

class TabClosing : public EditorWindowTest {
protected:
    TabStrip* strip(int group = 0) { return main->groupsArea()->groupView(group)->strip(); }
    std::vector<ModalAlert> alerts() const {
        std::vector<ModalAlert> out;
        for (const auto& shown : Modal::shown())
            if (auto* alert = std::get_if<ModalAlert>(&shown)) out.push_back(*alert);
        return out;
    }
    std::vector<QString> titles(int group) const {
        std::vector<QString> out;
        for (EditorTabModel* t : model->tabsInGroup(group))
            out.push_back(t->title());
        return out;
    }
    // Query 1 (open() makes it), then Query 2 and Query 3, all edited.
    std::vector<EditorTabModel*> threeEdited() {
        open();
        std::vector<EditorTabModel*> tabs{model->tabs().front(), newTab(QString()), newTab(QString())};
        for (EditorTabModel* t : tabs)
            t->setText(u"SELECT "_s + t->title());
        settle();
        return tabs;
    }
};

TEST_F(TabClosing, ATabShownInBothGroupsOnlyLeavesTheGroupWhereItIsClosed) {
    auto tabs = threeEdited();
    EditorTabModel* b = tabs[1];
    model->split(*b, SplitOrientation::right);
    settle();
    ASSERT_TRUE(model->isInBothGroups(*b));

    // Group 1's close button: no question although the text is unsaved; the group had only this
    // tab, so it goes and the window is no longer split.
    QToolButton* close = strip(1)->closeButton(b->id());
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_FALSE(model->isSplit());
    EXPECT_NE(model->tab(b->id()), nullptr);
    EXPECT_EQ(hub->mirrors().mirror(b->id()), nullptr);

    // Shown once more in both groups, closed in group 0: it stays in group 1 only.
    model->split(*b, SplitOrientation::right);
    settle();
    QCoro::waitFor(EditorGroupActions::close(*hub, *b, 0));
    settle();
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(model->groupsShowing(*b), std::vector<int>{1});
    EXPECT_EQ(hub->mirrors().mirror(b->id()), nullptr);
    EXPECT_EQ(b->text(), u"SELECT Query 2"_s);

    // A tab shown nowhere else asks the usual question and closes for good on "Close".
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    QCoro::waitFor(EditorGroupActions::close(*hub, *tabs[0], 0));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].text, u"Close \u201CQuery 1\u201D without saving?"_s);
    EXPECT_EQ(model->tab(tabs[0]->id()), nullptr);
}

TEST_F(TabClosing, BulkClosesKeepPinnedTabsAndStopAtTheFirstCancel) {
    auto tabs = threeEdited();
    EditorTabModel* d = newTab(QString());
    d->setText(u"SELECT 4"_s);
    model->setPinned(true, *tabs[0]); // Query 1 pinned, first
    settle();
    // The scopes in group 0, around Query 3 (strip order: Query 1 pinned, Query 2, Query 3, Query 4).
    struct Case {
        TabCloseScope scope;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {TabCloseScope::others, {u"Query 2"_s, u"Query 4"_s}},
        {TabCloseScope::all, {u"Query 2"_s, u"Query 3"_s, u"Query 4"_s}},
        {TabCloseScope::left, {u"Query 2"_s}},
        {TabCloseScope::right, {u"Query 4"_s}},
    };
    for (const Case& c : cases) {
        std::vector<QString> got;
        for (EditorTabModel* t : EditorGroupActions::tabsToClose(*hub, c.scope, *tabs[2], 0))
            got.push_back(t->title());
        EXPECT_EQ(got, c.expected) << int(c.scope);
    }
    EXPECT_TRUE(EditorGroupActions::tabsToClose(*hub, TabCloseScope::right, *d, 0).empty());

    // Query 4 also in group 1: it leaves group 0 without a question; Query 2 is asked and closes,
    // the cancel on Query 3 stops the rest.
    model->split(*d, SplitOrientation::right);
    model->focus(0);
    settle();
    Modal::queueAnswer(ModalAnswer::firstButton + 1); // Query 2: Close
    Modal::queueAnswer(ModalAnswer::firstButton + 2); // Query 3: Cancel
    EditorGroupActions::close(*hub, TabCloseScope::all, *tabs[0], 0);
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 2; }));
    settle();
    EXPECT_EQ(alerts()[0].text, u"Close \u201CQuery 2\u201D without saving?"_s);
    EXPECT_EQ(alerts()[1].text, u"Close \u201CQuery 3\u201D without saving?"_s);
    EXPECT_EQ(titles(0), (std::vector<QString>{u"Query 1"_s, u"Query 3"_s}));
    EXPECT_EQ(titles(1), std::vector<QString>{u"Query 4"_s});
}

TEST_F(TabClosing, TheDragPayloadNamesTheGroupAndTheTabAndOnlyItsOwnShapeMoves) {
    open();
    EditorTabModel* a = model->tabs().front();
    const QByteArray payload = EditorGroupActions::dragPayload(*a, 1);
    EXPECT_EQ(payload.size(), 38);
    EXPECT_EQ(payload, "1|" + a->id().toString(QUuid::WithoutBraces).toUpper().toUtf8());

    const QByteArray id = a->id().toString(QUuid::WithoutBraces).toUtf8();
    struct Case {
        QByteArray data;
        bool valid;
    };
    const Case cases[] = {
        {"0|" + id, true},
        {"1|" + id.toUpper(), true},
        {"|0||" + id + "|", true}, // empty pieces are dropped
        {"", false},
        {"0" + id, false},
        {"x|" + id, false},
        {"0|" + id + "|1", false},
        {"0|{" + id + "}", false},
        {"0|not-a-uuid", false},
        {"0|" + id.left(35) + "\xff", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorGroupActions::decodePayload(c.data).has_value(), c.valid) << c.data.toStdString();
}

TEST_F(TabClosing, ADropFromTheOtherGroupMovesTheTabAndFocusesTheTarget) {
    open();
    EditorTabModel* a = model->tabs().front();
    EditorTabModel* b = newTab(u"SELECT 2"_s);
    model->split(*b, SplitOrientation::right); // b in both groups, a in group 0 only
    settle();
    ASSERT_NE(hub->mirrors().mirror(b->id()), nullptr);

    // Dropped on its own group: nothing changes.
    EXPECT_TRUE(strip(1)->takeDrop(EditorGroupActions::dragPayload(*b, 1)));
    EXPECT_EQ(model->groupsShowing(*b), (std::vector<int>{0, 1}));

    // From group 1 onto group 0, which already shows it: group 1 empties and goes, b stays in group
    // 0, selected, with the focus; the mirror is dropped.
    EXPECT_TRUE(strip(0)->takeDrop(EditorGroupActions::dragPayload(*b, 1)));
    settle();
    EXPECT_FALSE(model->isSplit());
    EXPECT_EQ(model->selectedTabID(), b->id());
    EXPECT_EQ(model->focusedGroup(), 0);
    EXPECT_EQ(hub->mirrors().mirror(b->id()), nullptr);
    EXPECT_NE(model->tab(a->id()), nullptr);

    // A drop event without a source in this process is refused; malformed data is ignored.
    QMimeData mime;
    mime.setData(QString::fromLatin1(EditorGroupActions::tabMimeType), "garbage");
    QDropEvent foreign(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip(0), &foreign);
    EXPECT_FALSE(foreign.isAccepted());
    EXPECT_FALSE(strip(0)->takeDrop("garbage"));
    EXPECT_EQ(model->tabs().size(), 2u);
}

TEST_F(TabClosing, AnUntitledQueryOffersSaveAsAndAnUneditedOneClosesWithoutAQuestion) {
    open();
    EditorTabModel* blank = newTab(u"   "_s);
    EditorTabModel* edited = newTab(QString());
    edited->setText(u"SELECT 42"_s);
    settle();

    QCoro::waitFor(EditorGroupActions::close(*hub, *blank, 0));
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(model->tab(blank->id()), nullptr);

    // "Save As…" then a cancelled chooser: the tab stays.
    Modal::queueAnswer(ModalAnswer::firstButton);
    QCoro::waitFor(EditorGroupActions::close(*hub, *edited, 0));
    ASSERT_EQ(Modal::shown().size(), 2u);
    const auto& question = std::get<ModalAlert>(Modal::shown()[0]);
    EXPECT_EQ(question.text, u"Close \u201CQuery 3\u201D without saving?"_s);
    EXPECT_EQ(
        question.informativeText,
        u"The query isn't saved to a file. Reopen Closed Tab (Ctrl+Shift+T) can still bring it back."_s);
    EXPECT_EQ(question.buttons, (QStringList{u"Save As\u2026"_s, u"Close"_s, u"Cancel"_s}));
    const auto& chooser = std::get<ModalFileRequest>(Modal::shown()[1]);
    EXPECT_EQ(chooser.kind, ModalFileRequest::Kind::save);
    EXPECT_EQ(chooser.suggestedName, u"Query 3.sql"_s);
    // The tab's kind of file first, and any file besides: no type is imposed.
    EXPECT_EQ(chooser.nameFilters, (QStringList{u"SQL Scripts (*.sql)"_s, u"All Files (*)"_s}));
    EXPECT_NE(model->tab(edited->id()), nullptr);

    // "Save As…" with a file chosen: written, then closed.
    Modal::clearShown();
    const QString path = dir.filePath(u"answer.sql"_s);
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::firstButton);
    Modal::queueAnswer(ModalAnswer::ok);
    const QUuid id = edited->id();
    QCoro::waitFor(EditorGroupActions::close(*hub, *edited, 0));
    settle();
    EXPECT_EQ(model->tab(id), nullptr);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "SELECT 42");
}

TEST_F(TabClosing, ADirtyFileTabAsksToSaveAndAFailedSaveKeepsItOpen) {
    open();
    const QString path = writeFile(u"report.sql"_s, "SELECT 1\n");
    EditorTabModel* tab = openFile(path);
    ASSERT_NE(tab, nullptr);
    tab->setText(u"SELECT 2\n"_s);
    // Another program changes the file: saving in place refuses.
    writeFile(u"report.sql"_s, "SELECT 3\n");
    Modal::queueAnswer(ModalAnswer::firstButton);
    QCoro::waitFor(EditorGroupActions::close(*hub, *tab, 0));
    settle();
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, u"Save changes to \u201Creport.sql\u201D?"_s);
    EXPECT_EQ(shown[0].buttons, (QStringList{u"Save"_s, u"Don't Save"_s, u"Cancel"_s}));
    EXPECT_EQ(shown[1].text, u"Couldn't save \u201Creport.sql\u201D"_s);
    EXPECT_FALSE(shown[1].informativeText.isEmpty());
    EXPECT_NE(model->tab(tab->id()), nullptr);
    EXPECT_TRUE(tab->isDirty());
}

TEST_F(TabClosing, TheConflictBannerReloadsOrKeepsTheTabsText) {
    open();
    const QString path = writeFile(u"conflict.sql"_s, "SELECT 1\n");
    EditorTabModel* tab = openFile(path);
    ASSERT_NE(tab, nullptr);
    tab->setText(u"SELECT mine\n"_s);
    writeFile(u"conflict.sql"_s, "SELECT theirs\n");
    QCoro::waitFor(model->checkDisk(*tab));
    ASSERT_TRUE(tab->diskChanged());
    settle();
    QPushButton* keep = nullptr;
    for (QPushButton* b : main->findChildren<QPushButton*>())
        if (b->text() == u"Keep My Version"_s && b->isVisible()) keep = b;
    ASSERT_NE(keep, nullptr);
    QTest::mouseClick(keep, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !tab->diskChanged(); }));
    // Nothing written: the file is the saved state now and the tab stays dirty.
    EXPECT_EQ(tab->text(), u"SELECT mine\n"_s);
    EXPECT_TRUE(tab->isDirty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "SELECT theirs\n");
    file.close();

    writeFile(u"conflict.sql"_s, "SELECT newer\n");
    QCoro::waitFor(model->checkDisk(*tab));
    ASSERT_TRUE(tab->diskChanged());
    EditorFileActions::resolveConflict(*hub, *tab, true);
    ASSERT_TRUE(waitUntil([&] { return tab->text() == u"SELECT newer\n"_s; }));
    EXPECT_FALSE(tab->isDirty());

    // A reload that fails (the file is gone) says so, naming the tab.
    tab->setText(u"SELECT again\n"_s);
    QFile::remove(path);
    EditorFileActions::resolveConflict(*hub, *tab, true);
    ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts().back().text, u"Couldn't reload \u201Cconflict.sql\u201D"_s);
    EXPECT_EQ(tab->text(), u"SELECT again\n"_s);
}

} // namespace
} // namespace orvek::testing
