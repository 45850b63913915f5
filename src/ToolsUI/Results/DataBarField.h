#pragma once
// A cell label that draws an in-cell data bar behind its text. Grids that draw their own cells use
// `paintBar` so that every data bar looks the same.

#include "SQLKit/Results/ValueSummary.h"

#include <QColor>
#include <QLabel>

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
    void setBarColor(QColor color);

    // The accent colour at 0.28 opacity.
    static QColor defaultColor(const QPalette& palette);
    // From start × width to end × width of `rect`, inset 1 at top and bottom, corner radius 2;
    // nothing when the fractions leave no width.
    static void paintBar(QPainter& painter, const QRect& rect, DataBarScale::Bar bar, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<DataBarScale::Bar> m_bar;
    QColor m_barColor;
};

} // namespace orvek
