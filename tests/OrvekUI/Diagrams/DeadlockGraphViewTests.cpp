// The deadlock graph driven as the trace window shows it: node texts, tooltips, edge geometry and
// the drawn victim cross and outlines, from a report as SQL Server writes it.
#include "OrvekUI/Diagrams/DeadlockGraphView.h"
#include "OrvekUI/Diagrams/DeadlockLabels.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Two sessions updating the same two rows in opposite orders; 61 was chosen as the victim.
// clang-format off
const QString report = uR"xml(<deadlock>
 <victim-list>
  <victimProcess id="process1f7e4a3c8c8" />
 </victim-list>
 <process-list>
  <process id="process1f7e4a3c8c8" taskpriority="0" logused="264" waitresource="KEY: 7:72057594045595648 (8194443284a0)" waittime="3760" ownerId="1180466" transactionname="user_transaction" lasttranstarted="2026-12-14T09:41:02.517" XDES="0x1f7e9c80428" lockMode="U" schedulerid="4" kpid="6532" status="suspended" spid="61" sbid="0" ecid="0" priority="0" trancount="2" lastbatchstarted="2026-12-14T09:41:09.723" clientapp="Microsoft SQL Server Management Studio - Query" hostname="APP01" hostpid="10244" loginname="SHOP\ana" isolationlevel="read committed (2)" xactid="1180466" currentdb="7" currentdbname="Shop" lockTimeout="4294967295" clientoption1="671090784" clientoption2="390200">
   <executionStack>
    <frame procname="adhoc" line="1" stmtstart="38" sqlhandle="0x02000000e1b3fe24">unknown</frame>
   </executionStack>
   <inputbuf>
UPDATE dbo.Orders SET Status = 2 WHERE OrderId = 10248;   </inputbuf>
  </process>
  <process id="process1f7e4a3d468" taskpriority="0" logused="264" waitresource="KEY: 7:72057594045530112 (8194443284a0)" waittime="8812" ownerId="1180431" spid="57" clientapp="" hostname="APP02" loginname="sa" isolationlevel="read committed (2)" currentdbname="Shop" lockMode="U">
   <inputbuf>
UPDATE dbo.Customers SET Credit = Credit - 10 WHERE CustomerId = 'VINET';   </inputbuf>
  </process>
 </process-list>
 <resource-list>
  <keylock hobtid="72057594045595648" dbid="7" objectname="Shop.dbo.Orders" indexname="PK_Orders" id="lock1f7e2f54a00" mode="X" associatedObjectId="72057594045595648">
   <owner-list>
    <owner id="process1f7e4a3d468" mode="X" />
   </owner-list>
   <waiter-list>
    <waiter id="process1f7e4a3c8c8" mode="U" requestType="wait" />
   </waiter-list>
  </keylock>
  <keylock hobtid="72057594045530112" dbid="7" objectname="Shop.dbo.Customers" indexname="PK_Customers" id="lock1f7e2f55e80" mode="X" associatedObjectId="72057594045530112">
   <owner-list>
    <owner id="process1f7e4a3c8c8" mode="X" />
   </owner-list>
   <waiter-list>
    <waiter id="process1f7e4a3d468" mode="U" requestType="wait" />
   </waiter-list>
  </keylock>
 </resource-list>
</deadlock>)xml"_s;
// clang-format on

DeadlockGraph parsed() {
    // A report that fails to parse records the error and gives an empty graph, so callers should
    // check the node counts before they index into it.
    auto graph = DeadlockGraph::parse(report);
    EXPECT_TRUE(graph) << (graph ? "" : graph.error().message.toStdString());
    return graph.value_or(DeadlockGraph{});
}

// Sets the id alone, which is what edges and positions refer to; the other fields keep their
// defaults.
DeadlockProcess processNamed(const QString& id) {
    DeadlockProcess p;
    p.id = id;
    return p;
}

