// The plan canvas driven as a user would: clicks, drags, keys, chords, tooltips, copy and pixels.
#include "OrvekUI/Plans/PlanDiagramCanvas.h"
#include "OrvekUI/Plans/PlanDiagramText.h"
#include "OrvekUI/Plans/PlanScroller.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanSteps.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

using Zoom = PlanDiagramCanvas::ZoomCommand;

// Nested Loops (1) over an Index Seek (2, 2 rows) and a Key Lookup (3, with a warning).
PlanStatement lookupPlan() {
    // The ids 1, 2 and 3 are what the tests pass to frame() and setPlan() and compare with the
    // recorded selections, so renumbering a node here breaks them.
    PlanNode root(1, u"Nested Loops"_s, u"Inner Join"_s);
    root.estimatedRows = 2;
    root.operatorCostPercent = 10;
    PlanNode seek(2, u"Index Seek"_s, u"Index Seek"_s);
    seek.estimatedRows = 2;
    seek.operatorCostPercent = 40;
    seek.object = u"[Shop].[dbo].[Orders].[IX_Customer] [o]"_s;
    seek.editExtras().avgRowSize = 11;
    PlanNode lookup(3, u"Key Lookup"_s, u"Key Lookup"_s);
    lookup.estimatedRows = 1;
    // One rebind on top of the first run makes two executions of one row each, which matches the 2
    // rows that the seek feeds into the join.
    lookup.editExtras().estimatedRebinds = 1;
    lookup.operatorCostPercent = 50;
    lookup.warnings = {u"Columns With No Statistics: [o].[Note]"_s};
    lookup.editExtras().isLookup = true;
    // The two inputs are copied into the root here, and the root into the statement below, so
    // their fields have to be filled in before these lines. The order of the children matters too:
    // the tests reach the seek as children[0] and the lookup as children[1].
    root.children = {seek, lookup};
    PlanStatement statement(u"SELECT * FROM dbo.Orders o WHERE o.CustomerID = 5"_s, u"SELECT"_s, 0.0066);
    statement.nodes = root;
    return statement;
}

QKeyEvent key(QEvent::Type type, int code, Qt::KeyboardModifiers modifiers, const QString& text = {},
              quint32 nativeModifiers = 0, bool autoRepeat = false) {
    // The long constructor is used because it is the one that takes native modifiers, which the
    // Caps Lock chord needs. The scan code and the virtual key stay 0. Setting autoRepeat stands
    // for the presses a keyboard sends while a key is held down.
    return QKeyEvent(type, code, modifiers, 0, 0, nativeModifiers, text, autoRepeat);
}

// Each test gets a fresh canvas inside a shown scroll area, with the join plan at zoom 1 and no
// selection. The canvas reports clicks and zoom requests through callbacks, and the two vectors
// record them in order, so a test can check both what was sent and that nothing else was.
class PlanDiagramCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = new PlanDiagramCanvas;
        canvas->setOnSelect([this](qint64 id) { selections.push_back(id); });
        canvas->setOnZoom([this](Zoom z) { zooms.push_back(z); });
        canvas->setPlan(lookupPlan(), std::nullopt, 1);
        // setWidget gives the canvas to the scroll area, which deletes it, so the raw pointer
        // needs no delete of its own.
        area.setWidget(canvas);
        area.resize(300, 200);
        area.show();
        QApplication::setActiveWindow(&area);
        canvas->setFocus();
        // Showing, activating and focusing queue up events. They are delivered here so that a test
        // starts with the scroll bars and the focus already settled.
        QCoreApplication::processEvents();
    }
    // Frames are in diagram units and mouse positions in canvas pixels, hence the factor: a centre
    // at (50, 30) is clicked at (100, 60) at zoom 2. The id must belong to the plan shown, because
    // the optional frame is dereferenced unchecked.
    QPointF centreOf(qint64 id) const { return canvas->diagram()->frame(id)->center() * canvas->zoom(); }
    // The scroll bar values are the canvas point shown at the top left of the viewport, so panning
    // shows up as a change in this point.
    QPoint origin() const { return {area.horizontalScrollBar()->value(), area.verticalScrollBar()->value()}; }
    // The event is a parameter by value because sendEvent needs an object it can modify. Its
    // accepted flag is lost on return, so the tests that look at the flag build their own event.
    void send(QKeyEvent event) { QApplication::sendEvent(canvas, &event); }

    QScrollArea area;
    PlanDiagramCanvas* canvas = nullptr;
    std::vector<qint64> selections;
    std::vector<Zoom> zooms;
};

