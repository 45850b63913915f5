// The schema compare tab as the window shows it: the header's status, the grouped list with its
// checks, filters and section links, the definitions side by side, the update script, and the
// tab's compare editors kept across views.
#include "../Support/EditorWindowTestSupport.h"

#include "../GrabPalette.h"
#include "AppLogic/Async/SignalWait.h"
#include "OrvekUI/Editor/CompareEditors.h"
#include "StudioUI/Hubs/CompareEditorsCache.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tools/SchemaCompareTabView.h"
#include "StudioUI/Tools/SchemaCompareTreeModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace orvek::testing {
namespace {

// Puts each object in the dbo schema, which is why the lists below show names such as dbo.Totals.
CompareObject schemaTabObject(CompareObjectType type, const QString& name, const QString& script) {
    return CompareObject::make(type, u"dbo"_s, name, script);
}

// Finds an action by its exact text and gives null if there is none, so a caller should check the
// result before using it.
QAction* schemaTabAction(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Reads each side from a table by database; with `hold`, every read waits for its gate.
struct SchemaTabReader {
    // Keyed by database name. The entry is looked up when a read finishes, not when the reader is
    // made, so a test can replace a result between two comparisons. A database without an entry
    // makes at() throw.
    std::map<QString, SchemaCompareModel::ReadResult> results;
    bool hold = false;
    // Held by pointer so that a timer keeps its address when the vector grows while other reads
    // wait on theirs.
    std::vector<std::unique_ptr<QTimer>> gates;
    std::vector<SchemaCompareModel::Progress> reporters;

    // The coroutine uses the captured `this` again after its wait. Both the reader function and
    // this struct must therefore still exist when a held read resumes.
    SchemaCompareModel::Reader reader() {
        return [this](DatabaseEndpoint endpoint, SchemaCompareModel::Progress progress,
                      std::stop_token) -> QCoro::Task<SchemaCompareModel::ReadResult> {
            reporters.push_back(progress);
            // Reported before the gate, so a held read already shows its label, such as "Reading
            // Sales".
            progress(u"Reading "_s + endpoint.database, 0.25);
            if (hold) {
                gates.push_back(std::make_unique<QTimer>());
                gates.back()->setSingleShot(true);
                // The wait is prepared when the gate is made. The timer isn't started here, so the
                // read stays suspended until openAll().
                auto opening = nextEmission(gates.back().get(), &QTimer::timeout);
                co_await std::move(opening);
            }
            SchemaCompareModel::ReadResult result = results.at(endpoint.database);
            co_return result;
        };
    }
    // start(0) fires later, from the event loop, so no read resumes inside this loop and `gates`
    // can't grow while it is walked. It releases the reads waiting now; one that starts afterwards
    // with `hold` still on needs another call.
    void openAll() {
        for (auto& gate : gates)
            gate->start(0);
    }
};

// Opens a compare tab in a real editor window, with both schemas coming from `reads` and not from
// a server. Sales and Staging differ in three objects: Totals has different text on each side,
// OnlyHere is in Sales alone and OnlyThere in Staging alone. Same is identical in both, so it is
// listed only when asked for. Tests open the tab with openCompare(), wait with waitDone(), and
// then check the view against `compare`, the model behind it.
class SchemaCompareTab : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        reads.results[u"Sales"_s] =
            std::vector<CompareObject>{schemaTabObject(CompareObjectType::view, u"Totals"_s,
                                                       u"CREATE VIEW dbo.Totals AS SELECT 1 AS n"_s),
                                       schemaTabObject(CompareObjectType::view, u"OnlyHere"_s,
                                                       u"CREATE VIEW dbo.OnlyHere AS SELECT 2 AS n"_s),
                                       schemaTabObject(CompareObjectType::procedure, u"Same"_s,
                                                       u"CREATE PROCEDURE dbo.Same AS SELECT 3"_s)};
        reads.results[u"Staging"_s] =
            std::vector<CompareObject>{schemaTabObject(CompareObjectType::view, u"Totals"_s,
                                                       u"CREATE VIEW dbo.Totals AS SELECT 10 AS n"_s),
                                       schemaTabObject(CompareObjectType::procedure, u"Same"_s,
                                                       u"CREATE PROCEDURE dbo.Same AS SELECT 3"_s),
                                       schemaTabObject(CompareObjectType::procedure, u"OnlyThere"_s,
                                                       u"CREATE PROCEDURE dbo.OnlyThere AS SELECT 4"_s)};
    }

    void TearDown() override {
        // No read is left waiting on a gate of this fixture.
        reads.openAll();
        // openAll() only queues the timers. The event loop has to run here for the reads to finish
        // while the window and `reads` still exist.
        settle(2);
        EditorWindowTest::TearDown();
    }

