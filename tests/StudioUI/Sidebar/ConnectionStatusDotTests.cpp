/*
 * Draws status dots into images and compares sampled pixels with the explorer's palette, so what
 * is painted gets checked along with the geometry. The shape and tag tests take their sample
 * points from the widget's own static rect functions, while the last test reads the pulse flag,
 * opacity and accessible name across state changes. Rects are in logical units and images in
 * device pixels, so a point is multiplied by the device pixel ratio before its pixel is read.
 */
#include "OrvekUI/Style/ExplorerColors.h"
#include "StudioUI/Sidebar/ConnectionStatusDot.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// No layout sizes this widget, so it takes its own size hint before the grab.
QImage render(const ConnectionState& state, ConnectionColorTag tag, double size) {
    ConnectionStatusDot dot(state, tag, size);
    dot.resize(dot.sizeHint());
    return dot.grab().toImage();
}

QColor centre(const ConnectionState& state, ConnectionColorTag tag, double size) {
    const QImage image = render(state, tag, size);
    // The image height is divided back to logical units: 40 pixels at a ratio of 2 give a height
    // of 20.
    const QRectF r = ConnectionStatusDot::dotRect(tag, size, 0, image.height() / image.devicePixelRatioF());
    return image.pixelColor((r.center() * image.devicePixelRatioF()).toPoint());
}

// Each channel may differ by up to 39, which leaves room for blending at edges. Alpha is not
// compared, so the hollow ring is tested through alpha() instead.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST(ConnectionStatusDot, eachStateHasItsOwnShapeNotOnlyItsColour) {
    const QPalette p = QApplication::palette();
    // Connected: a filled green dot.
    EXPECT_TRUE(near(centre(ConnectionState::connected(), ConnectionColorTag::none, 12),
                     ExplorerColors::hue(ExplorerColors::Hue::green, p)));
    // Not connected: a ring, hollow in the middle.
    EXPECT_EQ(centre(ConnectionState::notConnected(), ConnectionColorTag::none, 12).alpha(), 0);
    // Failed: a red dot crossed out, so its centre is the cross, not red.
    EXPECT_FALSE(near(centre(ConnectionState::failed(u"x"_s), ConnectionColorTag::none, 12),
                      ExplorerColors::hue(ExplorerColors::Hue::red, p)));
    const QImage failed = render(ConnectionState::failed(u"x"_s), ConnectionColorTag::none, 12);
    const QRectF r = ConnectionStatusDot::dotRect(ConnectionColorTag::none, 12, 0,
                                                  failed.height() / failed.devicePixelRatioF());
    // Two units in from the left edge at mid height the sample still lies on the disc but away
    // from the cross at its centre.
    EXPECT_TRUE(near(
        failed.pixelColor((QPointF(r.left() + 2, r.center().y()) * failed.devicePixelRatioF()).toPoint()),
        ExplorerColors::hue(ExplorerColors::Hue::red, p)));
}

TEST(ConnectionStatusDot, barIsSixPointsTallerThanTheDotAndOnlyWithATag) {
    struct Case {
        ConnectionColorTag tag;
        double size;
        double barHeight; // 0: no bar
        ExplorerColors::Hue hue;
    };
    const Case cases[] = {
        {ConnectionColorTag::none, 8, 0, ExplorerColors::Hue::green},
        {ConnectionColorTag::production, 8, 14, ExplorerColors::Hue::red},
        {ConnectionColorTag::development, 9, 15, ExplorerColors::Hue::green},
        {ConnectionColorTag::test, 9, 15, ExplorerColors::Hue::blue},
        {ConnectionColorTag::staging, 9, 15, ExplorerColors::Hue::orange},
    };
    for (const Case& c : cases) {
        const QRectF bar = ConnectionStatusDot::barRect(c.tag, c.size, 0, 20);
        EXPECT_EQ(bar.height(), c.barHeight) << int(c.tag);
        if (c.barHeight == 0) continue;
        EXPECT_EQ(bar.width(), 3);
        const QImage image = render(ConnectionState::connected(), c.tag, c.size);
        const double ratio = image.devicePixelRatioF();
        // The bar is placed again for the height really drawn, since the 20 above only served the
        // size checks.
        const QRectF drawn = ConnectionStatusDot::barRect(c.tag, c.size, 0, image.height() / ratio);
        EXPECT_TRUE(near(image.pixelColor((drawn.center() * ratio).toPoint()),
                         ExplorerColors::hue(c.hue, QApplication::palette())))
            << int(c.tag);
    }
}

TEST(ConnectionStatusDot, pulsesExactlyWhileConnectingAndSaysItsState) {
    ConnectionStatusDot dot(ConnectionState::connecting(), ConnectionColorTag::none, 8);
    EXPECT_TRUE(dot.isPulsing());
    EXPECT_EQ(dot.accessibleName(), u"Connecting\u2026"_s);
    dot.setState(ConnectionState::connected());
    EXPECT_FALSE(dot.isPulsing());
    // Opacity may still be on its way back when the pulse stops, so it is polled for up to two
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(dot.opacity(), 1.0, 2000);
    EXPECT_EQ(dot.accessibleName(), u"Connected"_s);
    dot.setState(ConnectionState::failed(u"Login failed for user 'sa'."_s));
    EXPECT_FALSE(dot.isPulsing());
    EXPECT_EQ(dot.accessibleName(), u"Can't connect: Login failed for user 'sa'."_s);

    ConnectionStatusDot quiet(ConnectionState::connected(), ConnectionColorTag::none, 8);
    EXPECT_FALSE(quiet.isPulsing());
    // This dot never pulsed, so full opacity is expected at once.
    EXPECT_EQ(quiet.opacity(), 1.0);
}
