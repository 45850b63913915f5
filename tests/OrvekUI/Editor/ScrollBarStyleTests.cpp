// The editor's kept scroll bars against Fusion's own: the same pixels wherever a bar sits, for every
// look a bar takes, whether drawn, kept or copied, and the whole view drawn the same with them.
#include "EditorFixture.h"

#include "OrvekUI/Editor/ScrollBarStyle.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A bar as its own paint draws it, at `at` in an image that starts with every pixel a colour neither
// style uses.
QImage rendered(QScrollBar& bar, QPoint at) {
    // Five pixels to spare at the right and bottom, so paint that strays past the bar shows up in
    // the comparison as well.
    QImage image(bar.size() + QSize(at.x() + 5, at.y() + 5), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(1, 2, 3));
    bar.render(&image, at);
    return image;
}

} // namespace

// Paints each look with a plain Fusion bar and with a bar using the kept style, and wants equal
// images for every paint. The reference is a second Fusion object because QApplication owns the
// one it is given.
TEST(ScrollBarStyle, CopiesTheSamePixelsFusionDraws) {
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    QObject owner;
    ScrollBarStyle* kept = ScrollBarStyle::forApplicationStyle(&owner);
    ASSERT_NE(kept, nullptr);
    // Which part of the bar is held down while it is painted.
    enum class Press { none, handle, arrow };
    const struct Case {
        Qt::Orientation orientation;
        QSize size;
        int maximum;
        int value;
        bool enabled;
        Press press;
    } cases[] = {
        {Qt::Vertical, {15, 410}, 5000, 0, true, Press::none},
        {Qt::Vertical, {15, 410}, 5000, 2400, true, Press::none},
        {Qt::Vertical, {15, 410}, 5000, 5000, true, Press::none},
        {Qt::Vertical, {15, 410}, 5000, 700, true, Press::handle},
        {Qt::Vertical, {15, 410}, 5000, 700, true, Press::arrow},
        {Qt::Vertical, {15, 700}, 120, 60, false, Press::none},
        {Qt::Vertical, {15, 30}, 10, 5, true, Press::none},
        {Qt::Horizontal, {900, 15}, 300, 150, true, Press::none},
        {Qt::Horizontal, {900, 15}, 300, 0, true, Press::handle},
    };
    // Where an editor's bars sit in a window: the copy must not depend on it.
    const QPoint places[] = {{0, 0}, {3, 7}, {1265, 90}, {305, 488}};
    int compared = 0;
    for (const QPalette& palette : {QApplication::style()->standardPalette(), styleTestDarkPalette()})
        for (const Case& c : cases) {
            SCOPED_TRACE(u"%1x%2 value %3 of %4 enabled %5 press %6 base %7"_s
                             .arg(c.size.width())
                             .arg(c.size.height())
                             .arg(c.value)
                             .arg(c.maximum)
                             .arg(c.enabled)
                             .arg(int(c.press))
                             .arg(palette.base().color().name())
                             .toStdString());
            // New bars for each case, so no pressed or scrolled state carries over. Both get the
            // same settings in the same order; only the style differs.
            QScrollBar plain(c.orientation);
            QScrollBar copied(c.orientation);
            plain.setStyle(fusion.get());
            copied.setStyle(kept);
            for (QScrollBar* bar : {&plain, &copied}) {
                bar->setPalette(palette);
                bar->resize(c.size);
                bar->setRange(0, c.maximum);
                bar->setPageStep(40);
                bar->setValue(c.value);
                bar->setEnabled(c.enabled);
                if (c.press == Press::none) continue;
                // Fusion works out where the handle or arrow lies from these values, so they have
                // to repeat what the bar was just given; a different page step, for one, would
                // change the handle's length and could move the click off it.
                QStyleOptionSlider option;
                option.initFrom(bar);
                option.orientation = c.orientation;
                option.minimum = 0;
                option.maximum = c.maximum;
                option.sliderPosition = option.sliderValue = c.value;
                option.pageStep = 40;
                const QRect target = fusion->subControlRect(
                    QStyle::CC_ScrollBar, &option,
                    c.press == Press::handle ? QStyle::SC_ScrollBarSlider : QStyle::SC_ScrollBarAddLine, bar);
                // The button stays down through all the paints below, as the pressed look lasts
                // only that long. A press on the arrow also steps the value, but on both bars
                // alike.
                QTest::mousePress(bar, Qt::LeftButton, {}, target.center());
            }
            // The counter runs on through the cases, so each one measures its own increase.
            const int reused = kept->reuses();
            for (QPoint at : places) {
                SCOPED_TRACE(u"at %1,%2"_s.arg(at.x()).arg(at.y()).toStdString());
                const QImage drawn = rendered(plain, at);
                ASSERT_NE(drawn.pixelColor(at + QPoint(c.size.width() / 2, c.size.height() / 2)),
                          QColor(1, 2, 3)); // a bar was drawn at all
                // Drawn the first time, kept the second and copied from then on.
                for (int paint = 0; paint < 3; ++paint)
                    ASSERT_EQ(rendered(copied, at), drawn) << paint;
                ++compared;
            }
            // Each place is painted three times and the first paint is no reuse: 4 places give 12
            // paints, of which 8 must be counted.
            EXPECT_EQ(kept->reuses(), reused + 2 * int(std::size(places)));
            for (QScrollBar* bar : {&plain, &copied})
                if (c.press != Press::none) QTest::mouseRelease(bar, Qt::LeftButton);
        }
    // 2 palettes by 9 cases by 4 places; a change to any of these lists changes the number.
    EXPECT_EQ(compared, 72);
}