// Without a mode the resource has no tooltip, so tests that hover over it must pass one.
DeadlockResource resourceNamed(const QString& id, const QString& kind, std::optional<QString> mode = {}) {
    DeadlockResource r;
    r.id = id;
    r.kind = kind;
    r.mode = std::move(mode);
    return r;
}

// Uses wide limits instead of one exact colour, so pixels blended at a stroke's edge still count.
// White fails on green and blue, and the blue 2f6fd6 used below fails on red, which is 47.
bool reddish(QColor c) {
    return c.red() > 150 && c.green() < 110 && c.blue() < 110;
}

TEST(DeadlockLabels, NodeLinesAndKindNames) {
    // A trailing "lock" is cut off, the rest is looked up or capitalised, and " Lock" is added.
    // Capitalising lowers the later letters, so METAdata becomes Metadata. "wait lock" keeps its
    // own space before the added one, hence the double space. With no such ending, or nothing
    // before it, the kind stays as it is.
    const struct {
        QString kind;
        QString name;
    } kinds[] = {
        {u"pagelock"_s, u"Page Lock"_s},
        {u"keylock"_s, u"Key Lock"_s},
        {u"allocunitlock"_s, u"Allocation Unit Lock"_s},
        {u"hobtlock"_s, u"HoBT Lock"_s},
        {u"xactlock"_s, u"Xact Lock"_s},
        {u"ridlock"_s, u"RID Lock"_s},
        {u"exchangeEvent"_s, u"exchangeEvent"_s},
        {u"lock"_s, u"lock"_s},
        {u"KEYlock"_s, u"Key Lock"_s},  // no table entry for "KEY": capitalised
        {u"pageLock"_s, u"pageLock"_s}, // "lock" is matched with its case
        {u"METAdatalock"_s, u"Metadata Lock"_s},
        {u"wait lock"_s, u"Wait  Lock"_s},
        {u""_s, u""_s},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(DeadlockLabels::kindName(k.kind), k.name) << k.kind.toStdString();

    DeadlockProcess p;
    p.id = u"process9"_s;
    p.spid = 57;
    p.loginName = u"sa"_s;
    p.clientApp = u""_s;
    p.hostName = u"APP02"_s; // never shown
    // An empty client application gives no line, so the login comes last.
    EXPECT_EQ(DeadlockLabels::process(p), (QStringList{u"SPID 57"_s, u"sa"_s}));
    // Without a session number the process id takes the first line, so a node never loses its
    // heading.
    p.spid.reset();
    EXPECT_EQ(DeadlockLabels::process(p), (QStringList{u"process9"_s, u"sa"_s}));

    DeadlockResource r;
    r.id = u"r0"_s;
    r.kind = u"pagelock"_s;
    EXPECT_EQ(DeadlockLabels::resource(r), QStringList{u"Page Lock"_s});
    // With the kind cleared no blank line is left at the top, and the empty index name is dropped
    // as well.
    r.kind.clear();
    r.objectName = u"Shop.dbo.Orders"_s;
    r.indexName = u""_s;
    EXPECT_EQ(DeadlockLabels::resource(r), QStringList{u"Shop.dbo.Orders"_s}); // the object leads

    // The copy still has the login sa, which the help text leaves out because the node shows it
    // already.
    DeadlockProcess victim = p;
    victim.isVictim = true;
    victim.databaseName = u""_s; // kept: empty values still make a line
    victim.waitResource = u"KEY: 7:1 (ab)"_s;
    victim.inputBuffer = u"UPDATE t SET a = 1"_s;
    EXPECT_EQ(DeadlockGraphCanvas::processHelp(victim),
              u"Deadlock victim\nDatabase: \nWaiting for: KEY: 7:1 (ab)\nUPDATE t SET a = 1"_s);
    // A process with nothing set gives an empty text, without labels or stray line breaks.
    EXPECT_EQ(DeadlockGraphCanvas::processHelp(DeadlockProcess{}), u""_s);
}

TEST(DeadlockGraphCanvas, ClipAndEdgeGeometry) {
    // The box around p reaches 85 to each side and 45 up and down. The line to q is scaled by the
    // smallest of 85/|dx|, 45/|dy| and 1. For (400, 400) that is 45/300, giving (145, 145); for
    // (130, 110) both ratios exceed 1, so the target itself is returned.
    const struct {
        QPointF p, q, out;
    } clips[] = {
        {{100, 100}, {100, 100}, {100, 100}}, // no direction: the point itself
        {{100, 100}, {400, 100}, {185, 100}}, // right edge
        {{100, 100}, {100, 0}, {100, 55}},    // top edge
        {{100, 100}, {400, 400}, {145, 145}}, // the top and bottom reach first
        {{100, 100}, {130, 110}, {130, 110}}, // inside the box: the target
    };
    for (const auto& c : clips)
        EXPECT_EQ(DeadlockGraphCanvas::clip(c.p, c.q), c.out) << c.q.x() << "," << c.q.y();

    // A waiter and an owner edge between the same two nodes run 14 points apart, heads at their targets.
    DeadlockGraph graph;
    graph.processes = {processNamed(u"p"_s)};
    graph.resources = {resourceNamed(u"r"_s, u"keylock"_s)};
    // The checks below pick edges by index: 0 waits, 1 owns, 2 points to a node that isn't in the
    // graph, 3 starts and ends at the same node.
    graph.edges = {{u"p"_s, u"r"_s, u"Request Mode: U"_s},
                   {u"r"_s, u"p"_s, u"Owner Mode: X"_s},
                   {u"p"_s, u"gone"_s, u"Request Mode: S"_s},
                   {u"p"_s, u"p"_s, u""_s}};
    const DeadlockGraphCanvas canvas(graph);
    const auto waits = canvas.edgeGeometry(graph.edges[0]);
    const auto owns = canvas.edgeGeometry(graph.edges[1]);
    ASSERT_TRUE(waits && owns);
    const QPointF p = canvas.layout().positions.value(u"p"_s), r = canvas.layout().positions.value(u"r"_s);
    // Both offsets are measured against the one direction from p to r. If r lies straight to the
    // right, along is (1, 0) and normal is (0, 1), so positive offsets are lower on the screen.
    const QPointF along = (r - p) / std::hypot(r.x() - p.x(), r.y() - p.y());
    const QPointF normal(-along.y(), along.x());
    const auto offset = [&](QPointF point) { return QPointF::dotProduct(point - p, normal); };
    // Seven points to each side make the gap of 14. Were both edges shifted to the same side of p
    // to r, they would lie on top of each other.
    EXPECT_NEAR(offset(waits->start), 7, 1e-9);
    EXPECT_NEAR(offset(owns->start), -7, 1e-9);
    EXPECT_NEAR(offset(waits->labelCentre), 14, 1e-9); // beyond its own line, on the outer side
    // The frame is widened by a hair because the end lies right on its border, where rounding
    // could put it just outside.
    EXPECT_TRUE(canvas.nodeFrame(u"r"_s).adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(waits->end));
    EXPECT_EQ(waits->head[0], waits->end);
    EXPECT_FALSE(canvas.edgeGeometry(graph.edges[2])); // nothing at all, not even the label
    // Start and end coincide, so the line has no direction, and dividing by its length of zero
    // would give NaN. Everything stays at the node's centre instead.
    const auto self = canvas.edgeGeometry(graph.edges[3]);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->start, p);
    EXPECT_EQ(self->end, p);
    EXPECT_EQ(self->labelCentre, p);
    // An unknown id has no position and counts as (0, 0), so the 170 by 90 frame is centred there:
    // it begins at -85, -45.
    EXPECT_EQ(canvas.nodeFrame(u"nowhere"_s), QRectF(-85, -45, 170, 90));
}

