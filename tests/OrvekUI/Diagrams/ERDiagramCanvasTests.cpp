// The ER canvas and its scroll area driven with the pointer: hover, select, drag, expand, pan,
// zoom, menus, and the PNG export.
#include "OrvekUI/Diagrams/ERDiagramController.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Only the three values the fixtures vary are set; the rest of ColumnDetail keeps its defaults. A
// column is not nullable unless asked for.
ColumnDetail column(const QString& name, const QString& type, bool nullable = false) {
    ColumnDetail c;
    c.name = name;
    c.type = type;
    c.isNullable = nullable;
    return c;
}

// Customers (2 columns) and Orders (14 columns, collapsible) joined by FK_Orders_Customers.
ERModel shopModel() {
    TableDetail customers;
    customers.schema = u"dbo"_s;
    customers.name = u"Customers"_s;
    customers.columns = {column(u"Id"_s, u"int"_s), column(u"Name"_s, u"nvarchar(100)"_s, true)};
    customers.primaryKey = KeyDetail{};
    customers.primaryKey->columns = {KeyColumn{u"Id"_s, false}};
    TableDetail orders;
    orders.schema = u"dbo"_s;
    orders.name = u"Orders"_s;
    orders.columns = {column(u"Id"_s, u"int"_s), column(u"CustomerId"_s, u"int"_s)};
    // Id, CustomerId and Note1 to Note12 make 14 columns, enough for the Orders box to be laid out
    // collapsed with an expander. HitTests checks that Customers, with two, has none.
    for (int i = 1; i <= 12; ++i)
        orders.columns.push_back(column(u"Note"_s + QString::number(i), u"nvarchar(max)"_s, true));
    orders.primaryKey = KeyDetail{};
    orders.primaryKey->columns = {KeyColumn{u"Id"_s, false}};
    ForeignKeyDetail fk;
    fk.name = u"FK_Orders_Customers"_s;
    fk.columns = {u"CustomerId"_s};
    fk.refSchema = u"dbo"_s;
    fk.refTable = u"Customers"_s;
    fk.refColumns = {u"Id"_s};
    orders.foreignKeys = {fk};
    return ERModel(std::vector<TableDetail>{customers, orders});
}

// The expanded set passed to the layout is empty, so Orders gets the height of its collapsed box.
// A call builds the state from scratch, and a test can change its copy, or send a second call's
// result as a host repeating itself.
ERDiagramState shopState() {
    ERDiagramState state;
    state.model = shopModel();
    state.frames = ERLayout::layout(state.model, {}, ERMetrics{}, {});
    return state;
}

// Shows the shop diagram in a 900 by 500 view and writes the canvas's signals to `events` as short
// strings, in the order they arrive. Tests compare the log as a whole, so an extra signal fails
// them just as a missing one does.
class ERDiagramTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(900, 500);
        view.show();
        QCoreApplication::processEvents();
        canvas = view.canvas();
        // The signals are connected before the first setState, so anything that call emitted would
        // be in the log too. An empty optional is logged as "-": clearing the selection reads
        // "select -".
        QObject::connect(
            canvas, &ERDiagramCanvas::selectionRequested, canvas,
            [this](const std::optional<QString>& id) { events << u"select "_s + id.value_or(u"-"_s); });
        QObject::connect(
            canvas, &ERDiagramCanvas::hoverChanged, canvas,
            [this](const std::optional<QString>& id) { events << u"hover "_s + id.value_or(u"-"_s); });
        QObject::connect(canvas, &ERDiagramCanvas::tableMoved, canvas, [this](const QString& id, ERPoint p) {
            events << u"move %1 %2,%3"_s.arg(id).arg(p.x).arg(p.y);
        });
        QObject::connect(canvas, &ERDiagramCanvas::tableDoubleClicked, canvas,
                         [this](const QString& id) { events << u"double "_s + id; });
        QObject::connect(canvas, &ERDiagramCanvas::expandToggled, canvas,
                         [this](const QString& id) { events << u"toggle "_s + id; });
        view.setState(shopState());
    }
    // Read from the canvas's own state at the time of the call, so during a drag it gives the
    // place the box has been dragged to, not the one the layout gave it.
    QRectF frame(const QString& id) const {
        const ERRect r = canvas->state()->frames.value(id);
        return {r.x, r.y, r.width, r.height};
    }
    // Canvas points to viewport pixels at the current zoom and scroll.
    QPoint at(QPointF canvasPoint) const {
        // The scroll offset is taken off before scaling, as visibleBounds is in canvas points. At
        // zoom 2 scrolled to (100, 40), the point (110, 45) lands on pixel (20, 10). toPoint
        // rounds to the nearest pixel.
        return ((canvasPoint - view.visibleBounds().topLeft()) * view.zoom()).toPoint();
    }

    ERDiagramController view;
    // Borrowed from `view`, and set in SetUp.
    ERDiagramCanvas* canvas = nullptr;
    // Grows through the whole test; a test that checks several gestures clears it between them.
    QStringList events;
};

