/*
 * Checks the step numbers given to a plan's operators and the diagram laid out from the same tree.
 * Small trees built by hand go through PlanSteps or PlanLayout::layout, and the results are
 * compared with exact coordinates. Steps number children before their parent, while diagram nodes
 * are listed parent first, and the expected lists and indexes below rely on that difference. Other
 * tests build diagrams directly from boxes, copy and move them, and look up nodes by id, point or
 * area.
 */
#include "PlanFixtures.h"
#include "SQLKit/Plans/PlanLayout.h"
#include "SQLKit/Plans/PlanSteps.h"
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every operator gets the same names, since only the ids and the shape of the tree matter to these
// tests.
PlanNode op(qint64 id, std::vector<PlanNode> children = {}) {
    PlanNode n(id, u"Op"_s, u"Op"_s);
    n.children = std::move(children);
    return n;
}

std::vector<qint64> ids(const PlanDiagram& d) {
    std::vector<qint64> result;
    for (const auto& n : d.nodes)
        result.push_back(n.id);
    return result;
}

} // namespace

// A parent is numbered after all its inputs: 1 finishes before 2, then 3, and the root 4 comes
// last.
TEST(PlanSteps, PostOrderNumbering) {
    const PlanNode root = op(4, {op(2, {op(1)}), op(3)});
    const PlanSteps steps(root);
    EXPECT_EQ(steps.order, (std::vector<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(steps.step(1), 1);
    EXPECT_EQ(steps.step(4), 4);
    EXPECT_EQ(steps.label(4), u"Step 4 of 4"_s);
    EXPECT_EQ(steps.count(), 4);
    // An id the plan doesn't hold gives neither a step nor a label.
    EXPECT_FALSE(steps.step(9));
    EXPECT_FALSE(steps.label(9));

    const PlanSteps single(op(7));
    EXPECT_EQ(single.label(7), u"Step 1 of 1"_s);

    // A malformed plan repeating an id: both get a place, the one finished first gives the step.
    const PlanSteps twice(op(5, {op(5), op(6)}));
    // The child 5 finishes first, then 6, then the root 5. The root's own place is third, yet
    // step(5) answers 1.
    EXPECT_EQ(twice.order, (std::vector<qint64>{5, 6, 5}));
    EXPECT_EQ(twice.step(5), 1);
}

TEST(PlanLayout, DefaultGrid) {
    struct Case {
        const char* name;
        PlanNode root;
        std::vector<QRectF> frames;
        QSizeF size;
    };
    // Boxes are 168 by 132 with a margin of 16. Each depth moves 224 to the right and each further
    // row 156 down. The chain is thus 16 + 2 * 224 + 168 + 16 = 648 wide, and the three rows of
    // the subtree case are 16 + 2 * 156 + 132 + 16 = 476 high.
    const Case cases[] = {
        {"single", op(1), {QRectF(16, 16, 168, 132)}, QSizeF(200, 164)},
        {"chain",
         op(1, {op(2, {op(3)})}),
         {QRectF(16, 16, 168, 132), QRectF(240, 16, 168, 132), QRectF(464, 16, 168, 132)},
         QSizeF(648, 164)},
        {"two leaves",
         op(1, {op(2), op(3)}),
         {QRectF(16, 16, 168, 132), QRectF(240, 16, 168, 132), QRectF(240, 172, 168, 132)},
         QSizeF(424, 320)},
        // The second input starts below the whole subtree of the first, not just below its box.
        {"subtree",
         op(1, {op(2, {op(4), op(5)}), op(3)}),
         {QRectF(16, 16, 168, 132), QRectF(240, 16, 168, 132), QRectF(464, 16, 168, 132),
          QRectF(464, 172, 168, 132), QRectF(240, 328, 168, 132)},
         QSizeF(648, 476)},
    };
    for (const auto& c : cases) {
        const PlanDiagram d = PlanLayout::layout(c.root);
        // Stops before the loop, which indexes the nodes by the number of expected frames.
        ASSERT_EQ(d.nodes.size(), c.frames.size()) << c.name;
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(d.nodes[i].frame, c.frames[i]) << c.name << " " << i;
        EXPECT_EQ(d.size, c.size) << c.name;
        // Every node but the root has one arrow, to its parent.
        EXPECT_EQ(d.edges.size(), c.frames.size() - 1) << c.name;
    }
    const PlanDiagram d = PlanLayout::layout(op(1, {op(2, {op(4), op(5)}), op(3)}));
    // A parent comes before its inputs, and a whole subtree before the next input. The frames in
    // the table above are listed in this same order.
    EXPECT_EQ(ids(d), (std::vector<qint64>{1, 2, 4, 5, 3}));
    EXPECT_EQ(d.nodes[2].depth, 2);
    ASSERT_EQ(d.edges.size(), 4u);
    EXPECT_EQ(d.edges[0].child, 2);
    EXPECT_EQ(d.edges[0].parent, 1);
    // An arrow runs from the middle of the child's left side to the middle of the parent's right
    // side: y is 16 + 132 / 2 = 82, and the parent ends at x = 16 + 168 = 184.
    EXPECT_EQ(d.edges[0].start, QPointF(240, 82));
    EXPECT_EQ(d.edges[0].end, QPointF(184, 82));
    EXPECT_EQ(d.edges[3].child, 3);
    // Node 3 sits on the third row, at y = 328, so its arrow starts at 328 + 66 = 394.
    EXPECT_EQ(d.edges[3].start, QPointF(240, 394));
}

// An arrow carries the actual rows when there are any on record, and a recorded 0 counts as such
// rather than falling back to the estimate of 100. Without them it carries the estimate over all
// executions: 10 rows times 1 + 4 rebinds is 50.
TEST(PlanLayout, EdgeRows) {
    PlanNode actual = op(2), zero = op(3), estimated = op(4);
    actual.actualRows = 7;
    actual.estimatedRows = 100;
    zero.actualRows = 0;
    zero.estimatedRows = 100;
    estimated.estimatedRows = 10;
    estimated.editExtras().estimatedRebinds = 4;
    const PlanDiagram d = PlanLayout::layout(op(1, {actual, zero, estimated}));
    ASSERT_EQ(d.edges.size(), 3u);
    EXPECT_DOUBLE_EQ(d.edges[0].rows, 7);
    EXPECT_DOUBLE_EQ(d.edges[1].rows, 0);
    EXPECT_DOUBLE_EQ(d.edges[2].rows, 50);
}

// The arrows are made from the boxes when read: a copy, a moved diagram and an assigned one each
// read their own boxes, never those of the diagram they came from.
TEST(PlanLayout, CopiedMovedAndAssignedDiagramsReadTheirArrowsFromTheirOwnBoxes) {
    const PlanDiagram laidOut = PlanLayout::layout(op(1, {op(2, {op(4), op(5)}), op(3)}));
    const std::vector<PlanDiagram::Edge> arrows(laidOut.edges.begin(), laidOut.edges.end());
    ASSERT_EQ(arrows.size(), 4u);
    EXPECT_EQ(arrows[1].child, 4);
    EXPECT_EQ(arrows[1].parent, 2);
    EXPECT_EQ(arrows[1].end, QPointF(408, 82));
    // Held by pointer so that it can be overwritten and then destroyed before the others are read.
    // A diagram still reading its arrows from this one's boxes would show the wrong arrows or
    // touch freed memory.
    auto source = std::make_unique<PlanDiagram>(laidOut);
    PlanDiagram copied(*source);
    PlanDiagram movedFrom(*source);
    PlanDiagram moved(std::move(movedFrom));
    PlanDiagram assigned;
    EXPECT_TRUE(assigned.edges.empty());
    assigned = *source;
    PlanDiagram moveAssigned;
    moveAssigned = PlanDiagram(*source);
    *source = PlanLayout::layout(op(9, {op(8)}));
    source.reset();
    for (const PlanDiagram* d : {&copied, &moved, &assigned, &moveAssigned}) {
        EXPECT_EQ(*d, laidOut);
        EXPECT_EQ(std::vector<PlanDiagram::Edge>(d->edges.begin(), d->edges.end()), arrows);
        EXPECT_EQ(d->edges.front(), arrows.front());
        EXPECT_EQ(d->edges.back(), arrows.back());
    }
}

// Boxes are read back exactly as they were placed, whether they keep to a laid-out grid (one size,
// one left side a depth, ids counting up from 0) or leave it anywhere along the way.
TEST(PlanLayout, BoxesReadBackAsPlaced) {
    using Node = PlanDiagram::Node;
    const QRectF box(16, 16, 168, 132);
    struct Case {
        const char* name;
        std::vector<Node> nodes;
    };
    // After the plain grid, each row departs from it in one respect: gaps in the ids, a different
    // first id, an id beyond 32 bits, a height of 133, a left side one unit off, or depths that
    // skip ahead or go below 0. Some depart only at the last node, after earlier ones have fitted.
    const Case cases[] = {
        {"grid", {{0, box, 0}, {1, box.translated(224, 0), 1}, {2, box.translated(224, 156.5), 1}}},
        {"ids apart", {{0, box, 0}, {7, box.translated(224, 0), 1}, {-3, box.translated(224, 156), 1}}},
        {"ids from 5", {{5, box, 0}, {6, box.translated(224, 0), 1}}},
        {"wide id", {{0, box, 0}, {qint64(1) << 40, box.translated(224, 0), 1}, {2, box, 0}}},
        {"other size", {{0, box, 0}, {1, QRectF(240, 16, 168, 133), 1}, {2, box.translated(224, 156), 1}}},
        {"other left", {{0, box, 0}, {1, box.translated(224, 0), 1}, {2, box.translated(225, 156), 1}}},
        {"skipped depth",
         {{0, box, 0},
          {1, box.translated(0, 156), 0},
          {2, box.translated(448, 312), 2},
          {3, box.translated(224, 468), 1}}},
        {"too deep", {{0, box, 0}, {1, box.translated(224, 0), 5}}},
        {"negative depth", {{0, box, -1}}},
    };
    for (const Case& c : cases) {
        // One parent entry for each node after the first, all naming position 0; it is a position
        // and not an id, as the case counting from 5 has no id 0. The cases must hold at least one
        // node, or the unsigned size would wrap.
        std::vector<qint32> parents(c.nodes.size() - 1, 0);
        std::vector<double> rows(c.nodes.size() - 1, 1);
        const PlanDiagram d(c.nodes, parents, rows, QSizeF(1000, 1000));
        ASSERT_EQ(d.nodes.size(), c.nodes.size()) << c.name;
        EXPECT_EQ(std::vector<Node>(d.nodes.begin(), d.nodes.end()), c.nodes) << c.name;
        for (size_t i = 0; i < c.nodes.size(); ++i) {
            // Compared exactly: the rectangles' own comparison forgives a rounding.
            const QRectF read = d.nodes[i].frame, placed = c.nodes[i].frame;
            EXPECT_TRUE(read.x() == placed.x() && read.y() == placed.y() && read.width() == placed.width() &&
                        read.height() == placed.height())
                << c.name << " " << i;
            EXPECT_EQ(d.frame(c.nodes[i].id), c.nodes[i].frame) << c.name << " " << i;
        }
        // A lone node has no arrows, so there is no last one to read.
        if (c.nodes.size() > 1) {
            const QRectF last = c.nodes.back().frame;
            EXPECT_EQ(d.edges.back().start, QPointF(last.x(), last.y() + last.height() / 2)) << c.name;
        }
        EXPECT_EQ(d, PlanDiagram(c.nodes, parents, rows, QSizeF(1000, 1000))) << c.name;
    }
}

TEST(PlanLayout, HitTests) {
    const PlanDiagram d = PlanLayout::layout(op(1, {op(2), op(3)}));
    EXPECT_EQ(d.frame(3), QRectF(240, 172, 168, 132));
    EXPECT_FALSE(d.frame(9));
    // The left and top sides belong to a box, the right and bottom sides do not. The root covers x
    // from 16 up to but not including 184, and y from 16 up to but not including 148.
    EXPECT_EQ(d.node(QPointF(16, 16))->id, 1);
    EXPECT_EQ(d.node(QPointF(239.9, 171.9)), std::nullopt); // in a gap
    EXPECT_FALSE(d.node(QPointF(184, 50)));                 // right side of the root
    EXPECT_FALSE(d.node(QPointF(50, 148)));                 // bottom side of the root
    EXPECT_EQ(d.node(QPointF(407, 303))->id, 3);
    // The area spans x 200 to 300 and y 100 to 200. It starts past the root's right side at 184
    // and only partly covers boxes 2 and 3, which is enough for both to be returned.
    const auto visible = d.nodesIn(QRectF(200, 100, 100, 100));
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0].id, 2);
    EXPECT_EQ(visible[1].id, 3);
    EXPECT_TRUE(d.nodesIn(QRectF(0, 0, 10, 10)).empty());

    // Repeated ids: the first node placed keeps the id.
    const PlanDiagram twice = PlanLayout::layout(op(5, {op(6), op(5)}));
    EXPECT_EQ(twice.nodes.size(), 3u);
    // Here the root wins because it is placed first, whereas in PlanSteps the child with the same
    // id wins because it finishes first.
    EXPECT_EQ(twice.frame(5), QRectF(16, 16, 168, 132));
}

// The fixture nests 1000 operators, numbered from 0 at the root to 999 at the deepest, so the
// deepest is step 1 and the root step 1000.
TEST(PlanLayout, DeepPlanWithoutRecursion) {
    const auto parsed = ShowPlan::parse(PlanFixtures::nested(1000));
    ASSERT_TRUE(parsed);
    const PlanNode& root = *parsed->front().nodes;
    const PlanSteps steps(root);
    EXPECT_EQ(steps.step(0), 1000);
    EXPECT_EQ(steps.step(999), 1);
    const PlanDiagram d = PlanLayout::layout(root);
    EXPECT_EQ(d.nodes.size(), 1000u);
    // A single row of 1000 columns: 999 moves of 224, then the last box and both margins.
    EXPECT_EQ(d.size, QSizeF(16 + 999 * 224 + 168 + 16, 164));
}