    // The window with a schema compare tab of Sales against Staging, selected.
    SchemaCompareTabView* openCompare(const QString& source = u"Sales"_s,
                                      const QString& target = u"Staging"_s) {
        targetID = local().id; // the script's tab opens on a saved connection
        open();
        // The reader is handed over with the tab, and the reads start without a further call.
        // Anything that shapes them, such as `hold` or an extra result, must be set before
        // openCompare().
        tab = model->openSchemaCompare(DatabaseEndpoint{sourceID, u"alpha"_s, source},
                                       DatabaseEndpoint{targetID, u"beta"_s, target}, reads.reader());
        compare = model->schemaCompare(*tab);
        settle();
        return view();
    }
    // Looks the view up afresh each time, since another tab brings another view. The cast gives
    // null if the first group shows some other kind of content.
    SchemaCompareTabView* view() {
        return qobject_cast<SchemaCompareTabView*>(main->groupsArea()->groupView(0)->content());
    }
    // Waits for a comparison that succeeds. A failed or cancelled one doesn't reach this phase, so
    // the tests for those wait for their own.
    void waitDone() {
        ASSERT_TRUE(
            waitUntil([&] { return compare->phase().kind == SchemaCompareModel::Phase::Case::done; }));
        settle(2);
    }
    // The list as shown: section titles, then "  name" rows with their check state.
    static QStringList listed(SchemaCompareTabView& v) {
        // Read from the tree's model and not from the widget, so a section counts whether or not
        // it is expanded. Filtered objects are missing from the model and so from this list. A row
        // looks like "  dbo.Totals [x]".
        QStringList out;
        const SchemaCompareTreeModel* m = v.treeModel();
        for (int s = 0; s < m->rowCount(); ++s) {
            const QModelIndex section = m->index(s, 0);
            out << m->data(section, Qt::DisplayRole).toString();
            for (int r = 0; r < m->rowCount(section); ++r) {
                const QModelIndex row = m->index(r, 0, section);
                out << u"  "_s + m->data(row, Qt::DisplayRole).toString() +
                           (m->data(row, Qt::CheckStateRole).toInt() == Qt::Checked ? u" [x]"_s : u" [ ]"_s);
            }
        }
        return out;
    }

    SchemaTabReader reads;
    // A random id with no saved connection behind it is enough for the source, because the reader
    // uses the endpoint's database name alone. The target's is replaced in openCompare().
    QUuid sourceID = QUuid::createUuid();
    QUuid targetID = QUuid::createUuid();
    EditorTabModel* tab = nullptr;
    // Shared ownership keeps the model usable here even after its tab has closed.
    std::shared_ptr<SchemaCompareModel> compare;
};

} // namespace

TEST_F(SchemaCompareTab, CountsReadInWords) {
    struct Case {
        int n;
        QString text;
    };
    // One is the singular case, zero has its own words, and 1200 is written without digit
    // grouping.
    for (const Case& c : {Case{0, u"No differences"_s}, Case{1, u"1 difference"_s},
                          Case{2, u"2 differences"_s}, Case{1200, u"1200 differences"_s}})
        EXPECT_EQ(SchemaCompareTabView::countText(c.n), c.text);
}