TEST_F(PlanDiagramCanvasTest, AnEqualStatementCostsNoLayout) {
    ASSERT_TRUE(canvas->diagram());
    EXPECT_EQ(canvas->layouts(), 1);
    EXPECT_EQ(canvas->size(), canvas->diagram()->size.toSize());
    EXPECT_EQ(canvas->accessibleName(), u"Execution plan diagram, 3 steps"_s);

    // This is a newly built statement with equal contents, so the unchanged layout count shows
    // that plans are compared by value. The selection and the zoom change without a new layout.
    canvas->setPlan(lookupPlan(), 2, 2);
    EXPECT_EQ(canvas->layouts(), 1);
    EXPECT_EQ(canvas->selected(), 2);
    // The size is scaled first and rounded afterwards. With a width of 100.3 that gives 201, where
    // doubling the rounded 100 would give 200.
    EXPECT_EQ(canvas->size(), (canvas->diagram()->size * 2).toSize());

    // A statement without operators drops the diagram left by the plan before it. Size, accessible
    // name and tooltip then have to work with no diagram at all.
    PlanStatement empty(u"SET NOCOUNT ON"_s, u"SET ON/OFF"_s, 0);
    canvas->setPlan(empty, std::nullopt, 2);
    EXPECT_FALSE(canvas->diagram());
    EXPECT_EQ(canvas->size(), QSize(0, 0));
    EXPECT_EQ(canvas->accessibleName(), u"Execution plan diagram, 0 steps"_s);
    EXPECT_FALSE(canvas->tooltip({10, 10}));
}