TEST(DeadlockGraphView, EmptyAndSingleNodeCanvases) {
    DeadlockGraphView empty{DeadlockGraph{}};
    // An empty graph still gets a canvas with room for one 170 by 90 node and 40 points on each
    // side. The widget adds 8 around it: 250 + 16 = 266 and 170 + 16 = 186.
    EXPECT_EQ(empty.canvas()->size(), QSize(250, 170));
    EXPECT_EQ(empty.canvas()->pos(), QPoint(8, 8));
    EXPECT_EQ(empty.widget()->size(), QSize(266, 186));

    DeadlockGraph one;
    one.resources = {resourceNamed(u"r0"_s, u"pagelock"_s, u"X"_s)};
    DeadlockGraphView single{one};
    // The single node sits in the middle of a 250 by 170 area, so the point (125, 85) hits it in
    // both tooltip checks.
    EXPECT_EQ(single.canvas()->nodeFrame(u"r0"_s).center(), QPointF(125, 85));
    EXPECT_EQ(single.canvas()->tooltip({125, 85}), u"Lock mode X"_s);
    one.resources[0].mode.reset();
    // The result is no value at all, not an empty text, and it comes from a new canvas built on
    // the changed graph.
    EXPECT_FALSE(DeadlockGraphCanvas(one).tooltip({125, 85})); // no mode, no tooltip
}