TEST(ERDiagramTypes, AColumnsTypeTakesWhatItsNameLeavesAndHalfTheRowAtLeast) {
    struct Case {
        const char* name;
        double row, nameWidth, typeWidth, expected;
    };
    // The expected widths fit min(type + 2, max(row / 2, row - name - 8)). With a row of 150 and a
    // name of 30, 112 is left: a type of 108 gets its 110, one of 140 is held to 112. With a name
    // of 120 only 22 is left, so half the row, 75, takes over. An empty row gives 0, not a
    // negative width.
    const Case cases[] = {
        {"short name, long type: the type whole", 150, 30, 108, 110},
        {"short name, type wider than what is left: all that is left", 150, 30, 140, 112},
        {"both long: half each", 150, 120, 108, 75},
        {"short type: its own width", 150, 120, 20, 22},
        {"no room at all", 0, 40, 50, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ERDiagramCanvas::typeColumnWidth(c.row, c.nameWidth, c.typeWidth), c.expected)
            << c.name;
}

TEST(ERDiagramTypes, ALongTypeBesideAShortNameIsDrawnWhole) {
    // Checks the layout against the drawing: ERLayout picks the box width without a widget, and
    // the test then measures the texts in the canvas's fonts to see that the width is enough.
    TableDetail lines;
    lines.schema = u"dbo"_s;
    lines.name = u"Lines"_s;
    lines.columns = {column(u"Id"_s, u"int"_s), column(u"Total"_s, u"decimal(10,2)"_s, true),
                     column(u"ShippedAt"_s, u"datetime2(7)"_s, true)};
    lines.primaryKey = KeyDetail{};
    lines.primaryKey->columns = {KeyColumn{u"Id"_s, false}};
    ERDiagramState state;
    state.model = ERModel(std::vector<TableDetail>{lines});
    // Table ids are the schema and name in lower case, so the table named "Lines" is "dbo.lines"
    // here and in the frames.
    state.expanded = {u"dbo.lines"_s};
    state.frames = ERLayout::layout(state.model, state.expanded, ERMetrics{}, {});
    ERDiagramController view;
    view.resize(420, 260);
    view.show();
    view.setState(state);
    QCoreApplication::processEvents();
    // The box is wide enough for "Total" and all of "decimal(10,2) NULL" in the fonts it draws with.
    const ERRect box = state.frames.value(u"dbo.lines"_s);
    const ERMetrics m;
    // The canvas's fonts: 10 pixels fixed for types, 11 for names.
    const double points = 72.0 / std::max(1, view.canvas()->logicalDpiY());
    // A font size in points depends on the screen, so pixels are converted through its DPI: at 96
    // DPI, 10 pixels are 7.5 points. The metrics below are given the canvas as their device so
    // that they measure at that same DPI. These sizes must follow the canvas's own, or the test
    // measures texts that are not the ones drawn.
    QFont type = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    type.setPointSizeF(10 * points);
    QFont name = view.canvas()->font();
    name.setPointSizeF(11 * points);
    const double typeWidth = QFontMetricsF(type, view.canvas()).horizontalAdvance(u"decimal(10,2) NULL"_s);
    const double nameWidth = QFontMetricsF(name, view.canvas()).horizontalAdvance(u"Total"_s);
    // What the name and the type share: the box less the icon and the padding on both sides.
    const double row = box.width - m.iconWidth - 2 * m.padding;
    EXPECT_GE(ERDiagramCanvas::typeColumnWidth(row, nameWidth, typeWidth), typeWidth) << "box " << box.width;
    // Pictures for looking at, saved only when the variable names a directory. Nothing is asserted
    // about them and the result of save is ignored, so a directory that cannot be written does not
    // fail the test.
    if (const char* dir = getenv("ORVEK_GRAB_DIR")) {
        view.grab().save(QString::fromUtf8(dir) + u"/er-types-light.png"_s);
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
        dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
        dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xea));
        dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
        dark.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5a));
        dark.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
        dark.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xff));
        view.setPalette(dark);
        view.grab().save(QString::fromUtf8(dir) + u"/er-types-dark.png"_s);
    }
}