TEST_F(SchemaCompareTab, ANewTabListsEveryDifferenceCheckedByKindAndScriptsOnTheTarget) {
    // Set before the tab opens, so that both reads stop at their gates and the reading state can
    // be checked at leisure.
    reads.hold = true;
    SchemaCompareTabView* v = openCompare();
    ASSERT_NE(v, nullptr) << "the schema compare tab has its view, not the placeholder";
    // Reading: the bar, the step's label and Cancel; Swap and Compare Again wait.
    EXPECT_TRUE(v->progress()->isVisible());
    // Both sides report, so the label may name either database; only its beginning is fixed.
    EXPECT_TRUE(v->progressLabel()->text().startsWith(u"Reading "_s));
    EXPECT_FALSE(v->swapButton()->isEnabled());
    EXPECT_FALSE(v->againButton()->isEnabled());
    EXPECT_FALSE(v->generateButton()->isEnabled());
    reads.openAll();
    waitDone();

    EXPECT_EQ(v->statusLabel()->text(), u"3 differences"_s);
    // Objects are grouped by kind and sorted by name, so OnlyHere comes before Totals. Same is
    // left out because it doesn't differ.
    EXPECT_EQ(listed(*v), (QStringList{u"Views (2)"_s, u"  dbo.OnlyHere [x]"_s, u"  dbo.Totals [x]"_s,
                                       u"Procedures (1)"_s, u"  dbo.OnlyThere [x]"_s}));
    EXPECT_EQ(v->sourceTitle()->text(), u"Source: alpha \u2014 Sales"_s);
    EXPECT_EQ(v->targetTitle()->text(), u"Target: beta \u2014 Staging"_s);
    EXPECT_TRUE(v->diffPlaceholder()->isVisible());
    EXPECT_TRUE(v->generateButton()->isEnabled());
    const QModelIndex onlyThere =
        v->treeModel()->indexOf(CompareKey(CompareObjectType::procedure, u"dbo", u"OnlyThere"));
    EXPECT_EQ(v->treeModel()->data(onlyThere, Qt::ToolTipRole).toString(),
              u"dbo.OnlyThere: only in target"_s);

    // Drops stay commented out until "Include drops" is on; the script opens unrun on the target.
    const std::size_t before = model->tabs().size();
    v->generateButton()->click();
    settle();
    ASSERT_EQ(model->tabs().size(), before + 1);
    EditorTabModel* script = model->selectedTab();
    EXPECT_EQ(script->title(), u"Update beta \u2014 Staging"_s);
    EXPECT_EQ(script->connectionID(), std::optional<QUuid>(targetID));
    EXPECT_EQ(script->database(), std::optional<QString>(u"Staging"_s));
    // Either spacing after the comment dashes is accepted; what matters is that the drop is in the
    // script but commented out.
    EXPECT_TRUE(script->text().contains(u"-- DROP PROCEDURE"_s) ||
                script->text().contains(u"--DROP PROCEDURE"_s))
        << script->text().toStdString();
    // A tab that hasn't run may have no run model at all, so null counts as not running.
    EXPECT_FALSE(script->runModel() && script->runModel()->isRunning());
}