// Gives each test a fresh, shown view of the parsed report. The canvas pointer comes from the view
// and is not deleted here, so use it only while view lives.
class DeadlockGraphViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = std::make_unique<DeadlockGraphView>(parsed());
        view->resize(900, 700);
        view->show();
        // A fatal failure here leaves canvas null, but GoogleTest then skips the test body, so the
        // null pointer is never used.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        canvas = view->canvas();
    }
    // Returns the first process whose victim flag matches. Without a match it falls back to the
    // front one, so the list must not be empty; the report has one process of each kind.
    const DeadlockProcess& process(bool victim) const {
        for (const DeadlockProcess& p : canvas->graph().processes)
            if (p.isVictim == victim) return p;
        return canvas->graph().processes.front();
    }
    std::unique_ptr<DeadlockGraphView> view;
    DeadlockGraphCanvas* canvas = nullptr;
};

TEST_F(DeadlockGraphViewTest, VictimIsOutlinedAndCrossedInRed) {
    ASSERT_EQ(canvas->graph().processes.size(), 2u);
    // Two key locks with one owner and one waiter each make four edges.
    ASSERT_EQ(canvas->graph().edges.size(), 4u);
    const QImage shot = canvas->grab().toImage();
    // The grab is in device pixels while frames are in points. At a ratio of 2 the point 10 is
    // found at pixel 20; without the factor the samples would miss the thin strokes on a dense
    // screen.
    const double ratio = shot.devicePixelRatio();
    const auto pixel = [&](QPointF point) {
        return shot.pixelColor(int(std::floor(point.x() * ratio)), int(std::floor(point.y() * ratio)));
    };
    for (bool victim : {true, false}) {
        // The cross spans the frame inset by 18 on each side, 170 - 36 = 134 by 90 - 36 = 54. Six
        // hundredths along that diagonal is about (26, 21) from the frame's corner.
        const QRectF frame = canvas->nodeFrame(process(victim).id);
        // On the cross near its top-left end, inside the ellipse and clear of the text lines.
        const QPointF onCross = frame.topLeft() + QPointF(18, 18) + QPointF(134, 54) * 0.06;
        // The middle of the outline's stroke at the ellipse's left end: 2 points wide for the victim.
        const QPointF onOutline(frame.left() + (victim ? 1 : 0.5), frame.center().y());
        // The same two points are read on both nodes, so the other process proves that red marks
        // the victim and not every node.
        EXPECT_EQ(reddish(pixel(onCross)), victim) << pixel(onCross).name().toStdString();
        EXPECT_EQ(reddish(pixel(onOutline)), victim) << pixel(onOutline).name().toStdString();
        if (!victim) {
            const QColor accent = canvas->palette().color(QPalette::Highlight);
            const QColor outline = pixel(onOutline);
            // Only the hue is compared, within 20 degrees, because blending with the background
            // shifts a thin line's lightness and saturation.
            EXPECT_LT(std::abs(outline.hue() - accent.hue()), 20) << outline.name().toStdString();
        }
    }

    // Tooltips: the victim's four lines; a resource's lock mode; nothing on empty canvas.
    const QRectF victimFrame = canvas->nodeFrame(process(true).id);
    // The input buffer in the report begins with a line break and ends in spaces; the tooltip
    // shows it trimmed.
    EXPECT_EQ(canvas->tooltip(victimFrame.center()),
              u"Deadlock victim\nDatabase: Shop\nWaiting for: KEY: 7:72057594045595648 (8194443284a0)\n"
              "UPDATE dbo.Orders SET Status = 2 WHERE OrderId = 10248;"_s);
    EXPECT_EQ(canvas->tooltip(canvas->nodeFrame(canvas->graph().resources[0].id).center()), u"Lock mode X"_s);
    // This point lies in the margin, outside any node's frame.
    EXPECT_FALSE(canvas->tooltip({2, 2}));
    const QPoint at = victimFrame.center().toPoint();
    // Sends a real help event to cover the canvas's event handling too, which the direct tooltip
    // calls above bypass. It needs the spot in local and in global coordinates.
    QHelpEvent help(QEvent::ToolTip, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas, &help);
    EXPECT_TRUE(QToolTip::text().startsWith(u"Deadlock victim\n"_s));
    // The tooltip is shared by the whole application, so it is taken down before another test can
    // see it.
    QToolTip::hideText();
}