// Calls the style directly with a painter on an image. Each case must come out as Fusion draws it,
// with nothing reused, even in the first one, where the painter is left as it was.
TEST(ScrollBarStyle, LeavesWhatACopyCannotMatchToFusion) {
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QAbstractScrollArea area;
    QObject owner;
    ScrollBarStyle* kept = ScrollBarStyle::forApplicationStyle(&owner);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    const struct Case {
        const char* what;
        std::function<void(QPainter&)> setUp;
    } cases[] = {
        {"drawn on an image, not as the bar's own paint", [](QPainter&) {}},
        {"scaled", [](QPainter& p) { p.scale(2, 2); }},
        {"translucent", [](QPainter& p) { p.setOpacity(0.5); }},
        {"antialiased", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both styles go through this one function, so the image, the painter's setup and the
        // option are the same for each.
        auto drawn = [&](const QStyle& style) {
            QImage image(40, 320, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(1, 2, 3));
            QPainter painter(&image);
            c.setUp(painter);
            QStyleOptionSlider option;
            option.initFrom(area.verticalScrollBar());
            option.rect = QRect(2, 2, 15, 300);
            // Replaces the state read from the widget, so the look doesn't depend on whether the
            // area is shown or active.
            option.state = QStyle::State_Enabled;
            option.subControls = QStyle::SC_All;
            option.maximum = 100;
            option.sliderPosition = option.sliderValue = 30;
            option.pageStep = 10;
            style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, area.verticalScrollBar());
            return image;
        };
        const QImage plain = drawn(*fusion);
        // Three paints, because a bar that may be copied is copied by its third; a single one
        // would prove nothing here.
        for (int paint = 0; paint < 3; ++paint)
            EXPECT_EQ(drawn(*kept), plain);
        // One style object serves all the cases, so a reuse in an earlier case would fail the
        // later ones too.
        EXPECT_EQ(kept->reuses(), 0);
    }
}

// Compares grabs of the whole editor with the kept style on its bars against grabs with the
// application's style on them, in a light and a dark palette and at three scroll positions.
TEST_F(EditorTest, TheViewIsDrawnTheSameWithItsKeptScrollBars) {
    SQLTextView* view = editor->textView();
    // The cast gives null for any other style, so this also proves that the editor put the kept
    // style on its bar.
    auto* bars = qobject_cast<ScrollBarStyle*>(view->verticalScrollBar()->style());
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(view->horizontalScrollBar()->style(), bars);
    view->SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, 0UL); // a blinking caret differs grab to grab
    editor->setText(
        u"SELECT name, object_id, type_desc, create_date, modify_date FROM sys.objects\n"_s.repeated(200));
    settle(40); // the script's problems arrive in the background and show in the view
    for (const QPalette& palette : {QApplication::style()->standardPalette(), styleTestDarkPalette()}) {
        view->setPalette(palette);
        // The bar counts lines and the script has 201, so 2000 is cut to the maximum and shows the
        // end.
        for (int value : {0, 37, 2000}) {
            view->verticalScrollBar()->setValue(value);
            settle();
            const QImage kept = view->grab().toImage();
            EXPECT_EQ(view->grab().toImage(), kept);      // kept the second time
            EXPECT_EQ(view->grab().toImage(), kept);      // copied
            view->verticalScrollBar()->setStyle(nullptr); // back to the application's Fusion
            view->horizontalScrollBar()->setStyle(nullptr);
            settle();
            EXPECT_EQ(view->grab().toImage(), kept) << value;
            // setStyle doesn't take ownership, so the style outlived its removal and goes back on
            // for the next position.
            view->verticalScrollBar()->setStyle(bars);
            view->horizontalScrollBar()->setStyle(bars);
        }
    }
    // Without a reuse the comparisons above would only have matched Fusion with itself.
    EXPECT_GT(bars->reuses(), 0);
}

} // namespace orvek
