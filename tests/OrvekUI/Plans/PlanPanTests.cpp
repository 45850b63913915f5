// Panning arithmetic and the scroller that keeps a plan diagram's "More" state.
#include "OrvekUI/Plans/PlanPan.h"
#include "OrvekUI/Plans/PlanScroller.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvek {
namespace {

// The offset moves against the pointer, so x becomes 100 - 10 = 90. The flag only turns the
// vertical sign round: y is 100 + 10 = 110 with true and 90 with false.
TEST(PlanPan, DragFollowsThePointerInBothAxes) {
    EXPECT_EQ(PlanPan::dragged({100, 100}, {10, 10}, true), QPointF(90, 110));
    EXPECT_EQ(PlanPan::dragged({100, 100}, {10, 10}, false), QPointF(90, 90));
}

TEST(PlanPan, ClampMoreRightAndPageRight) {
    // The largest x offset is 1000 - 400 = 600. The last argument of clamped() is the current
    // offset, which supplies y 7 when that axis has nothing to scroll.
    const QSizeF content(1000, 300), viewport(400, 500);
    // x scrolls, y doesn't (content is shorter than the viewport): y stays where it is.
    EXPECT_EQ(PlanPan::clamped({-50, -50}, content, viewport, {10, 7}), QPointF(0, 7));
    EXPECT_EQ(PlanPan::clamped({900, 900}, content, viewport, {10, 7}), QPointF(600, 7));
    // With content 1000 high the y axis scrolls too, so -50 clamps to 0 instead of keeping 7.
    EXPECT_EQ(PlanPan::clamped({-50, -50}, {1000, 1000}, viewport, {10, 7}), QPointF(0, 0));

    // More than one point must remain: at 598.5 there is 1.5 left and it counts, at 599 exactly 1
    // and it doesn't.
    const struct {
        double x;
        bool more;
    } edges[] = {{0, true}, {598.5, true}, {599, false}, {600, false}};
    for (const auto& e : edges)
        EXPECT_EQ(PlanPan::hasMoreRight({e.x, 0}, content, viewport), e.more) << e.x;
    EXPECT_FALSE(PlanPan::hasMoreRight({0, 0}, {400.5, 300}, viewport)); // less than a point more

    // A page is 80 % of the viewport, 0.8 * 400 = 320; the next would reach 640 and stops at 600.
    EXPECT_EQ(PlanPan::pageRight({0, 5}, content, viewport), QPointF(320, 5));
    EXPECT_EQ(PlanPan::pageRight({320, 5}, content, viewport), QPointF(600, 5));
    EXPECT_EQ(PlanPan::pageRight({600, 5}, content, viewport), QPointF(600, 5));
    EXPECT_EQ(PlanPan::pageRight({0, 5}, {300, 300}, viewport), QPointF(0, 5)); // narrow content
}

class PlanScrollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a frame or scroll bars the viewport is the whole 400 x 200, which the expected
        // 320 and 600 rest on.
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        content->resize(1000, 300);
        area.setWidget(content);
        area.resize(400, 200);
        area.show();
        QCoreApplication::processEvents();
    }
    int x() const { return area.horizontalScrollBar()->value(); }

    QScrollArea area;
    PlanScroller scroller;
};

TEST_F(PlanScrollerTest, FollowsScrollingAndSizes) {
    QSignalSpy changes(&scroller, &PlanScroller::moreRightChanged);
    scroller.attach(nullptr);
    EXPECT_EQ(scroller.scrollArea(), nullptr);
    scroller.attach(&area);
    scroller.attach(&area); // once only
    EXPECT_TRUE(scroller.moreRight());
    EXPECT_EQ(changes.size(), 1);

    scroller.scrollRight();
    EXPECT_EQ(x(), 320);
    // The first page left 280 points, so the state stayed true without a signal; this one reaches
    // the end and emits the second.
    scroller.scrollRight();
    EXPECT_EQ(x(), 600);
    EXPECT_FALSE(scroller.moreRight());
    EXPECT_EQ(changes.size(), 2);

    area.horizontalScrollBar()->setValue(100); // the user scrolls
    EXPECT_TRUE(scroller.moreRight());
    scroller.scrollBy({-500, 0});
    EXPECT_EQ(x(), 0);

    area.widget()->resize(300, 300); // content now fits
    QCoreApplication::processEvents();
    EXPECT_FALSE(scroller.moreRight());
    scroller.scrollTo({250, 50});
    EXPECT_EQ(x(), 0);
}

TEST_F(PlanScrollerTest, AScrollThatChangesNothingDoesNotRefresh) {
    scroller.attach(&area);
    QSignalSpy scrolls(area.horizontalScrollBar(), &QScrollBar::valueChanged);
    scroller.scrollTo({-20, -20}); // clamps to where it is
    EXPECT_TRUE(scrolls.isEmpty());
}

TEST_F(PlanScrollerTest, KeepsItsStateWhenTheAreaGoesAway) {
    auto other = std::make_unique<QScrollArea>();
    other->setWidget(new QWidget);
    other->widget()->resize(100, 100);
    scroller.attach(other.get());
    scroller.attach(&area); // moves its observation
    EXPECT_TRUE(scroller.moreRight());
    other->widget()->resize(5000, 100);
    EXPECT_TRUE(scroller.moreRight());
    // This area has no content and is deleted while attached. The calls after that must do
    // nothing, and the state keeps the true it had from the fixture's area.
    auto* third = new QScrollArea;
    scroller.attach(third);
    delete third;
    scroller.refresh();
    scroller.scrollRight();
    EXPECT_TRUE(scroller.moreRight());
    EXPECT_EQ(scroller.scrollArea(), nullptr);
}

} // namespace
} // namespace orvek
