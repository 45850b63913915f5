// The dependency sheet end to end: its walk reads the catalog over Object Explorer's session of the
// test server through the real FreeTDS client, a depth change walks again, and opening an object
// reads its CREATE script from the shop catalog into a new query tab.
#include "AppLogic/Explorer/ExplorerServer.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/UserDefaults.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "StudioUI/DataTools/DependencyActions.h"
#include "StudioUI/DataTools/DependencyGraphCanvas.h"
#include "StudioUI/DataTools/DependencyRow.h"
#include "TextKit/TimeSource.h"
#include "support/TdsCatalog.h"

#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

// Plays a short dependency chain in the database Shop, from the view OrderTotals to Orders to
// Customers, out of scripted server replies, and drives the dependency sheet and its actions over
// it. SetUp registers a reply for each object of the chain, the lookup of OrderTotals and the
// catalog, then creates the editor and the explorer that the actions work on. The tests run
// DependencyActions calls and read the outcome from the sheet, the editor's tabs, the recorded
// alerts and a beep counter. A reply is matched by the text of its batch, so the rules are built
// with the SQL functions of the program itself.
TdsColumn nvarchar(const QString& name) {
    return {name, TdsType::NVarChar, 256};
}

// A visit's rows as the dependencies batch gives them: the object itself, then what it refers to.
TdsResultSet visitRows(const QString& type, const std::vector<std::pair<QString, QString>>& tables) {
    // Cells are matched to columns by position, so a row must fill the eleven columns in this
    // order. For OrderTotals, given Orders with the column Total, three rows come out: the object
    // itself, Orders with Total and no flags, and Orders with its flags and no column. An empty
    // column name leaves out the middle row.
    TdsResultSet set;
    set.columns = {nvarchar(u"role"_s), nvarchar(u"srv"_s),        nvarchar(u"db"_s),
                   nvarchar(u"s"_s),    nvarchar(u"n"_s),          nvarchar(u"col"_s),
                   nvarchar(u"how"_s),  {u"sel"_s, TdsType::Int},  {u"upd"_s, TdsType::Int},
                   nvarchar(u"t"_s),    {u"found"_s, TdsType::Int}};
    const QVariant null;
    set.rows.push_back(
        {u"self"_s, null, u"Shop"_s, u"dbo"_s, null, null, null, null, null, type, qlonglong(1)});
    // A column the object uses comes on a row of its own, beside the row of the object's flags.
    for (const auto& [name, column] : tables) {
        if (!column.isEmpty())
            set.rows.push_back(
                {u"rel"_s, null, u"Shop"_s, u"dbo"_s, name, column, null, null, null, u"U"_s, qlonglong(1)});
        // sel is 1 and upd is 0 here, which the sheet words as "selects from".
        set.rows.push_back({u"rel"_s, null, u"Shop"_s, u"dbo"_s, name, null, null, qlonglong(1), qlonglong(0),
                            u"U"_s, qlonglong(1)});
    }
    return set;
}

// Answers the batch whose text is given with the actions given.
TdsRule exactly(const QString& text, std::vector<TdsAction> actions) {
    TdsRule rule;
    rule.pattern = text;
    rule.actions = std::move(actions);
    // A change of depth walks the chain again and sends the same batches, so a rule must not be
    // used up by its first match.
    rule.remainingUses = -1;
    return rule;
}