TEST_F(PlanDiagramCanvasTest, ClicksSelectCardsAndPanElsewhere) {
    area.resize(200, 150); // the diagram is larger: both axes scroll
    QCoreApplication::processEvents();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centreOf(3).toPoint());
    EXPECT_EQ(selections, std::vector<qint64>{3});

    // Empty space: a drag pans (content follows the pointer) and selects nothing.
    const QPoint empty = (canvas->diagram()->frame(1)->bottomLeft() + QPointF(4, 20)).toPoint();
    // The point is found by an offset from the first card, so this guards the rest of the test: if
    // a layout change put a card there, the press would select instead of pan.
    ASSERT_FALSE(canvas->nodeID(empty));
    // Starting away from 0 leaves room to scroll both ways, so neither end of a scroll bar can
    // hide a wrong direction or distance.
    area.horizontalScrollBar()->setValue(60);
    area.verticalScrollBar()->setValue(60);
    QTest::mousePress(canvas, Qt::LeftButton, {}, empty);
    EXPECT_EQ(canvas->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(canvas, empty + QPoint(-20, -10));
    // The pointer moved by (-20, -10) and the content follows it, so the origin moves the opposite
    // way: 60 + 20 = 80 and 60 + 10 = 70.
    EXPECT_EQ(origin(), QPoint(80, 70));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, empty + QPoint(-20, -10));
    EXPECT_EQ(selections.size(), 1u);
    // Qt sets this attribute in setCursor and clears it in unsetCursor. False therefore means that
    // the canvas gave its cursor up, not that it set an arrow of its own.
    EXPECT_FALSE(canvas->testAttribute(Qt::WA_SetCursor));

    // With Space held a press on a card pans instead of selecting; repeats push one cursor.
    send(key(QEvent::KeyPress, Qt::Key_Space, {}, u" "_s));
    send(key(QEvent::KeyPress, Qt::Key_Space, {}, u" "_s, 0, true));
    EXPECT_EQ(canvas->cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(canvas, Qt::LeftButton, {}, centreOf(2).toPoint());
    EXPECT_EQ(canvas->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, centreOf(2).toPoint());
    // Space is still down after the button is released, so the cursor goes back to the open hand
    // and is not cleared yet.
    EXPECT_EQ(canvas->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(selections.size(), 1u);
    send(key(QEvent::KeyRelease, Qt::Key_Space, {}, u" "_s));
    // One release ends the mode although two presses came in, so the repeated press must not have
    // been counted as a second one.
    EXPECT_FALSE(canvas->testAttribute(Qt::WA_SetCursor));
}

TEST_F(PlanDiagramCanvasTest, ArrowKeysPanAndZoomChordsGoToTheHost) {
    area.resize(200, 150);
    QCoreApplication::processEvents();
    send(key(QEvent::KeyPress, Qt::Key_Right, {}));
    send(key(QEvent::KeyPress, Qt::Key_Down, {}));
    // One press of an arrow key scrolls by 40 along its axis.
    EXPECT_EQ(origin(), QPoint(40, 40));
    send(key(QEvent::KeyPress, Qt::Key_Up, {}));
    send(key(QEvent::KeyPress, Qt::Key_Up, {}));
    EXPECT_EQ(origin(), QPoint(40, 0)); // stops at the top
    QKeyEvent shifted = key(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    // QWidget makes event() protected while QObject has it public, hence the cast. The direct call
    // also avoids QApplication, which would pass an ignored key on to the parent widgets and let
    // the scroll area move. The event starts out accepted, so the flag below turns false only if
    // the canvas ignores it.
    static_cast<QObject*>(canvas)->event(&shifted); // not handled here: left to the scroll area
    EXPECT_FALSE(shifted.isAccepted());
    EXPECT_EQ(origin(), QPoint(40, 0));

    // An empty sent means that the canvas must leave the chord alone. Control with 0 is such a
    // case, since fit needs Alt as well.
    const struct {
        int code;
        Qt::KeyboardModifiers modifiers;
        quint32 native;
        std::optional<Zoom::Kind> sent;
    } chords[] = {
        {Qt::Key_Equal, Qt::ControlModifier, 0, Zoom::Kind::zoomIn},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 0, Zoom::Kind::zoomIn},
        {Qt::Key_Minus, Qt::ControlModifier, 0, Zoom::Kind::zoomOut},
        {Qt::Key_0, Qt::ControlModifier | Qt::AltModifier, 0, Zoom::Kind::fit},
        {Qt::Key_0, Qt::ControlModifier, 0, std::nullopt},
        {Qt::Key_Equal, Qt::ControlModifier, 0x2, std::nullopt}, // Caps Lock on
    };
    for (const auto& c : chords) {
        zooms.clear();
        // Qt sends ShortcutOverride before it looks for a matching shortcut, and accepting it
        // makes the key arrive as an ordinary press. The answer here has to agree with what the
        // press below does, or a chord would be claimed and then dropped, or handled but lost to a
        // shortcut elsewhere.
        QKeyEvent override = key(QEvent::ShortcutOverride, c.code, c.modifiers, {}, c.native);
        QApplication::sendEvent(canvas, &override);
        EXPECT_EQ(override.isAccepted(), c.sent.has_value()) << c.code;
        send(key(QEvent::KeyPress, c.code, c.modifiers, {}, c.native));
        if (c.sent) {
            // The count is asserted first because the next line reads zooms[0].
            ASSERT_EQ(zooms.size(), 1u) << c.code;
            EXPECT_EQ(zooms[0].kind, *c.sent);
        } else {
            EXPECT_TRUE(zooms.empty()) << c.code;
        }
    }

    zooms.clear();
    // The pixel delta is empty and the angle delta is 120, one notch of an ordinary wheel. With
    // Control held it becomes a scale by 1.25 that carries the pointer position, which lets the
    // host keep that point in place.
    QWheelEvent wheel(QPointF(30, 40), canvas->mapToGlobal(QPointF(30, 40)), {}, {0, 120}, Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zooms[0], (Zoom{Zoom::Kind::scale, 1.25, QPointF(30, 40)}));
    EXPECT_FALSE(PlanDiagramCanvas::zoomCommand(0));
    // The factor is one plus the amount given, so 0.1 gives 1.1, while an amount of 0 gives no
    // command at all.
    EXPECT_EQ(PlanDiagramCanvas::zoomCommand(0.1)->factor, 1.1);
}

TEST_F(PlanDiagramCanvasTest, TooltipsPreferBadgesThenCardsThenArrows) {
    const PlanStatement statement = lookupPlan();
    const PlanSteps steps(*statement.nodes);
    const QRectF lookupFrame = *canvas->diagram()->frame(3);
    EXPECT_EQ(canvas->tooltip(centreOf(3)),
              PlanDiagramText::nodeTooltip(statement.nodes->children[1], statement, steps));

    // Only the notes by node id are new here, and the layout count below stays at 1, so badges are
    // not part of what triggers a layout.
    canvas->setPlan(statement, std::nullopt, 1, {{3, u"Covered by a suggested index"_s}});
    EXPECT_EQ(canvas->tooltip(PlanDiagramCanvas::badgeRect(lookupFrame).center()),
              u"Covered by a suggested index"_s);
    EXPECT_EQ(canvas->layouts(), 1);

    const PlanDiagram::Edge edge = canvas->diagram()->edges.front();
    // The first input is level with its operator, so its arrow runs straight and the midpoint of
    // its two ends lies on the shaft. For an input further down the arrow bends, and this midpoint
    // could miss it.
    const QPointF onShaft((edge.start.x() + edge.end.x()) / 2, (edge.start.y() + edge.end.y()) / 2);
    const auto tip = canvas->tooltip(onShaft);
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->contains(u"Estimated Number of Rows: "_s)) << tip->toStdString();
    EXPECT_FALSE(canvas->tooltip(QPointF(canvas->width() - 2, canvas->height() - 2)));
}

