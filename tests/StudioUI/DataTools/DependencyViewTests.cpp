// The dependency sheet driven as a user drives it: the tree and the graph over one walk, the
// footer, the depth stepper, the mode kept in the user defaults, opening and revealing objects,
// and the messages in place of the content. The walks read from memory here; the end-to-end test
// over the test server is in DependencySheetServerTests.cpp.
#include "../GrabPalette.h"
#include "AppLogic/Async/SignalWait.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/DataTools/DependencyGraphCanvas.h"
#include "StudioUI/DataTools/DependencyRow.h"
#include "StudioUI/DataTools/DependencyView.h"
#include "TextKit/TimeSource.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// A double click as the window system delivers it: press, release, double click, release.
void doubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// The schema is fixed at dbo and the database defaults to Shop, so a footer shows
// [Shop].[dbo].[Orders] for shop(u"Orders"_s). Pass a database to get an object outside the root's
// own.
DBObjectName shop(const QString& name, const QString& database = u"Shop"_s) {
    return {database, u"dbo"_s, name};
}

// A missing object is written with no type and with a reason in unresolved. The database comes
// last because just one relation, OldOrders in Archive, needs another one.
DependencyRelation rel(const QString& name, std::optional<QString> type, const QString& how,
                       QStringList columns = {}, std::optional<QString> unresolved = {},
                       const QString& database = u"Shop"_s) {
    return {shop(name, database), std::move(type), how, std::move(columns), std::move(unresolved)};
}

// Visits answered from memory; with a gate, each visit waits until the gate's name changes.
class MemoryReader : public DependencyReading {
public:
    // The direction and the flag are ignored, so an object answers the same for dependencies and
    // for usages. The object is taken by value, which keeps it alive in the coroutine while the
    // visit waits at the gate.
    QCoro::Task<DependencyVisitResult> visit(DBObjectName object, DependencyDirection, bool) override {
        // Counted before the wait, so a visit held at the gate is already included.
        ++visits;
        // Each visit waits for the next change after it arrives, so one rename frees the visits
        // waiting at that moment and not those that start later. Setting the name the gate already
        // has emits nothing.
        if (gate) co_await nextEmission(gate, &QObject::objectNameChanged);
        // An object without an answer gets a default visit. As the root of a walk it leads to the
        // "doesn't exist" message, which the Nowhere case relies on.
        const auto found = answers.find(object.key());
        // A copy by name: g++ 12 moves from the map's entry when it is returned directly.
        DependencyVisit visit = found == answers.end() ? DependencyVisit{} : found->second;
        co_return visit;
    }
    // Keyed by DBObjectName::key(), so fill it with the same call that visit() looks up with.
    std::map<QString, DependencyVisit> answers;
    // Null answers at once. The object isn't owned and must outlive the visits that wait on it.
    QObject* gate = nullptr;
    // Runs on across walks, so a rise after a depth change shows that the reader was asked again.
    int visits = 0;
};

// dbo.OrderReport reads Orders (two columns), the view OrderTotals (which reads Orders again), a
// table of another database, a trigger, and a table that is gone; Orders references Customers.
void addShop(MemoryReader& reader) {
    reader.answers[shop(u"OrderReport"_s).key()] = {
        true,
        u"P"_s,
        {rel(u"Orders"_s, u"U"_s, u"selects from"_s, {u"Id"_s, u"Total"_s}),
         rel(u"OrderTotals"_s, u"V"_s, u"selects from"_s),
         rel(u"OldOrders"_s, u"U"_s, u"selects from"_s, {}, {}, u"Archive"_s),
         rel(u"trg_Audit"_s, u"TR"_s, u"fires"_s),
         rel(u"Gone"_s, std::nullopt, u"selects from"_s, {}, u"doesn't exist"_s)}};
    // No columns are given here, yet the tree's row for Orders under OrderTotals shows "Id, Total"
    // from the relation above. The columns in a row are therefore not those of this one relation.
    reader.answers[shop(u"OrderTotals"_s).key()] = {
        true, u"V"_s, {rel(u"Orders"_s, u"U"_s, u"selects from"_s)}};
    // Customers is reached through Orders, two steps from OrderReport. A walk of depth 1 leaves it
    // out, and the depth tests depend on that distance.
    reader.answers[shop(u"Orders"_s).key()] = {true, u"U"_s, {rel(u"Customers"_s, u"U"_s, u"references"_s)}};
    reader.answers[shop(u"Customers"_s).key()] = {true, u"U"_s, {}};
    reader.answers[shop(u"OldOrders"_s, u"Archive"_s).key()] = {true, u"U"_s, {}};
    reader.answers[shop(u"trg_Audit"_s).key()] = {true, u"TR"_s, {}};
}