class DependencySheetServerTest : public ExplorerServerTest {
protected:
    void SetUp() override {
        // The base class comes first, as the server and the saved connection used below belong to
        // it.
        ExplorerServerTest::SetUp();
        addProbe(*server);
        // Builds the batch for one object of dbo, including the wrapping that runs it in Shop; the
        // rule has to carry the wrapped text.
        const auto dependencies = [](const QString& name) {
            return ToolSQL::inDatabase(u"Shop"_s,
                                       DependencyQueries::dependencies({u"Shop"_s, u"dbo"_s, name}));
        };
        // These replies form the chain, and the empty one for Customers ends it. The object types
        // are V for the view and U for the tables.
        server->addRule(
            exactly(dependencies(u"OrderTotals"_s), {visitRows(u"V"_s, {{u"Orders"_s, u"Total"_s}})}));
        server->addRule(exactly(dependencies(u"Orders"_s), {visitRows(u"U"_s, {{u"Customers"_s, {}}})}));
        server->addRule(exactly(dependencies(u"Customers"_s), {visitRows(u"U"_s, {})}));
        // What the lookup gives for OrderTotals: one row saying that it exists and is a view. The
        // cells follow the columns by position here too.
        TdsResultSet facts;
        facts.columns = {nvarchar(u"s"_s),          nvarchar(u"n"_s),        nvarchar(u"t"_s),
                         nvarchar(u"base"_s),       nvarchar(u"ps"_s),       nvarchar(u"pn"_s),
                         nvarchar(u"created"_s),    nvarchar(u"modified"_s), {u"rows"_s, TdsType::BigInt},
                         nvarchar(u"description"_s)};
        const QVariant null;
        facts.rows = {{u"dbo"_s, u"OrderTotals"_s, u"V"_s, null, null, null, u"2026-11-07 14:30:00"_s,
                       u"2026-11-08 09:00:00"_s, null, null}};
        server->addRule(exactly(
            ToolSQL::inDatabase(u"Shop"_s, DependencyQueries::lookup(u"dbo"_s, u"OrderTotals"_s)), {facts}));
        // Answers the catalog reads, among them the one for the CREATE script of OrderTotals.
        server->addRule(TdsCatalog::sample().rule());
        // Saved under its id, so that an action given just that id can find the connection and
        // connect the explorer itself.
        ASSERT_TRUE(env.connectionStore->save({saved}).has_value());

        defaults = std::make_shared<UserDefaults>(dir.path() + u"/defaults.json"_s, TimeSource::live());
        EditorWindowServices s{.env = env};
        s.defaults = defaults;
        s.actualPlan = &actualPlan;
        s.statistics = &statistics;
        editor = std::make_unique<EditorWindowModel>(std::move(s));
        explorer = makeModel();
        explorer->setChangeInterval(0);
        window.resize(1000, 700);
        window.show();
    }
    // The sheet may be gone by now, since opening a definition closes it; the QPointer is then
    // null and delete does nothing. If a test stopped early, this removes the sheet before the
    // window and the models it was given.
    void TearDown() override { delete sheet.data(); }

    // The sheet and the actions get plain pointers to the fixture's models, which therefore have
    // to outlive the sheet. Beeps are counted, so a test can tell a failure that merely beeps from
    // one that shows an alert.
    DependencyActions::Context context() {
        DependencyActions::Context c;
        c.explorer = explorer.get();
        c.editor = editor.get();
        c.defaults = defaults.get();
        c.beep = [this] { ++beeps; };
        return c;
    }
    // Tests the pointer first, as the sheet can delete itself. A graph left from an earlier walk
    // doesn't end the wait: loading has to be over as well.
    bool walked() {
        return waitUntil([&] { return sheet && sheet->model().graph() && !sheet->model().isLoading(); });
    }

    std::shared_ptr<UserDefaults> defaults;
    // Declared before the editor, which is given pointers to both toggles: members are destroyed
    // in reverse order, so the toggles outlive it.
    PersistedToggle actualPlan{u"editorIncludeActualPlan"_s, nullptr, false};
    PersistedToggle statistics{u"editorStatisticsIOTime"_s, nullptr, false};
    std::unique_ptr<EditorWindowModel> editor;
    std::unique_ptr<ObjectExplorerModel> explorer;
    QWidget window;
    QPointer<DependencyView> sheet;
    int beeps = 0;
};