TEST_F(PlanDiagramCanvasTest, CopyWritesTheSelectedOperatorOnly) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is shared by the whole process, so a known text is put there first. Finding it
    // again after a trigger shows that nothing was written.
    clipboard->setText(u"kept"_s);
    EXPECT_FALSE(canvas->copyAction()->isEnabled());
    // Triggering a disabled QAction does nothing, so this covers the case without a selection.
    canvas->copyAction()->trigger();
    EXPECT_EQ(clipboard->text(), u"kept"_s);

    canvas->setPlan(lookupPlan(), 42, 1); // not an operator of this statement
    // The action is enabled by having a selection, not by finding its operator. The lookup happens
    // on trigger, and with the unknown id 42 it leaves the clipboard as it was.
    EXPECT_TRUE(canvas->copyAction()->isEnabled());
    canvas->copyAction()->trigger();
    EXPECT_EQ(clipboard->text(), u"kept"_s);

    canvas->setPlan(lookupPlan(), 2, 1);
    // This copy goes through the keyboard, so it checks the shortcut as well as the text.
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    const PlanStatement statement = lookupPlan();
    EXPECT_EQ(clipboard->text(), PlanDiagramText::copyText(statement.nodes->children[0], statement,
                                                           PlanSteps(*statement.nodes)));
}

TEST_F(PlanDiagramCanvasTest, DrawsTheSelectionOutlineInTheAccentAtEveryZoom) {
    for (double zoom : {0.5, 1.0, 2.0}) {
        canvas->setPlan(lookupPlan(), 2, zoom);
        const QImage image = canvas->grab().toImage();
        const QRectF frame = *canvas->diagram()->frame(2);
        // The left edge of the selected card, one unit in from the frame, at its middle.
        const QPoint edge = (QPointF(frame.left() + 1.5, frame.center().y()) * zoom).toPoint();
        const QColor accent = canvas->palette().color(QPalette::Highlight);
        const QColor drawn = image.pixelColor(edge);
        // Smoothing blends the line with what lies behind it, which shifts its brightness and
        // saturation. Comparing the hue, within 12 degrees, allows for that.
        EXPECT_LT(std::abs(drawn.hue() - accent.hue()), 12) << zoom << " " << drawn.name().toStdString();
        const QColor background = image.pixelColor(1, 1);
        EXPECT_EQ(background, canvas->palette().color(QPalette::Base)) << zoom;
    }
}

