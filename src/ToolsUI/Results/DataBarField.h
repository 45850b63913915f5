#pragma once
// A cell label that draws an in-cell data bar behind its text. Grids that draw their own cells use
// `paintBar` so that every data bar looks the same.

#include "SQLKit/Results/ValueSummary.h"

#include <QColor>
#include <QLabel>
#include <QRectF>

#include <optional>

class QPainter;

namespace orvek {

class DataBarField : public QLabel {
    Q_OBJECT
public:
    explicit DataBarField(QWidget* parent = nullptr);

    // An empty label that cuts long text at its end.
    static DataBarField* label(QWidget* parent = nullptr);

    const std::optional<DataBarScale::Bar>& bar() const { return m_bar; }
    void setBar(std::optional<DataBarScale::Bar> bar);
    QColor barColor() const { return m_barColor; }
    // Takes effect at the next paint; the grid keeps the default.
    void setBarColor(QColor color);

    // The accent colour at 0.28 opacity.
    static QColor defaultColor(const QPalette& palette);
    // A fraction limited to 0...1; NaN and infinities give 0.
    static double clamped(double fraction);
    // From start × width to end × width of `bounds` (each end limited to the bounds), inset 1 at top
    // and bottom; nothing when the fractions leave no width, NaN included.
    static std::optional<QRectF> barRect(const std::optional<DataBarScale::Bar>& bar, const QRectF& bounds);
    // The bar of `barRect`, rounded by 2.
    static void paintBar(QPainter& painter, const QRect& rect, DataBarScale::Bar bar, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<DataBarScale::Bar> m_bar;
    QColor m_barColor;
};

} // namespace orvek