TEST_F(DependencySheetServerTest, WalksChangesDepthAndOpensADefinition) {
    QCoro::waitFor(explorer->connect(saved));
    ASSERT_TRUE(explorer->hasSession(saved.id));
    const std::size_t tabs = editor->tabs().size();
    sheet = DependencyActions::show(context(), {u"Shop"_s, u"dbo"_s, u"OrderTotals"_s},
                                    DependencyDirection::dependencies, saved.id, &window);
    ASSERT_TRUE(walked());
    ASSERT_EQ(sheet->content(), DependencyView::Content::tree) << sheet->messageText().toStdString();
    EXPECT_EQ(sheet->model().graph()->nodes.size(), 3u); // the view, Orders, Customers
    QTreeWidgetItem* orders = nullptr;
    // The iterator goes through nested items too, which is needed because Orders sits below the
    // view.
    for (QTreeWidgetItemIterator it(sheet->tree()); *it; ++it)
        if ((*it)->text(0) == u"dbo.Orders") orders = *it;
    ASSERT_TRUE(orders);
    // The two rows that the server sent for Orders end up in one item: the flags give the middle
    // text and the column row gives "Total". Its single child is Customers.
    EXPECT_EQ(DependencyRow::texts(orders), (QStringList{u"dbo.Orders"_s, u"selects from"_s, u"Total"_s}));
    EXPECT_EQ(orders->childCount(), 1);

    // At depth 1 the walk stops after Orders, so of the three nodes Customers drops out, and
    // Orders is marked as truncated because it has more below it.
    sheet->depthBox()->setValue(1);
    ASSERT_TRUE(walked());
    EXPECT_EQ(sheet->model().graph()->nodes.size(), 2u);
    EXPECT_TRUE(sheet->model().graph()->nodes[1].truncated);

    for (QToolButton* b : sheet->findChildren<QToolButton*>())
        if (b->text() == u"Graph") b->click();
    ASSERT_EQ(sheet->content(), DependencyView::Content::graph);
    DependencyGraphCanvas* canvas = sheet->canvas();
    // Press, release, double click, release: as the window system delivers a double click.
    const QPoint root = (canvas->positions().front() + QPointF(40, 12)).toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, root);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, root);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, root);
    // The pointer is tested first because closing may already have deleted the sheet.
    EXPECT_FALSE(sheet && sheet->isVisible()); // closed first, then the script is read
    // A beep ends the wait as well, so a failed open shows up at the next check instead of running
    // into the timeout.
    ASSERT_TRUE(waitUntil([&] { return editor->tabs().size() > tabs || beeps > 0; }));
    EXPECT_EQ(beeps, 0);
    EditorTabModel* tab = editor->tabs().back();
    EXPECT_EQ(tab->title(), u"dbo.OrderTotals (definition)"_s);
    EXPECT_TRUE(tab->text().contains(u"VIEW dbo.OrderTotals AS\nSELECT CustomerId, SUM(Total)"_s))
        << tab->text().toStdString();
    EXPECT_EQ(tab->database(), u"Shop"_s);
    EXPECT_EQ(tab->connectionID(), saved.id);
}

TEST_F(DependencySheetServerTest, OpeningConnectsTheExplorerFirstAndNamesAMissingObject) {
    ASSERT_FALSE(explorer->hasSession(saved.id));
    DependencyActions::Context c = context();
    QCoro::waitFor(DependencyActions::openDefinition(c, {u"Shop"_s, u"dbo"_s, u"OrderTotals"_s}, saved.id));
    EXPECT_TRUE(explorer->hasSession(saved.id)); // the saved connection, connected for the read
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(editor->tabs().back()->title(), u"dbo.OrderTotals (definition)"_s);

    // A dropped object (a stale search hit, a dependency's name): an alert names it, never a bare beep.
    const std::size_t tabs = editor->tabs().size();
    // Empties the record, so that the one alert expected below can only come from this call.
    Modal::clearShown();
    QCoro::waitFor(DependencyActions::openDefinition(c, {u"Shop"_s, u"dbo"_s, u"Nowhere"_s}, saved.id));
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(editor->tabs().size(), tabs);
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto* opened = std::get_if<ModalAlert>(&Modal::shown()[0]);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->text, u"Couldn't open \u201Cdbo.Nowhere\u201D"_s);
    EXPECT_EQ(opened->informativeText,
              u"There is no dbo.Nowhere in the database Shop now: it may have been dropped or renamed."_s);

    // Revealing it says so too.
    Modal::clearShown();
    QCoro::waitFor(DependencyActions::reveal(c, {u"Shop"_s, u"dbo"_s, u"Nowhere"_s}, u"U"_s, saved.id));
    EXPECT_EQ(beeps, 0);
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto* shown = std::get_if<ModalAlert>(&Modal::shown()[0]);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text, u"Couldn't show \u201Cdbo.Nowhere\u201D in Object Explorer"_s);
    EXPECT_EQ(shown->informativeText, opened->informativeText);
    Modal::clearShown();
}