class DependencyViewTest : public ::testing::Test {
protected:
    // Each test starts with a defaults file in a fresh temporary folder, so a mode kept by one
    // test can't reach another. The clipboard gets a known text, so that a later value must come
    // from the copy action.
    void SetUp() override {
        defaults = std::make_unique<UserDefaults>(dir.path() + u"/defaults.json"_s, TimeSource::live());
        window.resize(1000, 700);
        window.show();
        QApplication::clipboard()->setText(u"before"_s);
    }
    // The sheet goes before the fixture's members, since its context points at defaults and its
    // callbacks capture the fixture. A sheet that has already deleted itself leaves the pointer
    // null, and deleting null does nothing.
    void TearDown() override { delete view.data(); }

    // Opens a sheet over the shop answers and turns the event loop once. Without the gate that is
    // enough for the walk to end, so tests read the tree straight away; with it the sheet is still
    // loading on return.
    DependencyView* present(const DBObjectName& root,
                            DependencyDirection direction = DependencyDirection::dependencies,
                            bool gated = false) {
        auto memory = std::make_unique<MemoryReader>();
        addShop(*memory);
        if (gated) memory->gate = &gate;
        // Taken before the reader is moved into the model. The pointer is valid as long as that
        // model lives, so don't read it after the sheet is gone.
        reader = memory.get();
        DependencyViewContext context;
        context.defaults = defaults.get();
        // The callbacks record their calls in the fixture instead of opening anything, so a test
        // compares plain lists such as "[Shop].[dbo].[Orders]".
        context.openDefinition = [this](const DBObjectName& o, const QUuid&) { opened << o.qualifiedName(); };
        context.reveal = [this](const DBObjectName& o, const std::optional<QString>& type, const QUuid&) {
            // The type is appended after a space, with "-" for none: revealing Orders records
            // "[Shop].[dbo].[Orders] U".
            revealed << o.qualifiedName() + u' ' + type.value_or(u"-"_s);
        };
        context.beep = [this] { ++beeps; };
        view = DependencyView::present(new DependencyModel(root, direction, std::move(memory)), serverID,
                                       context, &window);
        QCoreApplication::processEvents();
        return view;
    }
    // Returns the first match from the top that carries an item ID, or null. Orders appears twice
    // in the shop's tree, and this finds the one under Tables, not the repeat under OrderTotals.
    QTreeWidgetItem* rowNamed(const QString& name) const {
        for (QTreeWidgetItemIterator it(view->tree()); *it; ++it)
            if ((*it)->text(0) == name && (*it)->data(0, DependencyRow::itemIDRole).isValid()) return *it;
        return nullptr;
    }
    // Turns the tree into text, one line a row from top to bottom. Group headings are included, so
    // their order is checked along with the rows.
    QStringList treeLines() const {
        QStringList out;
        for (QTreeWidgetItemIterator it(view->tree()); *it; ++it) {
            QString indent;
            // Two spaces for each ancestor: a heading has none, Orders under Tables has two and
            // Customers under Orders has four.
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                indent += u"  "_s;
            out << indent + DependencyRow::texts(*it).join(u" | "_s);
        }
        return out;
    }
    // The assertion leaves this helper, not the calling test, so a missing row is reported and the
    // test goes on with the old selection.
    void clickRow(const QString& name) {
        QTreeWidgetItem* row = rowNamed(name);
        ASSERT_TRUE(row) << name.toStdString();
        // visualItemRect() is in the viewport's coordinates, which is why the click goes to the
        // viewport and not to the tree widget.
        const QRect r = view->tree()->visualItemRect(row);
        QTest::mouseClick(view->tree()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Does nothing unless ORVEK_GRAB_DIR is set. The default palette is put back after the dark
    // picture, so the checks that follow don't run in dark colours.
    static void grab(QWidget* widget, const QString& name) {
        const QString dir = QString::fromUtf8(qgetenv("ORVEK_GRAB_DIR"));
        if (dir.isEmpty()) return;
        widget->grab().save(dir + u'/' + name + u"-light.png"_s);
        widget->setPalette(testing::grabDarkPalette());
        QCoreApplication::processEvents();
        widget->grab().save(dir + u'/' + name + u"-dark.png"_s);
        widget->setPalette(QPalette());
        QCoreApplication::processEvents();
    }

    // Declared first and so destroyed last, after the defaults whose file lies in it.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    QWidget window;
    // Renaming this object is what lets the waiting visits of a gated reader go on.
    QObject gate;
    // Becomes null by itself when the sheet is deleted, which lets a test check that closing it
    // really frees it.
    QPointer<DependencyView> view;
    MemoryReader* reader = nullptr;
    const QUuid serverID = QUuid::createUuid();
    QStringList opened, revealed;
    int beeps = 0;
};

TEST_F(DependencyViewTest, TreeGroupsRowsAndTheFooter) {
    present(shop(u"OrderReport"_s));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    EXPECT_EQ(view->content(), DependencyView::Content::tree);
    // No depth has been set, so this is the starting value. The stepper test counts down from it
    // to 4.
    EXPECT_EQ(view->depthBox()->value(), 5);
    EXPECT_FALSE(view->isHeaderBusy());
    // The headings sort the relations by type, with the missing object in a group of its own.
    // Names in the root's database are short, as dbo.Orders, while a name from another database is
    // written in full with brackets.
    EXPECT_EQ(treeLines(), (QStringList{
                               u"Tables"_s,
                               u"  dbo.Orders | selects from | Id, Total"_s,
                               u"    dbo.Customers | references"_s,
                               u"  [Archive].[dbo].[OldOrders] | selects from"_s,
                               u"Views"_s,
                               u"  dbo.OrderTotals | selects from"_s,
                               u"    dbo.Orders | selects from | Id, Total"_s, // placed already: no children
                               u"Triggers"_s,
                               u"  dbo.trg_Audit | fires"_s,
                               u"Unresolved"_s,
                               u"  dbo.Gone | selects from | unresolved: doesn't exist"_s,
                           }))
        << treeLines().join(u'\n').toStdString();
    // The tooltip has the bare reason, without the "unresolved: " that stands before it in the
    // row.
    EXPECT_EQ(rowNamed(u"dbo.Gone"_s)->toolTip(0), u"doesn't exist"_s);
    // Nothing is selected yet, so the footer has no name and the script button is hidden, not just
    // disabled.
    EXPECT_EQ(view->footerName(), u""_s);
    EXPECT_TRUE(view->scriptButton()->isHidden());

    // Scripting needs an object that exists. Revealing also needs a kind that the explorer lists,
    // so the trigger can be scripted but not revealed, and Gone allows neither. An object of
    // another database allows both.
    const struct {
        QString row;
        QString footer;
        bool script, reveal;
    } rows[] = {
        {u"dbo.Orders"_s, u"[Shop].[dbo].[Orders]"_s, true, true},
        {u"dbo.trg_Audit"_s, u"[Shop].[dbo].[trg_Audit]"_s, true, false}, // the explorer lists no triggers
        {u"dbo.Gone"_s, u"[Shop].[dbo].[Gone]"_s, false, false},
        {u"[Archive].[dbo].[OldOrders]"_s, u"[Archive].[dbo].[OldOrders]"_s, true, true},
    };
    for (const auto& r : rows) {
        clickRow(r.row);
        EXPECT_EQ(view->footerName(), r.footer);
        EXPECT_EQ(view->scriptButton()->isEnabled(), r.script) << r.row.toStdString();
        EXPECT_EQ(view->revealButton()->isEnabled(), r.reveal) << r.row.toStdString();
    }
    grab(view, u"dependency-tree"_s);
}

TEST_F(DependencyViewTest, RowMenuOpenRevealCopyAndBeeps) {
    present(shop(u"OrderReport"_s));
    // rowMenu() takes the item ID kept in the row's data, not the row itself, so the menu can be
    // built without a click.
    const QString trigger = rowNamed(u"dbo.trg_Audit"_s)->data(0, DependencyRow::itemIDRole).toString();
    // The menu has no parent here, so the test owns it and the unique_ptr must delete it.
    std::unique_ptr<QMenu> menu(view->rowMenu(trigger, nullptr));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), u"Script as CREATE"_s);
    EXPECT_FALSE(menu->actions()[1]->isEnabled()); // "Reveal in Explorer"
    // Actions are picked by position: script, reveal, copy. The clipboard held "before" until this
    // one ran.
    menu->actions()[2]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"[Shop].[dbo].[trg_Audit]"_s);

    // Unresolved: a beep, and the sheet stays.
    QTreeWidgetItem* gone = rowNamed(u"dbo.Gone"_s);
    doubleClick(view->tree()->viewport(), view->tree()->visualItemRect(gone).center());
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(opened.isEmpty());

    clickRow(u"dbo.Orders"_s);
    // The reveal button acts on the selection, so the click on the row has to come first.
    view->revealButton()->click();
    EXPECT_EQ(revealed, QStringList{u"[Shop].[dbo].[Orders] U"_s});
    EXPECT_FALSE(view->isVisible()); // closed before the reveal runs
}