TEST_F(ERDiagramTest, HoverSelectionAndTintsRedrawWithoutRerouting) {
    // The one rebuild is from SetUp's setState, the first to bring in a model and frames.
    EXPECT_EQ(canvas->routeRebuilds(), 1);
    EXPECT_EQ(canvas->accessibleName(), u"ER diagram, 2 tables, 1 relationships"_s);
    const QSizeF size = canvas->canvasSize();
    EXPECT_GE(size.width(), view.viewport()->width()); // a small diagram fills the window

    // The model and frames are built anew but equal to those already shown, so only the hover, the
    // selection and the tints differ. Routes depend on none of these, and the count must stay at
    // 1.
    ERDiagramState state = shopState();
    state.hovered = state.model.relationships.front().id;
    state.selected = u"dbo.orders"_s;
    state.highlighted = {{u"dbo.orders"_s, {u"customerid"_s}}};
    view.setState(state);
    EXPECT_EQ(canvas->routeRebuilds(), 1);
    EXPECT_EQ(canvas->canvasSize(), size);
    view.setState(state); // equal: nothing at all
    EXPECT_EQ(canvas->routeRebuilds(), 1);
    if (const char* dir = getenv("ORVEK_GRAB_DIR")) {
        view.grab().save(QString::fromUtf8(dir) + u"/er-canvas-light.png"_s);
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
        dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
        dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xea));
        dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
        dark.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5a));
        dark.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
        dark.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xff));
        view.setPalette(dark);
        view.grab().save(QString::fromUtf8(dir) + u"/er-canvas-dark.png"_s);
        view.setPalette(QPalette());
    }

    // Expanding Orders makes its box taller, so the frames are laid out again with it. Changed
    // frames do need new routes, which shows that the counter can move at all.
    state.expanded = {u"dbo.orders"_s};
    state.frames = ERLayout::layout(state.model, state.expanded, ERMetrics{}, {});
    view.setState(state);
    EXPECT_EQ(canvas->routeRebuilds(), 2);
}

// The boxes' texts are kept between paints: each change that alters them must show, drawn as a
// canvas given that state first draws it.
TEST_F(ERDiagramTest, KeptTextsFollowRenamesExpansionAndFont) {
    // repaint draws at once instead of waiting for the event loop, so the grab after it is a
    // second drawing and can use texts kept from the first.
    const auto drawn = [](ERDiagramController& controller) {
        controller.viewport()->repaint();
        return controller.viewport()->grab().toImage();
    };
    // The reference picture: a new controller that has no texts from an earlier state. It needs
    // the same size and font as `view`, or the images would differ for reasons other than stale
    // texts.
    const auto fresh = [&](const ERDiagramState& state, const QFont& font) {
        ERDiagramController other;
        other.setFont(font);
        other.resize(view.size());
        other.show();
        QCoreApplication::processEvents();
        other.setState(state);
        return drawn(other);
    };
    const QImage before = drawn(view);
    // Two controllers in the same state must draw alike to begin with, otherwise the comparisons
    // below would prove nothing.
    EXPECT_EQ(before, fresh(shopState(), view.font()));

    // Same frames, a column renamed to a name of the same length: only the text tells them apart.
    ERDiagramState renamed = shopState();
    for (ERTable& table : renamed.model.tables)
        for (ERColumn& c : table.columns)
            if (c.name == u"Name"_s) c.name = u"Nick"_s;
    view.setState(renamed);
    const QImage afterRename = drawn(view);
    // Both checks are needed: the first shows that the rename reached the screen, the second that
    // nothing of the old text was left behind.
    EXPECT_NE(afterRename, before);
    EXPECT_EQ(afterRename, fresh(renamed, view.font()));

    // Only the expanded set changes; the frames are still those of the collapsed layout. The new
    // texts therefore have to come from the set itself, not from a box that changed size.
    ERDiagramState expanded = renamed;
    expanded.expanded = {u"dbo.orders"_s};
    view.setState(expanded);
    EXPECT_EQ(drawn(view), fresh(expanded, view.font()));

    // The state stays the same here, so the font change alone must cause the texts to be made
    // again.
    QFont larger = view.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    view.setFont(larger);
    const QImage afterFont = drawn(view);
    EXPECT_EQ(afterFont, fresh(expanded, larger));
    view.setFont(QFont());
}

