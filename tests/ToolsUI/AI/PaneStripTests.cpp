#include "ToolsUI/AI/PaneStrip.h"

#include "StudioUI/GrabPalette.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

struct StripRig {
    int opens = 0;
    std::vector<bool> hovers;
    PaneStrip strip{u"AI Assistant"_s, u"sparkles"_s, [this] { ++opens; },
                    [this](bool inside) { hovers.push_back(inside); }};
    StripRig() {
        strip.resize(PaneStrip::stripWidth, 480);
        strip.show();
    }
};

} // namespace

TEST(PaneStrip, OnlyTheTopFrameClicks) {
    struct StripClickCase {
        QPoint at;
        int opens;
    };
    const std::vector<StripClickCase> cases{
        {{12, 75}, 1},  // on the title
        {{1, 11}, 1},   // a corner of the frame where nothing is drawn
        {{22, 139}, 1}, // the frame's last row
        {{12, 141}, 0}, // just below it
        {{12, 400}, 0}, // the empty strip below
        {{12, 4}, 0},   // the gap above the frame
    };
    for (const StripClickCase& c : cases) {
        StripRig rig;
        QTest::mouseClick(&rig.strip, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(rig.opens, c.opens) << c.at.x() << "," << c.at.y();
    }
}

TEST(PaneStrip, HoverIsReportedOverTheWholeStripAndNeverOpens) {
    StripRig rig;
    QEnterEvent enter(QPointF(12, 400), QPointF(12, 400), QPointF(12, 400));
    QApplication::sendEvent(&rig.strip, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&rig.strip, &leave);
    EXPECT_EQ(rig.hovers, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.opens, 0);
    // A click after resting on it still opens exactly once.
    QApplication::sendEvent(&rig.strip, &enter);
    QTest::mouseClick(&rig.strip, Qt::LeftButton, {}, QPoint(12, 60));
    EXPECT_EQ(rig.opens, 1);
}

TEST(PaneStrip, HelpTextAndSize) {
    StripRig rig;
    EXPECT_EQ(rig.strip.width(), 24);
    EXPECT_EQ(rig.strip.frame(), QRect(0, 10, 24, 130));
    EXPECT_EQ(rig.strip.helpText(),
              u"AI Assistant (auto-hide: hover or click to show; pin it from its \u22ee menu)"_s);
}

TEST(PaneStrip, TheTitleReadsDownwardsCentredOnTheFrameEvenWhenLong) {
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    const QPalette before = QApplication::palette();
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, before}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        for (const QString& title : {u"AI Assistant"_s, u"A much longer pane title than the frame"_s}) {
            PaneStrip strip(
                title, u"sparkles"_s, [] {}, [](bool) {});
            strip.resize(24, 320);
            strip.show();
            const QImage image = strip.grab().toImage();
            const QColor background = strip.palette().color(QPalette::Window);
            // Ink rows: where anything but the background and the leading line is drawn.
            int first = image.height(), last = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 2; x < image.width(); ++x)
                    if (image.pixelColor(x, y) != background) {
                        first = std::min(first, y);
                        last = std::max(last, y);
                    }
            ASSERT_GE(last, first);
            if (title.size() > 20) {
                // Past the frame at both ends, cut only by the strip's own top edge.
                EXPECT_EQ(first, 0);
                EXPECT_GT(last, 140);
            } else {
                // Centred on the frame's middle (10 + 65), within a few pixels.
                EXPECT_NEAR((first + last) / 2.0, 75, 4) << title.toStdString();
                EXPECT_GT(first, 10);
                EXPECT_LT(last, 140);
            }
            if (!out.isEmpty())
                image.scaled(image.width() * 2, image.height() * 2)
                    .save(out + u"/panestrip-"_s + QString::number(title.size()) + u"-"_s + name + u".png"_s);
        }
    }
    QApplication::setPalette(before);
}