// The shafts of an operator's many inputs run down one line past the part of the canvas painted:
// held to it, they are one stroke, drawn as opaque as the translucent strokes over each other
// (the widest sixteen at most) would leave it.
TEST_F(PlanDiagramCanvasTest, ManyInputsAlongOneLineLookAsTheirStrokesOverEachOther) {
    struct Case {
        int inputs;
        int overlays; // the shafts drawn through the painted part
    };
    // With 4 inputs the first goes straight across and the shafts of the other 3 pass the probe.
    // With 40 inputs 39 would pass, and the limit of 16 applies.
    for (const Case c : {Case{4, 3}, Case{40, 16}}) {
        PlanNode root(0, u"Concatenation"_s, u"Concatenation"_s);
        for (int i = 1; i <= c.inputs; ++i) {
            PlanNode input(i, u"Constant Scan"_s, u"Constant Scan"_s);
            input.estimatedRows = 1000;
            root.children.push_back(input);
        }
        PlanStatement statement(u"SELECT 1 UNION ALL SELECT 2"_s, u"SELECT"_s, 0.01);
        statement.nodes = root;
        canvas->setPlan(statement, std::nullopt, 1);
        const PlanDiagram& diagram = *canvas->diagram();
        ASSERT_EQ(diagram.edges.size(), size_t(c.inputs));
        // Between the first input, level with the operator, and the second: every later input's
        // shaft passes there and runs on below.
        const PlanDiagram::Edge& second = diagram.edges[1];
        const double x = (second.start.x() + second.end.x()) / 2;
        const double y = (diagram.edges[0].start.y() + second.start.y()) / 2;
        // The region is 40 pixels square around the probe, so the shafts enter and leave it and
        // only their part inside is painted.
        const QRect painted(int(x) - 20, int(y) - 20, 40, 40);
        QImage image(painted.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        canvas->render(&image, QPoint(), QRegion(painted));
        // render() puts the top left of the region at the image's origin, so the probe moves by
        // the same amount.
        const QColor drawn = image.pixelColor(int(x) - painted.left(), int(y) - painted.top());
        const QColor line = ExplorerColors::secondary(canvas->palette());
        const QColor base = canvas->palette().color(QPalette::Base);
        // Each stroke covers a share a of what is below it, so (1 - a) to the power of the stroke
        // count still shows through. For an opaque line colour a is 0.55: three strokes leave
        // 0.45³, about 0.09, and sixteen leave next to nothing.
        const double through = std::pow(1 - line.alphaF() * 0.55, c.overlays);
        const auto expected = [&](double l, double b) { return l * (1 - through) + b * through; };
        // The tolerance is three steps of an 8-bit channel, which takes up the rounding of
        // repeated blending.
        EXPECT_NEAR(drawn.redF(), expected(line.redF(), base.redF()), 3.0 / 255) << c.inputs;
        EXPECT_NEAR(drawn.greenF(), expected(line.greenF(), base.greenF()), 3.0 / 255) << c.inputs;
        EXPECT_NEAR(drawn.blueF(), expected(line.blueF(), base.blueF()), 3.0 / 255) << c.inputs;
    }
}

TEST_F(PlanDiagramCanvasTest, DrawsPlansAsTheServerWritesThem) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/plans/actual_parallel.sqlplan"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto document = PlanDocument::parse(1, QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(document.has_value());
    for (const PlanStatement& statement : document->statements) {
        // Statements without operators are also given to the canvas before they are skipped, so
        // switching to and from an empty plan is exercised too.
        canvas->setPlan(statement, std::nullopt, 1);
        if (!statement.nodes) continue;
        EXPECT_FALSE(canvas->grab().isNull());
        for (const PlanDiagram::Node& node : canvas->diagram()->nodes)
            EXPECT_TRUE(canvas->tooltip(node.frame.center())) << node.id;
    }
    // The pictures are for looking at and are written only when the variable names a directory.
    // Nothing below is checked.
    if (const char* dir = getenv("ORVEK_GRAB_DIR")) {
        for (const bool dark : {false, true}) {
            // Each pass starts from the application's palette, so the light picture uses it
            // unchanged and the dark one keeps it for the roles not set here.
            QPalette palette = QApplication::palette();
            if (dark) {
                palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
                palette.setColor(QPalette::WindowText, Qt::white);
                palette.setColor(QPalette::Base, QColor(0x25, 0x25, 0x25));
                palette.setColor(QPalette::Text, Qt::white);
                palette.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
                palette.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
            }
            canvas->setPalette(palette);
            canvas->setPlan(document->statements.front(), canvas->diagram()->nodes[1].id, 1);
            canvas->grab().save(QString::fromUtf8(dir) +
                                (dark ? u"/plan-canvas-dark.png"_s : u"/plan-canvas-light.png"_s));
        }
    }
}

