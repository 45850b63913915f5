// The editor's filled frame against the frame Fusion strokes: the same pixels for every size and
// palette, and the whole view drawn the same with and without it.
#include "EditorFixture.h"

#include "OrvekUI/Editor/FrameRingStyle.h"

#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A styled, sunken frame as QFrame::drawFrame hands it to the style, drawn into an image that
// starts with every pixel a colour neither style uses.
QImage drawnFrame(const QStyle& style, QSize size, const QPalette& palette, QStyle::State state) {
    // The image is 6 pixels wider and taller than the frame, which starts at (3, 3), so a 3-pixel
    // margin lies on every side. A 2x2 frame gets an 8x8 image, and a pixel painted just outside
    // the rect still shows up in the comparison.
    QImage image(size + QSize(6, 6), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(1, 2, 3));
    QPainter painter(&image);
    QStyleOptionFrame option;
    option.rect = QRect(QPoint(3, 3), size);
    option.palette = palette;
    option.state = state;
    option.frameShape = QFrame::StyledPanel;
    option.lineWidth = 1;
    style.drawControl(QStyle::CE_ShapedFrame, &option, &painter);
    return image;
}

} // namespace

TEST(FrameRingStyle, FillsTheSamePixelsFusionStrokes) {
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QObject owner;
    FrameRingStyle* ring = FrameRingStyle::forApplicationStyle(&owner);
    ASSERT_NE(ring, nullptr);
    // A second instance, apart from the one the application owns; the factory hands ownership to
    // the caller, hence the unique_ptr.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    QPalette disabled = QApplication::style()->standardPalette();
    // Colour lookups that name no group now read the disabled one, so this palette differs from
    // the first without setting any colour.
    disabled.setCurrentColorGroup(QPalette::Disabled);
    const QPalette palettes[] = {QApplication::style()->standardPalette(), styleTestDarkPalette(), disabled};
    // At 2x2 a one-pixel frame has no interior, and the two thin sizes leave a single row or
    // column inside.
    const QSize sizes[] = {{2, 2}, {3, 40}, {40, 3}, {17, 9}, {620, 410}, {1100, 700}};
    const QStyle::State states[] = {QStyle::State_Sunken | QStyle::State_Enabled,
                                    QStyle::State_Sunken | QStyle::State_HasFocus, QStyle::State_Raised};
    int cases = 0;
    for (const QPalette& palette : palettes)
        for (QSize size : sizes)
            for (QStyle::State state : states) {
                SCOPED_TRACE(QStringLiteral("%1x%2 window %3 state %4")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(palette.window().color().name())
                                 .arg(int(state))
                                 .toStdString());
                const QImage plain = drawnFrame(*fusion, size, palette, state);
                // Equality alone would also hold if neither style drew anything, which is why the
                // corner pixel is checked next.
                ASSERT_EQ(drawnFrame(*ring, size, palette, state), plain);
                ASSERT_NE(plain.pixelColor(3, 3), QColor(1, 2, 3)); // a frame was drawn at all
                ++cases;
            }
    // 3 palettes x 6 sizes x 3 states; adding an entry to any of the lists changes this number.
    EXPECT_EQ(cases, 54);
}

TEST(FrameRingStyle, LeavesWhatItCannotMatchToFusion) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    QStyleOption option;
    option.rect = QRect(0, 0, 20, 20);
    option.palette = QApplication::style()->standardPalette();
    const struct Case {
        const char* what;
        std::function<void(QPainter&)> setUp;
    } cases[] = {
        {"antialiased", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
        {"scaled", [](QPainter& p) { p.scale(2, 2); }},
        {"with a brush", [](QPainter& p) { p.setBrush(Qt::red); }},
        {"another composition", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Xor); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new painter for each case keeps one setting from carrying into the next, and its end
        // frees the image, which takes one active painter at a time.
        QPainter painter(&image);
        c.setUp(painter);
        EXPECT_FALSE(FrameRingStyle::fillFrame(option, painter));
    }
    // An untouched painter with the same option is accepted, so each refusal above comes from the
    // setting its case changed.
    QPainter painter(&image);
    EXPECT_TRUE(FrameRingStyle::fillFrame(option, painter));
    QStyleOption textured = option;
    textured.palette.setBrush(QPalette::Window, QBrush(QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_FALSE(FrameRingStyle::fillFrame(textured, painter));
}

TEST_F(EditorTest, TheViewIsDrawnTheSameWithItsFilledFrame) {
    SQLTextView* view = editor->textView();
    // Without the ring in place at the start, the first pass would compare Fusion with itself and
    // pass.
    ASSERT_NE(qobject_cast<FrameRingStyle*>(view->style()), nullptr);
    editor->setText(u"SELECT name\nFROM sys.objects -- a comment\nWHERE type = 'U';\n"_s.repeated(40));
    for (const QPalette& palette : {QApplication::style()->standardPalette(), styleTestDarkPalette()}) {
        view->setPalette(palette);
        settle();
        const QImage filled = view->grab().toImage();
        view->setStyle(nullptr); // back to the application's Fusion
        settle();
        EXPECT_EQ(view->grab().toImage(), filled);
        // Puts the ring back for the next palette's pass. setStyle takes no ownership, so the view
        // is passed as the owner.
        view->setStyle(FrameRingStyle::forApplicationStyle(view));
    }
}

} // namespace orvek