// A paint works out its colours and column marks once for all its boxes and lines: each change
// of palette, magnification, hover, selection or tints must show at the next paint, drawn as a
// canvas first shown in that state draws it.
TEST_F(ERDiagramTest, SharedColoursAndMarksFollowEachPaint) {
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xea));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    dark.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5a));
    dark.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    dark.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xff));
    ERDiagramState marked = shopState();
    marked.hovered = marked.model.relationships.front().id;
    marked.selected = u"dbo.customers"_s;
    marked.highlighted = {{u"dbo.orders"_s, {u"id"_s, u"customerid"_s}}};

    struct Case {
        const char* name;
        bool dark;
        double zoom;
        bool marked;
    };
    // Magnified step by step: a view magnified and then reduced draws a few pixels apart from a
    // fresh one at that zoom whatever the shared colours, which is not what this checks.
    const Case cases[] = {
        {"light at 0.25", false, 0.25, false},
        {"dark at 0.25", true, 0.25, false},
        {"dark at 0.25, marked", true, 0.25, true},
        {"light at 0.5, marked", false, 0.5, true},
        {"light at 1", false, 1, false},
        {"dark at 2, marked", true, 2, true},
    };
    const auto drawn = [](ERDiagramController& controller) {
        controller.viewport()->repaint();
        return controller.viewport()->grab().toImage();
    };
    QImage previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPalette palette = c.dark ? dark : QPalette();
        // One branch is a variable and the other a temporary, so the expression yields a temporary
        // in both cases, a copy of `marked` in the first. The reference keeps it alive to the end
        // of this pass of the loop.
        const ERDiagramState& state = c.marked ? marked : shopState();
        view.setPalette(palette);
        view.setState(state);
        // zoomBy takes a factor, not a target, hence the division: going from 0.25 to 0.5 passes
        // 2. The fresh controller below divides by its own zoom for the same reason.
        view.zoomBy(c.zoom / view.zoom());
        const QImage now = drawn(view);

        ERDiagramController other;
        other.setPalette(palette);
        other.resize(view.size());
        other.show();
        QCoreApplication::processEvents();
        other.setState(state);
        other.zoomBy(c.zoom / other.zoom());
        EXPECT_EQ(now, drawn(other));
        // On the first pass `previous` is a null image, which is unequal to any drawn one.
        EXPECT_NE(now, previous); // each step changes what is drawn
        previous = now;
    }
    view.setPalette(QPalette());
}

TEST_F(ERDiagramTest, HitTests) {
    const QRectF orders = frame(u"dbo.orders"_s);
    EXPECT_EQ(canvas->tableID(orders.topLeft()), u"dbo.orders"_s);
    EXPECT_FALSE(canvas->tableID(orders.bottomRight())); // right and bottom edges are outside
    // The collapsed Orders box shows its two key columns, then the expander band.
    const double band = orders.top() + 26 + 18 * 2;
    EXPECT_TRUE(canvas->isExpander({orders.center().x(), band + 9}, u"dbo.orders"_s));
    EXPECT_FALSE(canvas->isExpander({orders.center().x(), band - 9}, u"dbo.orders"_s));
    EXPECT_FALSE(
        canvas->isExpander(frame(u"dbo.customers"_s).center(), u"dbo.customers"_s)); // too few columns

    // The model has one relationship, so the first route is its route. The midpoint of the first
    // segment is sure to lie on the line, and the assertion keeps route[1] from being read when
    // there is no such point.
    const auto& route = canvas->routes().begin()->second;
    ASSERT_GE(route.size(), 2u);
    const QPointF onLine((route[0].x + route[1].x) / 2, (route[0].y + route[1].y) / 2);
    EXPECT_EQ(canvas->relationshipID(onLine), canvas->routes().begin()->first);

    // The hover is not passed back through setState as a host would do, and the log must hold the
    // line's hover alone: moving on to the box adds no entry.
    QTest::mouseMove(view.viewport(), at(onLine));
    QTest::mouseMove(view.viewport(), at(orders.center())); // over a box: nothing hovered
    EXPECT_EQ(events, QStringList{u"hover "_s + canvas->routes().begin()->first})
        << events.join(u"; "_s).toStdString();
}