TEST_F(DependencyViewTest, DoubleClickOpensAndClosesTheSheet) {
    present(shop(u"OrderReport"_s));
    QTreeWidgetItem* totals = rowNamed(u"dbo.OrderTotals"_s);
    doubleClick(view->tree()->viewport(), view->tree()->visualItemRect(totals).center());
    EXPECT_EQ(opened, QStringList{u"[Shop].[dbo].[OrderTotals]"_s});
    EXPECT_EQ(beeps, 0);
    // The sheet is deleted later, not inside its own double click. Such deletions wait for control
    // to return to the event loop, which doesn't happen within the test, so they are delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view); // the sheet and its model are gone
}

TEST_F(DependencyViewTest, DepthStepsReloadKeepingTheContentAndSelection) {
    present(shop(u"OrderReport"_s), DependencyDirection::dependencies, true);
    EXPECT_EQ(view->content(), DependencyView::Content::progress); // the first walk runs
    gate.setObjectName(u"go"_s);
    // A walk needs several rounds, because visits started after one rename wait for the next. The
    // limit of ten keeps a walk that never ends from hanging the test, and the assertion below
    // then fails.
    for (int i = 0; i < 10 && view->model().isLoading(); ++i) {
        // The counter gives a new name each round. A repeated name would emit no signal and free
        // no visit.
        gate.setObjectName(QString::number(i));
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(view->content(), DependencyView::Content::tree);
    const int nodes = int(view->model().graph()->nodes.size());
    clickRow(u"dbo.Customers"_s);
    const std::optional<int> customers = view->selected();
    ASSERT_TRUE(customers);

    QSpinBox* depth = view->depthBox();
    // The key is sent to the stepper itself, so one Down takes the depth from 5 to 4 by the way a
    // user would.
    depth->setFocus();
    QTest::keyClick(depth, Qt::Key_Down);
    EXPECT_EQ(view->model().depth(), 4);
    // The visits of the second walk are held at the gate, so this state can be observed before the
    // walk ends.
    EXPECT_TRUE(view->isHeaderBusy());
    EXPECT_EQ(view->content(), DependencyView::Content::tree); // the old tree stays meanwhile
    gate.setObjectName(u"go again"_s);
    for (int i = 0; i < 10 && view->model().isLoading(); ++i) {
        gate.setObjectName(u"again "_s + QString::number(i));
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(view->isHeaderBusy());
    ASSERT_EQ(view->content(), DependencyView::Content::tree);
    EXPECT_LE(int(view->model().graph()->nodes.size()), nodes); // a shallower walk finds no more
    // Customers lies two steps away, well within a depth of 4, so the selection must survive. The
    // row is looked up afresh rather than held from before the reload, since the rows may have
    // been built again.
    const QList<QTreeWidgetItem*> kept = view->tree()->selectedItems();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.front(), rowNamed(u"dbo.Customers"_s));
}

TEST_F(DependencyViewTest, AStaleSelectionAfterAShallowerWalkHidesTheFooter) {
    present(shop(u"OrderReport"_s));
    const int nodes = int(view->model().graph()->nodes.size());
    clickRow(u"dbo.Customers"_s);
    const std::optional<int> customers = view->selected();
    ASSERT_TRUE(customers);
    QSpinBox* depth = view->depthBox();

    depth->setValue(1); // Customers is two steps away: the node count falls
    QCoreApplication::processEvents();
    EXPECT_LT(int(view->model().graph()->nodes.size()), nodes);
    EXPECT_EQ(view->selected(), customers); // kept, but outside the new graph
    EXPECT_EQ(view->footerName(), u""_s);
    // A node number outside the graph must be refused with a beep, not used as an index.
    view->openNode(*customers);
    EXPECT_EQ(beeps, 1);
    ASSERT_TRUE(rowNamed(u"dbo.Orders"_s));
    // Orders is the last level walked at depth 1. Its row is marked because its own relations were
    // not followed.
    EXPECT_TRUE(rowNamed(u"dbo.Orders"_s)->data(0, DependencyRow::truncatedRole).toBool());

    // Noted before the depth changes again, so the last check can tell that a new walk asked the
    // reader.
    const int before = reader->visits;
    QTest::keyClick(depth, Qt::Key_Down); // already at 1
    // The value is over the stepper's range and ends at its upper limit, which must agree with the
    // model's maxDepth.
    depth->setValue(99);
    EXPECT_EQ(view->model().depth(), DependencyModel::maxDepth);
    QCoreApplication::processEvents();
    EXPECT_GT(reader->visits, before);
}

TEST_F(DependencyViewTest, MessagesInPlaceOfTheContent) {
    // Customers has an empty answer in either direction, so the wording of the first two cases
    // depends on the direction alone. Nowhere has no answer at all.
    const struct {
        DBObjectName root;
        DependencyDirection direction;
        QString text;
    } cases[] = {
        {shop(u"Customers"_s), DependencyDirection::dependencies,
         u"dbo.Customers doesn't reference anything."_s},
        {shop(u"Customers"_s), DependencyDirection::usages, u"Nothing references dbo.Customers."_s},
        // A missing root: the error, not the one-node text.
        {shop(u"Nowhere"_s), DependencyDirection::dependencies,
         u"dbo.Nowhere doesn't exist in Shop (or this login can't see it)."_s},
    };
    for (const auto& c : cases) {
        present(c.root, c.direction);
        EXPECT_EQ(view->content(), DependencyView::Content::message);
        EXPECT_EQ(view->messageText(), c.text);
        // present() overwrites the pointer, and TearDown deletes just the last sheet, so each one
        // is removed here before the next opens.
        delete view.data();
    }
}

TEST_F(DependencyViewTest, GraphModeIsKeptAndSharesTheSelection) {
    defaults->setText(u"dependencyPanelMode"_s, u"sideways"_s); // anything but "graph" is the tree
    present(shop(u"OrderReport"_s));
    EXPECT_EQ(view->content(), DependencyView::Content::tree);
    clickRow(u"dbo.OrderTotals"_s);
    const std::optional<int> totals = view->selected();

    // The mode buttons are found by their text, so renaming "Graph" makes this loop click nothing
    // and the next check fail.
    for (QToolButton* b : view->findChildren<QToolButton*>())
        if (b->text() == u"Graph") b->click();
    EXPECT_EQ(view->content(), DependencyView::Content::graph);
    // The choice is stored at the click, not when the sheet closes.
    EXPECT_EQ(defaults->text(u"dependencyPanelMode"_s), u"graph"_s);
    DependencyGraphCanvas* canvas = view->canvas();
    EXPECT_EQ(canvas->selected(), totals);

    // A click on empty canvas clears the selection; a double click there does nothing.
    const QPoint empty(canvas->width() - 3, canvas->height() - 3);
    // Checks that the corner really is empty; a box there would turn the double click below into
    // an open.
    ASSERT_FALSE(canvas->hit(empty));
    doubleClick(canvas, empty);
    EXPECT_FALSE(view->selected());
    EXPECT_EQ(view->footerName(), u""_s);
    EXPECT_TRUE(opened.isEmpty());
    // Positions are the boxes' top left corners and the first is the root's. The offset of (30,
    // 10) falls well inside a box of 190 by 34.
    const QPointF root = canvas->positions().front() + QPointF(30, 10);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, root.toPoint());
    EXPECT_EQ(view->selected(), 0);
    EXPECT_EQ(view->footerName(), u"[Shop].[dbo].[OrderReport]"_s);
    grab(view, u"dependency-graph"_s);
    delete view.data();

    present(shop(u"OrderReport"_s)); // a new sheet opens on the graph
    EXPECT_EQ(view->content(), DependencyView::Content::graph);
}