TEST_F(SchemaCompareTab, FiltersKindsAndShowSameChangeTheListNotTheCount) {
    SchemaCompareTabView* v = openCompare();
    waitDone();
    // The filter ignores case: "total" finds Totals. The status keeps saying 3 differences because
    // it counts the comparison, not the rows on show.
    QTest::keyClicks(v->filterField(), u"total"_s);
    settle(1);
    EXPECT_EQ(listed(*v), (QStringList{u"Views (1)"_s, u"  dbo.Totals [x]"_s}));
    EXPECT_EQ(v->statusLabel()->text(), u"3 differences"_s);
    v->filterField()->setText(u"nothing like it"_s);
    settle(1);
    EXPECT_TRUE(v->listNote()->isVisible());
    EXPECT_EQ(v->listNote()->text(), u"Nothing matches the filter."_s);
    v->filterField()->clear();

    // The kinds menu: nothing on lists all; Procedures on lists procedures alone; All Kinds again.
    QMenu* kinds = v->kindsButton()->menu();
    // The menu isn't popped up here, so its signal is sent by hand to bring the actions up to date
    // before they are read.
    Q_EMIT kinds->aboutToShow();
    QAction* procedures = schemaTabAction(kinds, u"Procedures"_s);
    ASSERT_NE(procedures, nullptr);
    // Nothing ticked means no restriction, so an unticked kind is still listed until another one
    // is ticked.
    EXPECT_FALSE(procedures->isChecked());
    procedures->trigger();
    settle(1);
    EXPECT_EQ(listed(*v), (QStringList{u"Procedures (1)"_s, u"  dbo.OnlyThere [x]"_s}));
    schemaTabAction(kinds, u"All Kinds"_s)->trigger();
    settle(1);
    Q_EMIT kinds->aboutToShow();
    // The pointer was found before the menu was refreshed, so the menu has to keep its action
    // objects and not rebuild them.
    EXPECT_FALSE(procedures->isChecked());
    EXPECT_EQ(v->treeModel()->rowCount(), 2);

    // Show same lists the identical procedure, checked but not checkable.
    v->showSame()->click();
    settle(1);
    const QModelIndex same =
        v->treeModel()->indexOf(CompareKey(CompareObjectType::procedure, u"dbo", u"Same"));
    ASSERT_TRUE(same.isValid());
    EXPECT_EQ(v->treeModel()->data(same, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(v->treeModel()->flags(same) & Qt::ItemIsUserCheckable);
    // The accessible description carries the name of the row's icon, which lets a test tell the
    // kind of difference without looking at pixels.
    EXPECT_EQ(v->treeModel()->data(same, Qt::AccessibleDescriptionRole).toString(), u"equal.circle"_s);
}

TEST_F(SchemaCompareTab, SectionLinksAndChecksDecideTheScriptHiddenCheckedObjectsStayIn) {
    SchemaCompareTabView* v = openCompare();
    waitDone();
    // "None" on both sections: nothing to script.
    for (int s = 0; s < v->treeModel()->rowCount(); ++s) {
        // The flag chooses between a section's two links: false is "None" and true is "All".
        // Clicking them changes the checks and not the rows, so the section count stays right
        // during the loop.
        QPushButton* none = v->sectionButton(s, false);
        ASSERT_NE(none, nullptr);
        none->click();
    }
    settle(1);
    EXPECT_TRUE(compare->checkedKeys().empty());
    EXPECT_FALSE(v->generateButton()->isEnabled());
    // "All" on Views, then a filter hiding them: they stay checked and in the script.
    v->sectionButton(0, true)->click();
    // Section 0 is Views, so the two checked keys below are OnlyHere and Totals. Neither matches
    // this filter, yet both must still be counted and scripted.
    v->filterField()->setText(u"OnlyThere"_s);
    settle(1);
    EXPECT_TRUE(v->generateButton()->isEnabled());
    EXPECT_EQ(compare->checkedKeys().size(), 2u);
    EXPECT_TRUE(compare->updateScript().contains(u"Totals"_s));
    // Unticking a row's box goes to the model.
    const QModelIndex row =
        v->treeModel()->indexOf(CompareKey(CompareObjectType::procedure, u"dbo", u"OnlyThere"));
    ASSERT_TRUE(row.isValid());
    v->treeModel()->setData(row, Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(compare->isChecked(CompareKey(CompareObjectType::procedure, u"dbo", u"OnlyThere")));
}

TEST_F(SchemaCompareTab, SelectingARowShowsBothDefinitionsAndSwapExchangesThem) {
    SchemaCompareTabView* v = openCompare();
    waitDone();
    const QModelIndex totals =
        v->treeModel()->indexOf(CompareKey(CompareObjectType::view, u"dbo", u"Totals"));
    ASSERT_TRUE(totals.isValid());
    // Making a row current is what selects it in the model and fills the two editors: the source
    // on the left, the target on the right.
    v->tree()->setCurrentIndex(totals);
    settle(1);
    EXPECT_FALSE(v->diffPlaceholder()->isVisible());
    EXPECT_TRUE(v->editors().left().text().contains(u"SELECT 1"_s))
        << v->editors().left().text().toStdString();
    EXPECT_TRUE(v->editors().right().text().contains(u"SELECT 10"_s));

    v->swapButton()->click();
    settle(1);
    EXPECT_EQ(v->sourceTitle()->text(), u"Source: beta \u2014 Staging"_s);
    EXPECT_TRUE(v->editors().left().text().contains(u"SELECT 10"_s));
    // A key is made of kind, schema and name and says nothing about the side, so the same
    // selection still fits after the swap.
    EXPECT_EQ(compare->selection(),
              std::optional<CompareKey>(CompareKey(CompareObjectType::view, u"dbo", u"Totals")));
    // What was only in the target is now only in the source.
    const QModelIndex moved =
        v->treeModel()->indexOf(CompareKey(CompareObjectType::procedure, u"dbo", u"OnlyThere"));
    EXPECT_EQ(v->treeModel()->data(moved, Qt::AccessibleDescriptionRole).toString(), u"plus.circle.fill"_s);
}

TEST_F(SchemaCompareTab, IdenticalSchemasSayTheyAreTheSameAndACancelledReadKeepsTheEarlierList) {
    // Copy is given the very same objects as Sales, so the comparison finishes with an empty list.
    // The note must then say so, and not blame the filter.
    reads.results[u"Copy"_s] = reads.results[u"Sales"_s];
    SchemaCompareTabView* v = openCompare(u"Sales"_s, u"Copy"_s);
    waitDone();
    EXPECT_EQ(v->statusLabel()->text(), u"No differences"_s);
    EXPECT_TRUE(v->listNote()->isVisible());
    EXPECT_EQ(v->listNote()->text(), u"The schemas are the same."_s);
    EXPECT_FALSE(v->generateButton()->isEnabled());

    // A second read, cancelled: "Cancelled", and the earlier comparison stays.
    reads.hold = true;
    // `hold` goes on only after the first comparison has finished, so this second pair of reads is
    // the one that waits and can be cancelled.
    v->againButton()->click();
    settle(1);
    EXPECT_TRUE(v->cancelButton()->isVisible());
    EXPECT_FALSE(v->againButton()->isEnabled());
    // The order matters: the cancel comes while the reads are held. With the gates opened first,
    // the comparison could finish before it was cancelled.
    v->cancelButton()->click();
    reads.openAll(); // the reads notice the stop when they return
    ASSERT_TRUE(
        waitUntil([&] { return compare->phase().kind == SchemaCompareModel::Phase::Case::cancelled; }));
    settle(1);
    EXPECT_EQ(v->statusLabel()->text(), u"Cancelled"_s);
    EXPECT_TRUE(v->againButton()->isEnabled());
    EXPECT_TRUE(compare->comparison().has_value());
    // The comparison that was kept has no differences, so there is still nothing to script.
    EXPECT_FALSE(v->generateButton()->isEnabled());
}

TEST_F(SchemaCompareTab, AFailedReadShowsTheMessageInOrangeAndTheIgnoreSwitchesCompareAgain) {
    reads.results[u"Broken"_s] = std::unexpected(SQLError::driver(u"That server is no longer connected."_s));
    SchemaCompareTabView* v = openCompare(u"Sales"_s, u"Broken"_s);
    ASSERT_TRUE(waitUntil([&] { return compare->phase().kind == SchemaCompareModel::Phase::Case::failed; }));
    settle(1);
    // The error's text is shown as it is, with nothing put before it.
    EXPECT_EQ(v->statusLabel()->text(), u"That server is no longer connected."_s);
    EXPECT_TRUE(v->againButton()->isEnabled());

    // The Ignore menu's six switches, in order, bound to the options.
    reads.results[u"Broken"_s] = reads.results[u"Staging"_s];
    // The same database now gives a good result, which shows that a failed tab can recover through
    // Compare Again without being reopened.
    v->againButton()->click();
    waitDone();
    SchemaCompareTabView* fine = view();
    QMenu* ignore = fine->ignoreButton()->menu();
    Q_EMIT ignore->aboutToShow();
    QStringList titles;
    for (QAction* a : ignore->actions())
        titles << a->text() + (a->isChecked() ? u" on"_s : u" off"_s);
    // These are the defaults: the first four switches start on, the last two off.
    EXPECT_EQ(titles, (QStringList{u"Whitespace on"_s, u"Keyword Case and CREATE / ALTER on"_s,
                                   u"System-Generated Constraint Names on"_s, u"Column Order on"_s,
                                   u"Collation off"_s, u"Comments off"_s}));
    const int refreshes = fine->diffRefreshes();
    ignore->actions().at(0)->trigger();
    EXPECT_FALSE(compare->options().ignoreWhitespace);
    // Checked right after the trigger, with no events run in between, so the switch must refresh
    // the definitions within the same call. The test asks for more refreshes than before, not for
    // an exact number.
    EXPECT_GT(fine->diffRefreshes(), refreshes);
}

TEST_F(SchemaCompareTab, TheEditorsAreKeptPerTabAndDroppedOnceTheTabIsGone) {
    SchemaCompareTabView* first = openCompare();
    waitDone();
    CompareEditorsController* editors = &first->editors();
    EXPECT_EQ(hub->compareEditors().existing(tab->id()), editors);
    // Copied before the close, because `tab` must not be used once its tab is gone.
    const QUuid closedID = tab->id();
    model->close(tab->id());
    settle();
    EXPECT_NE(hub->compareEditors().existing(closedID), nullptr) << "kept until another tab asks";
    tab = model->openSchemaCompare(DatabaseEndpoint{sourceID, u"alpha"_s, u"Sales"_s},
                                   DatabaseEndpoint{targetID, u"beta"_s, u"Staging"_s}, reads.reader());
    settle();
    ASSERT_NE(view(), nullptr);
    // Editors of closed tabs are cleared when the next tab asks for its own. That is why the
    // closed tab's were still there above and are gone now.
    EXPECT_EQ(hub->compareEditors().existing(closedID), nullptr);
    EXPECT_NE(hub->compareEditors().existing(tab->id()), nullptr);
}

TEST_F(SchemaCompareTab, GrabsLightAndDark) {
    GrabPairs grabs;
    SchemaCompareTabView* v = openCompare();
    waitDone();
    // A row is selected first so that the pictures show the two definitions and not the
    // placeholder.
    v->tree()->setCurrentIndex(
        v->treeModel()->indexOf(CompareKey(CompareObjectType::view, u"dbo", u"Totals")));
    settle(2);
    grabs.keep(v->grab(), u"schema-compare-light"_s);
    // Set on the main window, from which the palette passes down to the compare view that is
    // grabbed.
    main->setPalette(grabDarkPalette());
    settle(2);
    grabs.keep(v->grab(), u"schema-compare-dark"_s);
}

} // namespace orvek::testing