TEST_F(ERDiagramTest, DragMovesOneBoxAndReportsTheMoveOnRelease) {
    const QRectF orders = frame(u"dbo.orders"_s);
    // 20 across and 10 down is above the first column row, well away from the expander.
    const QPoint start = at(orders.topLeft() + QPointF(20, 10));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    // Built by hand to be a move with the left button held: no button caused the event, but the
    // left one is in the set of pressed buttons. sendEvent delivers it before returning, so the
    // frame can be checked on the next line.
    QMouseEvent move(QEvent::MouseMove, start + QPoint(30, 15),
                     view.viewport()->mapToGlobal(start + QPoint(30, 15)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &move);
    // The pointer moved in pixels and the frame in canvas points; the two shifts are equal because
    // the view is at zoom 1.
    EXPECT_EQ(frame(u"dbo.orders"_s).topLeft(), orders.topLeft() + QPointF(30, 15));

    // The host echoes its old frames mid-drag: the dragged box stays where the pointer has it.
    view.setState(shopState());
    EXPECT_EQ(frame(u"dbo.orders"_s).topLeft(), orders.topLeft() + QPointF(30, 15));
    // Neither the drag so far nor the echoed state has caused the routes to be rebuilt.
    EXPECT_EQ(canvas->routeRebuilds(), 1);

    QMouseEvent far(QEvent::MouseMove, QPointF(-500, -500), view.viewport()->mapToGlobal(QPointF(-500, -500)),
                    Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &far);
    EXPECT_EQ(frame(u"dbo.orders"_s).topLeft(), QPointF(0, 0)); // never above or left of the origin
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(0, 0));
    // The two moves leave no entries of their own. The host hears of the drag once, with the place
    // where it ended: 0,0 after the clamp, not -500.
    EXPECT_EQ(events, (QStringList{u"select dbo.orders"_s, u"move dbo.orders 0,0"_s}));

    events.clear();
    // The frame is read again because the drag has moved the box; the rectangle saved at the start
    // no longer says where it is.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      at(frame(u"dbo.orders"_s).topLeft() + QPointF(20, 5)));
    EXPECT_EQ(events, QStringList{u"select dbo.orders"_s}); // no move without movement
}

TEST_F(ERDiagramTest, DoubleClicksExpandersEmptySpaceAndMenus) {
    const QRectF orders = frame(u"dbo.orders"_s);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(orders.center()));
    // The second press of a double click only reports the double click: no toggle, no selection.
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last(), u"double dbo.orders"_s);
    // One entry may come before the double click, from its first press.
    EXPECT_LE(events.size(), 2);

    events.clear();
    // 26 + 36 + 9 is 71 below the top, the middle of the expander band as in HitTests. A click
    // there is reported as a toggle and does not select the table as well.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      at({orders.center().x(), orders.top() + 26 + 36 + 9}));
    EXPECT_EQ(events, QStringList{u"toggle dbo.orders"_s});

    events.clear();
    // Five points in from the far corner of the canvas. The assertion makes sure that no box is
    // there, since the rest of the test relies on this being empty space.
    const QPointF empty(canvas->canvasSize().width() - 5, canvas->canvasSize().height() - 5);
    ASSERT_FALSE(canvas->tableID(empty));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(empty));
    // Pressing on empty space starts a pan, shown by the closed hand. Released without moving, it
    // counts as a click that clears the selection, and the cursor is unset rather than replaced,
    // so the canvas takes its parent's again.
    EXPECT_EQ(canvas->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(empty));
    EXPECT_EQ(events, QStringList{u"select -"_s});
    EXPECT_FALSE(canvas->testAttribute(Qt::WA_SetCursor));

    events.clear();
    QStringList asked;
    QObject::connect(canvas, &ERDiagramCanvas::tableMenuRequested, &view,
                     [&](const QString& id, QPoint global) {
                         asked << id;
                         auto* menu = new QMenu(&view);
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         menu->addAction(u"Open Data"_s);
                         // popup returns at once. exec would hold the test inside sendEvent until
                         // someone closed the menu.
                         menu->popup(global);
                     });
    QContextMenuEvent onTable(QContextMenuEvent::Mouse, at(orders.center()),
                              view.viewport()->mapToGlobal(at(orders.center())));
    QApplication::sendEvent(view.viewport(), &onTable);
    QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, at(empty), view.viewport()->mapToGlobal(at(empty)));
    QApplication::sendEvent(view.viewport(), &onEmpty);
    // Asking for a menu on a table selects that table; on empty space it neither selects nor asks.
    EXPECT_EQ(events, QStringList{u"select dbo.orders"_s});
    EXPECT_EQ(asked, QStringList{u"dbo.orders"_s});
    if (auto* menu = view.findChild<QMenu*>()) menu->close();
}