TEST_F(DependencySheetServerTest, AnObjectOfAKindWithoutAScriptIsNamedForWhatItIs) {
    // Two kinds that have a name of their own and one unknown code, ZZ, for which the message has
    // to fall back on the code itself.
    const struct {
        const char16_t* name;
        const char16_t* type;
        const char16_t* why;
    } cases[] = {
        {u"xp_stamp", u"X",
         u"dbo.xp_stamp is an extended stored procedure: there is no CREATE script of it to open."},
        {u"Inbox", u"SQ", u"dbo.Inbox is a Service Broker queue: there is no CREATE script of it to open."},
        {u"Odd", u"ZZ", u"dbo.Odd is an object of type ZZ: there is no CREATE script of it to open."},
    };
    // The rules are added before an object is opened. Their lookup rows differ in name and type
    // alone, so the type is what decides the wording.
    for (const auto& c : cases) {
        TdsResultSet facts;
        facts.columns = {nvarchar(u"s"_s),          nvarchar(u"n"_s),        nvarchar(u"t"_s),
                         nvarchar(u"base"_s),       nvarchar(u"ps"_s),       nvarchar(u"pn"_s),
                         nvarchar(u"created"_s),    nvarchar(u"modified"_s), {u"rows"_s, TdsType::BigInt},
                         nvarchar(u"description"_s)};
        const QVariant null;
        facts.rows = {{u"dbo"_s, QString::fromUtf16(c.name), QString::fromUtf16(c.type), null, null, null,
                       u"2026-11-07 14:30:00"_s, u"2026-11-08 09:00:00"_s, null, null}};
        server->addRule(exactly(
            ToolSQL::inDatabase(u"Shop"_s, DependencyQueries::lookup(u"dbo"_s, QString::fromUtf16(c.name))),
            {facts}));
    }
    // Connected once before the loop, so that an alert recorded inside it comes from opening the
    // object and not from connecting.
    QCoro::waitFor(explorer->connect(saved));
    ASSERT_TRUE(explorer->hasSession(saved.id));
    const std::size_t tabs = editor->tabs().size();
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        Modal::clearShown();
        QCoro::waitFor(DependencyActions::openDefinition(context(), {u"Shop"_s, u"dbo"_s, name}, saved.id));
        // The count was taken before the loop, so a tab opened by an earlier case would show up
        // here too.
        EXPECT_EQ(editor->tabs().size(), tabs) << name.toStdString();
        ASSERT_EQ(Modal::shown().size(), 1u) << name.toStdString();
        const auto* told = std::get_if<ModalAlert>(&Modal::shown()[0]);
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->text, u"Couldn't open \u201Cdbo."_s + name + u"\u201D"_s);
        EXPECT_EQ(told->informativeText, QString::fromUtf16(c.why));
    }
    // Checked after the loop, so it covers the three cases together: an alert must replace the
    // beep, not join it.
    EXPECT_EQ(beeps, 0);
    Modal::clearShown();
}

} // namespace
} // namespace orvek::testing
