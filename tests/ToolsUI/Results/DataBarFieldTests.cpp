#include "../../StudioUI/GrabPalette.h"
#include "ToolsUI/Results/DataBarField.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr double barNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double barInf = std::numeric_limits<double>::infinity();

TEST(DataBarGeometry, ClampedKeepsFractionsInsideTheCell) {
    const struct {
        double in, out;
    } cases[] = {{1.5, 1}, {-0.2, 0}, {barNaN, 0}, {barInf, 0}, {-barInf, 0}, {0, 0}, {1, 1}, {0.424, 0.424}};
    for (const auto& c : cases)
        EXPECT_EQ(DataBarField::clamped(c.in), c.out) << c.in;
}

TEST(DataBarGeometry, BarRectClampsBothEndsAndInsetsOnePointTopAndBottom) {
    const QRectF bounds(10, 20, 200, 20);
    const struct {
        std::optional<DataBarScale::Bar> bar;
        std::optional<QRectF> rect;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {DataBarScale::Bar{0.2, 0.2}, std::nullopt},
        {DataBarScale::Bar{-0.5, 0.3}, QRectF(10, 21, 60, 18)},
        {DataBarScale::Bar{0.9, 1.4}, QRectF(190, 21, 20, 18)},
        {DataBarScale::Bar{1.0, 1.2}, std::nullopt},
        {DataBarScale::Bar{0.5, 0.25}, std::nullopt},
        {DataBarScale::Bar{barNaN, 0.5}, std::nullopt},
        {DataBarScale::Bar{0.0, barNaN}, std::nullopt},
        {DataBarScale::Bar{-barInf, barInf}, QRectF(10, 21, 200, 18)},
    };
    for (const auto& c : cases) {
        const auto rect = DataBarField::barRect(c.bar, bounds);
        EXPECT_EQ(rect, c.rect) << (c.bar ? c.bar->start : -9) << ".." << (c.bar ? c.bar->end : -9);
    }
    EXPECT_EQ(DataBarField::barRect(DataBarScale::Bar{0, 1}, QRectF(0, 0, 50, 1)), QRectF(0, 1, 50, 0));
}

class DataBarFieldPaint : public ::testing::Test {
protected:
    // The field drawn alone on its window colour, the way a grid cell shows it.
    static QImage paintField(DataBarField& field) {
        field.resize(200, 20);
        field.setAutoFillBackground(true);
        return field.grab().toImage();
    }
};

TEST_F(DataBarFieldPaint, BarSitsBehindTheTextWithinItsFractionsLightAndDark) {
    for (const bool dark : {false, true}) {
        DataBarField* field = DataBarField::label();
        std::unique_ptr<DataBarField> owner(field);
        if (dark) field->setPalette(testing::grabDarkPalette());
        field->setBarColor(DataBarField::defaultColor(field->palette()));
        field->setBar(DataBarScale::Bar{0.25, 0.75});
        field->setText(u"1,250.5"_s);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const QImage image = paintField(*field);
        const QColor window = field->palette().color(QPalette::Window);
        EXPECT_EQ(image.pixelColor(20, 10), window) << "left of the bar, dark " << dark;
        EXPECT_NE(image.pixelColor(60, 10), window) << "inside the bar, dark " << dark;
        EXPECT_EQ(image.pixelColor(60, 0), window) << "the 1-point inset on top, dark " << dark;
        EXPECT_NE(image.pixelColor(60, 18), window) << "an 18-point bar, dark " << dark;
        EXPECT_EQ(image.pixelColor(60, 19), window) << "the inset below, dark " << dark;
        EXPECT_EQ(image.pixelColor(160, 1), window) << "right of the bar, dark " << dark;
        const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(dark ? u"databar-dark.png"_s : u"databar-light.png"_s));

        field->setBar(DataBarScale::Bar{0.2, 0.2});
        const QImage none = paintField(*field);
        for (int x : {5, 41, 100})
            EXPECT_EQ(none.pixelColor(x, 10), window) << x << " dark " << dark;
    }
}

// The grid paints through the same painter: a cell's bar starts at the zero line of a mixed column.
TEST_F(DataBarFieldPaint, GridPainterDrawsNothingForAZeroWidthOrNaNBar) {
    QImage image(100, 10, QImage::Format_ARGB32);
    for (const DataBarScale::Bar bar :
         {DataBarScale::Bar{0.3, 0.3}, DataBarScale::Bar{0.0, barNaN}, DataBarScale::Bar{barNaN, barNaN}}) {
        image.fill(Qt::white);
        QPainter painter(&image);
        DataBarField::paintBar(painter, image.rect(), bar, Qt::black);
        painter.end();
        for (int x = 0; x < 100; x += 9)
            EXPECT_EQ(image.pixelColor(x, 5), QColor(Qt::white)) << x;
    }
    image.fill(Qt::white);
    QPainter painter(&image);
    DataBarField::paintBar(painter, image.rect(), DataBarScale::Bar{0.5, 0.8}, Qt::black);
    painter.end();
    EXPECT_EQ(image.pixelColor(45, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(60, 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(85, 5), QColor(Qt::white));
}

TEST_F(DataBarFieldPaint, FieldStartsWithoutABarAsAPlainLabel) {
    std::unique_ptr<DataBarField> field(DataBarField::label());
    EXPECT_FALSE(field->bar().has_value());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->textFormat(), Qt::PlainText);
    EXPECT_EQ(field->barColor(), DataBarField::defaultColor(field->palette()));
    EXPECT_NEAR(field->barColor().alphaF(), 0.28, 0.003); // kept in 16 bits
}

} // namespace
} // namespace orvek