// The cards of steps that never ran, of a scan split over threads and of a FOR XML step say what
// happened, and a figure that is the optimizer's guess reads "about".
TEST_F(PlanDiagramCanvasTest, CardsSayWhatRanAndMarkEstimates) {
    struct Case {
        const char* fixture;
        size_t statement;
        qint64 node;
        QString summary;
    };
    // The second value is an index into the document's statements and the third a NodeId, not a
    // position in the tree.
    const Case cases[] = {
        {"never_ran_scan.sqlplan", 0, 3, u"Never ran"_s},
        {"never_ran_scan.sqlplan", 0, 2, u"Reads all 900 rows of A"_s},
        {"parallel_scan.sqlplan", 1, 1, u"Reads about 4,000 rows of F"_s},
        {"for_xml_json.sqlplan", 0, 0, u"Builds XML (FOR XML)"_s},
    };
    const char* dir = getenv("ORVEK_GRAB_DIR");
    for (const Case& c : cases) {
        QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/plans/") + QString::fromUtf8(c.fixture));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto document = PlanDocument::parse(1, QString::fromUtf8(file.readAll()));
        ASSERT_TRUE(document.has_value());
        const PlanStatement& statement = document->statements[c.statement];
        canvas->setPlan(statement, c.node, 1);
        const PlanNode* node = nullptr;
        // The tree is searched with a stack of pointers into the statement, which stay valid
        // because neither the document nor its nodes change meanwhile. The loop stops at the
        // match, and an id that is not in the plan leaves node null for the assert below.
        std::vector<const PlanNode*> pending{&*statement.nodes};
        while (!pending.empty() && !node) {
            const PlanNode* at = pending.back();
            pending.pop_back();
            if (at->id == c.node) node = at;
            for (const PlanNode& child : at->children)
                pending.push_back(&child);
        }
        ASSERT_NE(node, nullptr) << c.fixture;
        const PlanSteps steps(*statement.nodes);
        // The summary is read from the text functions, not from the canvas. What the canvas draws
        // for it can be seen only in the saved pictures.
        EXPECT_EQ(PlanDiagramText::box(*node, PlanExplainer::explain(*node, statement, steps)).summary,
                  c.summary)
            << c.fixture;
        if (!dir) continue;
        for (const bool dark : {false, true}) {
            QPalette palette = QApplication::palette();
            if (dark) {
                palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
                palette.setColor(QPalette::WindowText, Qt::white);
                palette.setColor(QPalette::Base, QColor(0x25, 0x25, 0x25));
                palette.setColor(QPalette::Text, Qt::white);
                palette.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
                palette.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
            }
            canvas->setPalette(palette);
            canvas->setPlan(statement, c.node, 1);
            // The name is built from the part of the fixture before its first dot, the statement
            // index and the theme, as in plan-cards-parallel_scan-1-dark.png.
            canvas->grab().save(QString::fromUtf8(dir) + u"/plan-cards-"_s +
                                QString::fromUtf8(c.fixture).section(u'.', 0, 0) + u"-"_s +
                                QString::number(c.statement) + (dark ? u"-dark.png"_s : u"-light.png"_s));
        }
    }
}

} // namespace
} // namespace orvek
