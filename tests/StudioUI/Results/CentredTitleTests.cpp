// A centred title drawn from its kept line against QPainter::drawText, which it stands in for.

#include "StudioUI/Results/CentredTitle.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

// What one comparison draws. Bold and direction have defaults, but a scene that sets the direction
// has to spell out bold before it.
struct Scene {
    QString text;
    QSize size;
    qreal pointSize;
    bool bold = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// Both pictures start from the same opaque grey, since smoothed glyph edges and translucent ink
// blend with what lies beneath.
QImage canvas(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 240));
    return image;
}

// Gives either painter the same state, so a differing pixel can only come from the drawing call. A
// new painter starts from defaults, so this runs for each one.
void prepare(QPainter& painter, const Scene& scene, QColor ink) {
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(scene.pointSize);
    font.setBold(scene.bold);
    painter.setFont(font);
    painter.setPen(ink);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(scene.direction);
}

TEST(CentredTitle, DrawsAsDrawTextDoesAndKeepsItsLineAcrossPaints) {
    // Sizes such as 131 by 27 and 41 by 31 are odd on purpose of coverage: centring may leave half
    // a pixel over, and the rounding has to match drawText's.
    const Scene scenes[] = {
        {u"Include Actual Plan"_s, {150, 28}, 10},
        {u"Include Statistics"_s, {131, 27}, 10},
        {u"Include Statistics"_s, {131, 27}, 9.5, true},
        {u"Plan"_s, {41, 31}, 13},
        {u"  spaced  out  "_s, {120, 20}, 8},
        {u"R&D"_s, {60, 24}, 11},
        {u"Überprüfung — 見積もり"_s, {170, 30}, 10},
        {u"خطة التنفيذ"_s, {120, 26}, 10, false, Qt::RightToLeft},
        {u"Wider than the button it sits in"_s, {60, 12}, 10}, // clipped both ways
        {u"Include Actual Plan"_s, {0, 0}, 10},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.text.toStdString());
        // Made once per scene, outside the ink loop, so that the second colour meets a line that
        // is already laid out.
        CentredTitle title;
        // Twice each: the second paint draws from the kept line, with another pen.
        for (const QColor ink : {QColor(Qt::black), QColor(20, 90, 200, 180)}) {
            // An image of no size is null and can't be painted on, so the 0 by 0 scene gets one
            // pixel of canvas while its title rectangle stays empty.
            QImage expected = canvas(scene.size.expandedTo({1, 1}));
            QImage drawn = expected.copy();
            {
                // The inner block ends the painter before the image is compared; the same goes for
                // the second one.
                QPainter painter(&expected);
                prepare(painter, scene, ink);
                painter.drawText(QRect(QPoint(), scene.size), Qt::AlignCenter, scene.text);
            }
            {
                QPainter painter(&drawn);
                prepare(painter, scene, ink);
                title.draw(painter, QRect(QPoint(), scene.size), scene.text);
            }
            EXPECT_TRUE(title.laidOut());
            // Compared pixel for pixel, with no tolerance.
            EXPECT_EQ(drawn, expected);
        }
    }
}

// One title goes through the steps in order, so a line wrongly kept from the step before would
// show up in the picture. Second at 10 and then 14 points changes nothing but the font.
TEST(CentredTitle, FollowsTextAndFontChangesAndLeavesSpecialTextToDrawText) {
    struct Step {
        QString text;
        qreal pointSize;
        bool underline;
        bool laidOut;
    };
    // Line breaks, tabs, underlining and empty text are not laid out, and First after the empty
    // step shows that the title goes back to keeping a line.
    const Step steps[] = {
        {u"First"_s, 10, false, true},
        {u"Second"_s, 10, false, true},
        {u"Second"_s, 14, false, true},
        {u"Two\nlines"_s, 10, false, false},
        {u"Tab\there"_s, 10, false, false},
        {u"Underlined"_s, 10, true, false},
        {QString(), 10, false, false},
        {u"First"_s, 10, false, true},
        {u"Line\u2028separated"_s, 10, false, false},
    };
    CentredTitle title;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        const QRect rect(0, 0, 120, 40);
        QImage expected = canvas(rect.size());
        QImage drawn = expected.copy();
        // Each pass ends its own painter, so both images are finished by the time they are
        // compared.
        for (QImage* image : {&expected, &drawn}) {
            QPainter painter(image);
            QFont font(u"DejaVu Sans"_s);
            font.setPointSizeF(step.pointSize);
            font.setUnderline(step.underline);
            painter.setFont(font);
            if (image == &expected)
                painter.drawText(rect, Qt::AlignCenter, step.text);
            else
                title.draw(painter, rect, step.text);
        }
        // The flag tells of the latest draw only: it has to drop to false again at the last step,
        // after First was laid out.
        EXPECT_EQ(title.laidOut(), step.laidOut);
        // The picture has to match whichever way the title was drawn.
        EXPECT_EQ(drawn, expected);
    }
}

} // namespace
} // namespace orvek::testing
