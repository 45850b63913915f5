// The results pane's rule filled against the line QFrame strokes: the same pixels for every size and
// palette, and QFrame's own drawing wherever a fill could differ.

#include "../GrabPalette.h"
#include "StudioUI/Results/PaneDivider.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

// The frame drawn on its own into an image that starts with every pixel a colour no palette uses.
QImage dividerPixels(QFrame& frame) {
    QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(1, 2, 3));
    // The empty flags leave out the window background and children that render() draws by default,
    // so pixels the frame's own painting does not touch keep the start colour and are compared
    // too.
    frame.render(&image, QPoint(), QRegion(), {});
    return image;
}

TEST(PaneDivider, FillsThePixelsQFrameStrokes) {
    // Under a style that fillRule turns down, as the Windows style is in the next test, this would
    // compare QFrame's drawing with itself and prove nothing.
    ASSERT_EQ(QApplication::style()->name().toLower(), u"fusion"_s);
    QPalette disabled = QApplication::palette();
    disabled.setCurrentColorGroup(QPalette::Disabled);
    QPalette tinted = QApplication::palette();
    tinted.setColor(QPalette::Mid, QColor(200, 40, 40, 128)); // translucent: blended, not copied
    const QPalette palettes[] = {QApplication::palette(), grabDarkPalette(), disabled, tinted};
    // One-pixel extremes, then even and odd heights, because the line's row depends on how the
    // middle is rounded: row 0 of 1, row 1 of 2, row 3 of 7.
    const QSize sizes[] = {{1, 1}, {2, 1}, {17, 1}, {976, 1}, {40, 2}, {40, 3}, {40, 7}};
    int cases = 0;
    for (const QPalette& palette : palettes)
        for (QSize size : sizes) {
            SCOPED_TRACE(u"%1x%2 mid %3"_s
                             .arg(size.width())
                             .arg(size.height())
                             .arg(palette.color(QPalette::Mid).name(QColor::HexArgb))
                             .toStdString());
            QFrame plain;
            plain.setFrameShape(QFrame::HLine);
            plain.setFrameShadow(QFrame::Plain);
            plain.setForegroundRole(QPalette::Mid);
            PaneDivider divider;
            for (QFrame* frame : {&plain, static_cast<QFrame*>(&divider)}) {
                frame->setPalette(palette);
                frame->setFixedSize(size);
            }
            const QImage stroked = dividerPixels(plain);
            // Images compare pixel by pixel, so a fill one row off, too short or blended
            // differently fails here.
            ASSERT_EQ(dividerPixels(divider), stroked);
            ASSERT_NE(stroked.pixelColor(0, size.height() / 2), QColor(1, 2, 3)); // a line was drawn
            ++cases;
        }
    // 4 palettes by 7 sizes; the count has to be updated when either list changes.
    EXPECT_EQ(cases, 28);
}

TEST(PaneDivider, LeavesWhatItCannotMatchToQFrame) {
    QImage image(20, 1, QImage::Format_ARGB32_Premultiplied);
    PaneDivider divider;
    divider.setFixedSize(20, 1);
    const struct Case {
        const char* what;
        std::function<void(PaneDivider&, QPainter&)> setUp;
    } cases[] = {
        {"antialiased", [](PaneDivider&, QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
        {"scaled", [](PaneDivider&, QPainter& p) { p.scale(2, 2); }},
        {"another composition",
         [](PaneDivider&, QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Xor); }},
        {"sunken", [](PaneDivider& d, QPainter&) { d.setFrameShadow(QFrame::Sunken); }},
        {"wider line", [](PaneDivider& d, QPainter&) { d.setLineWidth(2); }},
        {"vertical", [](PaneDivider& d, QPainter&) { d.setFrameShape(QFrame::VLine); }},
        {"textured",
         [](PaneDivider& d, QPainter&) {
             QPalette p = d.palette();
             // A brush with an image has no single colour to fill with.
             p.setBrush(QPalette::Mid, QBrush(QImage(4, 4, QImage::Format_RGB32)));
             d.setPalette(p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaneDivider other;
        other.setFixedSize(20, 1);
        // Made and destroyed once per case, since an image takes one active painter at a time and
        // hints or transforms must not leak into the next case.
        QPainter painter(&image);
        c.setUp(other, painter);
        EXPECT_FALSE(PaneDivider::fillRule(other, painter));
    }
    QPainter painter(&image);
    // An untouched divider and painter of the same size are accepted, so the refusals above come
    // from the one thing each case changed.
    EXPECT_TRUE(PaneDivider::fillRule(divider, painter));
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(u"Windows"_s));
    ASSERT_NE(windows, nullptr);
    divider.setStyle(windows.get());
    EXPECT_FALSE(PaneDivider::fillRule(divider, painter));
    // setStyle() takes no ownership and `windows` is destroyed before `divider`, so the divider
    // must drop the style first.
    divider.setStyle(nullptr);
}

} // namespace
} // namespace orvek::testing
