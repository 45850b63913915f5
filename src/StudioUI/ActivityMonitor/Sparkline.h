#pragma once
// One small chart of the monitor's overview: a title, the latest value, and the last five minutes
// drawn as a line over a shaded area on a rounded card.

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "AppLogic/ActivityMonitor/MetricHistory.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace orvek {

class Sparkline : public QWidget {
    Q_OBJECT
public:
    using Format = std::function<QString(double)>;

    // `ceiling`: the least top of the vertical scale (100 for percentages).
    Sparkline(QString title, Format format, std::optional<double> ceiling = std::nullopt,
              QWidget* parent = nullptr);

    // Only a missing permission changes what is shown; other statuses keep the chart as it is.
    void setSeries(const MetricHistory& history, std::optional<ActivityMonitorModel::SectionStatus> status);

    const QString& title() const { return m_title; }
    const MetricHistory& history() const { return m_history; }
    // The value text of the top line: the permission note, an en dash before data, else the
    // latest value formatted.
    QString valueText() const;
    QLabel* valueLabel() const { return m_value; }
    // Where the plot lies in this widget's coordinates.
    QRect plotRect() const;

    // The plot positions of the history's points in a plot of `size`, oldest first: the newest on
    // the right edge, one window older on the left, 0 on the bottom and the scale top on the top.
    // The scale top is the largest of 1, the ceiling and the largest value.
    static std::vector<QPointF> points(const MetricHistory& history, std::optional<double> ceiling,
                                       QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QString m_title;
    Format m_format;
    std::optional<double> m_ceiling;
    MetricHistory m_history;
    std::optional<ActivityMonitorModel::SectionStatus> m_status;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_value = nullptr;
    QWidget* m_plot = nullptr;
};

} // namespace orvek