TEST(DependencyGraphCanvas, BoxesCurvesAndPixels) {
    // The constructor adds the root as node 0, and each add() returns the number of its node. The
    // last argument of add() is the distance from the root.
    DependencyGraph graph(shop(u"OrderReport"_s), u"P"_s);
    const int orders = graph.add(shop(u"Orders"_s), u"U"_s, 1);
    const int totals = graph.add(shop(u"OrderTotals"_s), u"V"_s, 1);
    const int customers = graph.add(shop(u"Customers"_s), u"U"_s, 2);
    const int far = graph.add(shop(u"Audit"_s), u"U"_s, 3);
    // Edges are numbered in the order of these calls, and the checks below use the numbers: 2 is
    // OrderTotals to Orders, 5 closes the cycle, 6 is the self-reference and 7 runs from the root
    // to the far node.
    graph.connect(0, orders, u"selects from"_s);
    graph.connect(0, totals, u"selects from"_s);
    graph.connect(totals, orders, u"selects from"_s); // Orders moves to column 2
    graph.connect(orders, customers, u"references"_s);
    graph.connect(customers, far, u"references"_s);
    graph.connect(far, 0, u"calls"_s); // closes a cycle
    graph.connect(customers, customers, u"references"_s);
    graph.connect(0, far, u"writes"_s);

    DependencyGraphCanvas canvas;
    canvas.setGraph(graph, std::nullopt);
    EXPECT_EQ(canvas.positions().front(), QPointF(20, 20));
    // Undoes the layout's x = 20 + 250 * column: a box at x = 520 is in column 2.
    const auto column = [&](int node) { return int((canvas.positions()[std::size_t(node)].x() - 20) / 250); };
    EXPECT_EQ(column(totals), 1);
    // The column follows the longest way from the root, not the distance given to add(). Orders
    // was added at 1 but sits after OrderTotals, which pushes Customers to 3 and the far node to
    // 4. The closing edge of the cycle moves nothing.
    EXPECT_EQ(column(orders), 2);
    EXPECT_EQ(column(far), 4);
    // Five columns with one box each give 1230 by 74: the last box starts at 1020, is 190 wide and
    // has a margin of 20 after it.
    EXPECT_EQ(canvas.canvasSize(), QSizeF(20 + 4 * 250 + 190 + 20, 20 + 34 + 20));

    // The curves' control points: neighbours use 40; further apart half the distance; a right-to-left
    // edge starts on the left edge; a self-reference loops above the top right corner.
    const auto controls = [&](int edge) {
        // A curve has four elements: its start, two control points and its end. The lists below
        // are in that order.
        const QPainterPath p = canvas.edgePath(graph.edges[std::size_t(edge)]);
        QList<QPointF> out;
        for (int i = 0; i < p.elementCount(); ++i)
            out << QPointF(p.elementAt(i));
        return out;
    };
    const QPointF o = canvas.positions()[std::size_t(orders)], t = canvas.positions()[std::size_t(totals)];
    // The gap between neighbouring columns is 250 - 190 = 60, and half of it would be 30, so the
    // fixed 40 applies. The height of 17 is the middle of a box 34 high.
    EXPECT_EQ(controls(2), (QList<QPointF>{t + QPointF(190, 17), t + QPointF(230, 17), o + QPointF(-40, 17),
                                           o + QPointF(0, 17)}));
    const QPointF r = canvas.positions()[0], f = canvas.positions()[std::size_t(far)];
    // The root's right edge is at 210 and the far box starts at 1020, so the gap is 810 and half
    // of it 405. Both control points end up at x = 615.
    const double half = (f.x() - (r.x() + 190)) / 2;
    EXPECT_EQ(controls(7), (QList<QPointF>{r + QPointF(190, 17), r + QPointF(190 + half, 17),
                                           f + QPointF(-half, 17), f + QPointF(0, 17)}));
    EXPECT_EQ(controls(5)[0], f + QPointF(0, 17)); // back to the root: from the left edge
    EXPECT_EQ(controls(5)[3], r + QPointF(190, 17));
    const QPointF c = canvas.positions()[std::size_t(customers)];
    // The loop leaves the top edge 20 before the right corner and returns 6 before it, with its
    // control points 22 above the box.
    EXPECT_EQ(controls(6), (QList<QPointF>{c + QPointF(170, 0), c + QPointF(164, -22), c + QPointF(190, -22),
                                           c + QPointF(184, 0)}));
    EXPECT_TRUE(graph.edges[5].isCycle);

    // The top left corner belongs to the box, while x = 190 and y = 34 no longer do. Boxes that
    // touched would therefore never both be hit.
    EXPECT_EQ(canvas.hit(r), 0);
    EXPECT_FALSE(canvas.hit(r + QPointF(190, 10))); // right edge is outside
    EXPECT_FALSE(canvas.hit(r + QPointF(10, 34)));

    // Pixels: the selected box has the accent outline, others their tint; a lone box in a canvas of
    // 230 by 74.
    canvas.setGraph(graph, customers);
    QImage image(canvas.canvasSize().toSize(), QImage::Format_ARGB32_Premultiplied);
    {
        // The painter lives in its own block because it must have finished before the image's
        // pixels are read.
        QPainter painter(&image);
        canvas.paint(painter, QRectF(QPointF(0, 0), canvas.canvasSize()), canvas.palette());
    }
    const QColor accent = canvas.palette().color(QPalette::Highlight);
    // The middle of the top edge: Customers is in column 3 at (770, 20), so this reads the pixel
    // at (865, 21).
    const QColor outline = image.pixelColor((c + QPointF(95, 0.5)).toPoint());
    // Compares the hue alone, so a lighter or darker shade of the accent still passes.
    EXPECT_LT(std::abs(outline.hue() - accent.hue()), 16) << outline.name().toStdString();
    const QColor plain = image.pixelColor((o + QPointF(95, 0)).toPoint());
    EXPECT_GT(std::abs(plain.red() - accent.red()) + std::abs(plain.green() - accent.green()), 0);

    DependencyGraphCanvas lone;
    lone.setGraph(DependencyGraph(shop(u"Lonely"_s), u"U"_s), std::nullopt);
    // One box and its margins: 20 + 190 + 20 by 20 + 34 + 20. The widget takes the same size,
    // which the scroll area around it needs.
    EXPECT_EQ(lone.canvasSize(), QSizeF(230, 74));
    EXPECT_EQ(lone.size(), QSize(230, 74));
}

} // namespace
} // namespace orvek