TEST_F(ERDiagramTest, ZoomStaysInRangeAndPanningStaysOnTheCanvas) {
    // Factors far out of range are held to 3 and 0.1 exactly. The next factor works from the held
    // value: 0.1 times 20 is 2.
    view.zoomBy(100);
    EXPECT_EQ(view.zoom(), 3);
    view.zoomBy(0.0001);
    EXPECT_EQ(view.zoom(), 0.1);
    view.zoomBy(20); // 2: the canvas is larger than the view now
    ASSERT_EQ(view.zoom(), 2);
    view.scrollTo({0, 0});
    view.reveal(u"dbo.orders"_s);
    const QRectF visible = view.visibleBounds();
    EXPECT_TRUE(visible.contains(frame(u"dbo.orders"_s).topLeft()));
    view.scrollTo({1e9, 1e9});
    // Scroll positions are whole pixels, and at zoom 2 a pixel is half a canvas point, hence the
    // allowance of 0.5.
    EXPECT_LE(view.visibleBounds().right(), canvas->canvasSize().width() + 0.5);
    view.zoomToFit();
    // Fitting only ever shrinks: a diagram smaller than the window stays at 1.
    EXPECT_LE(view.zoom(), 1);
    EXPECT_EQ(view.visibleBounds().topLeft(), QPointF(0, 0));
}

TEST_F(ERDiagramTest, ExportIsPlainLightAndSized) {
    // The sizes fit two limits, 64 million pixels in all and 32000 along a side, applied by
    // lowering the scale so that the shape is kept. 10000 by 8000 at 2 would be 320 million
    // pixels; a scale of about 0.894 gives 8944 by 7155. 40000 by 100 has few pixels but is 80000
    // wide, so its scale drops to 0.8. A zero scale or a zero side has no size at all.
    const struct {
        ERSize content;
        double scale;
        std::optional<QSize> pixels;
    } cases[] = {
        {{800, 600}, 2, QSize(1600, 1200)},   {{3000, 2000}, 2, QSize(6000, 4000)},
        {{6000, 6000}, 2, QSize(8000, 8000)}, {{10000, 8000}, 2, QSize(8944, 7155)},
        {{40000, 100}, 2, QSize(32000, 80)},  {{84, 40}, 2, QSize(168, 80)},
        {{800, 600}, 0, std::nullopt},        {{0, 600}, 2, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ERDiagramCanvas::exportSize(c.content, c.scale), c.pixels)
            << c.content.width << "x" << c.content.height;

    ERDiagramState state = shopState();
    state.hovered = state.model.relationships.front().id;
    state.selected = u"dbo.orders"_s;
    view.setState(state);
    view.setPalette(QPalette(Qt::black)); // a dark window: the image still comes out light
    const auto png = canvas->pngData(2);
    ASSERT_TRUE(png);
    const QImage image = QImage::fromData(*png, "PNG");
    // Measured from the frames, not from canvasSize, which grows to fill the window.
    const ERSize content = ERLayout::contentSize(state.frames, ERMetrics{});
    EXPECT_EQ(image.size(), QSize(int(content.width * 2), int(content.height * 2)));
    EXPECT_GT(image.pixelColor(2, 2).lightness(), 200);
    EXPECT_EQ(canvas->state(), state); // put back as it was

    // With no tables the export is still an image, of 84 by 40 points at scale 2, the same size as
    // in the table above.
    ERDiagramState none;
    view.setState(none);
    EXPECT_EQ(QImage::fromData(*canvas->pngData(2), "PNG").size(), QSize(168, 80));
    EXPECT_FALSE(canvas->pngData(0));
}

} // namespace
} // namespace orvek