TEST_F(DeadlockGraphViewTest, ImageIsLightUnderADarkPaletteAndGrabs) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
    dark.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    // With the variable unset the path is empty and no pictures are written; the checks run either
    // way.
    const QString dir = QString::fromUtf8(qgetenv("ORVEK_GRAB_DIR"));
    // The light picture has to be taken before the palette changes.
    if (!dir.isEmpty()) view->grab().save(dir + u"/deadlock-light.png"_s);
    view->setPalette(dark);
    // Lets the pending events of the palette change run before the canvas is grabbed.
    QCoreApplication::processEvents();
    if (!dir.isEmpty()) view->grab().save(dir + u"/deadlock-dark.png"_s);

    const QImage grabbed = canvas->grab().toImage();
    // The dark window colour 2b2b2e has a lightness of about 44, well under 80, and the sampled
    // corner is bare background.
    EXPECT_LT(grabbed.pixelColor(2, 2).lightness(), 80); // the view follows the palette
    const QImage image = canvas->image(2);
    const QSizeF size = canvas->layout().size * 2;
    // Sizes are rounded up, so a fractional layout size loses no part of its last row or column.
    EXPECT_EQ(image.size(), QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
    // At scale 2 the pixel (4, 4) is the point (2, 2), again bare background.
    EXPECT_GT(image.pixelColor(4, 4).lightness(), 200); // the image stays light
    // A long line stays one line, shortened in the middle.
    const QStringList shown = canvas->shownLines(DeadlockLabels::process(process(true)));
    // The victim has a session, a login and an application name, so three lines are expected; the
    // check also guards the indexes below. Shortening in the middle keeps both ends of the name
    // readable, with the ellipsis U+2026 between them.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], u"SPID 61"_s);
    EXPECT_TRUE(shown[2].startsWith(u"Microsoft"_s) && shown[2].endsWith(u"Query"_s) &&
                shown[2].contains(QChar(0x2026)))
        << shown[2].toStdString();
}

} // namespace
} // namespace orvek
