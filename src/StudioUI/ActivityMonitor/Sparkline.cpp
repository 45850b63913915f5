/*
 * Draws a small chart card: a caption and the latest value on top, the recent history as a line
 * over a tinted area below. setSeries() is the way in for data: it stores the history and status,
 * refreshes the value label and schedules a repaint. paintEvent() then asks points() to scale the
 * stored history into the rectangle that the layout gave the empty child m_plot. valueText()
 * depends on the stored status and history alone, so the label and the curve come from the same
 * state.
 */
#include "StudioUI/ActivityMonitor/Sparkline.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/Tint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int sparkPadding = 8;
constexpr double sparkRadius = 6;

QFont sparkCaption(const QFont& base) {
    QFont f = base;
    // pointSizeF() is -1 for a font sized in pixels, so scaling it would give a negative size; 8
    // points stands in then.
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 8);
    return f;
}

} // namespace

Sparkline::Sparkline(QString title, Format format, std::optional<double> ceiling, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_format(std::move(format))
    , m_ceiling(ceiling) {
    setToolTip(m_title + u", last 5 minutes"_s);
    setAccessibleName(m_title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sparkPadding, sparkPadding, sparkPadding, sparkPadding);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    m_titleLabel = new QLabel(m_title, this);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(sparkCaption(font()));
    top->addWidget(m_titleLabel);
    top->addStretch(1);
    m_value = new QLabel(this);
    m_value->setTextFormat(Qt::PlainText);
    QFont bold = sparkCaption(font());
    bold.setBold(true);
    m_value->setFont(bold);
    m_value->setObjectName(u"sparklineValue"_s);
    top->addWidget(m_value);
    column->addLayout(top);
    m_plot = new QWidget(this);
    // m_plot paints nothing itself: it only reserves room in the layout, and plotRect() reads its
    // geometry. Mouse events pass through it to the card.
    m_plot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_plot->setMinimumHeight(24);
    column->addWidget(m_plot, 1);
    m_value->setText(valueText());
    applyColours();
}

void Sparkline::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // applyColours() sets the palette of the title label, not of this widget, so it doesn't bring
    // another PaletteChange here.
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void Sparkline::applyColours() {
    QPalette labels = m_titleLabel->palette();
    labels.setColor(QPalette::WindowText, ExplorerColors::secondary(palette()));
    m_titleLabel->setPalette(labels);
}

void Sparkline::setSeries(const MetricHistory& history,
                          std::optional<ActivityMonitorModel::SectionStatus> status) {
    // An unchanged history and status cost neither a label update nor a repaint.
    if (history == m_history && status == m_status) return;
    m_history = history;
    m_status = std::move(status);
    m_value->setText(valueText());
    update();
}

QString Sparkline::valueText() const {
    if (m_status && m_status->kind == ActivityMonitorModel::SectionStatus::Kind::needsPermission)
        return u"Needs VIEW SERVER STATE"_s;
    const std::optional<double> latest = m_history.latest();
    if (!latest) return u"\u2013"_s;
    return m_format(*latest);
}

QRect Sparkline::plotRect() const {
    return m_plot->geometry();
}

std::vector<QPointF> Sparkline::points(const MetricHistory& history, std::optional<double> ceiling,
                                       QSizeF size) {
    std::vector<QPointF> out;
    if (history.points.empty()) return out;
    // The floor of 1 keeps the division below from dividing by zero when all values are 0. With a
    // ceiling of 100 and a largest value of 40 the top is 100, so 25 in a plot 80 high lies at y =
    // 60.
    const double top = std::max({1.0, ceiling.value_or(0.0), history.maximum().value_or(0.0)});
    // The last point counts as the newest, so the history must be ordered oldest first.
    const QDateTime& newest = history.points.back().date;
    out.reserve(history.points.size());
    for (const MetricHistory::Point& p : history.points) {
        const double age = double(p.date.msecsTo(newest)) / 1000.0;
        // With a window of 300 and a width of 200, a point 75 seconds old lies at x = 150. A
        // window of 0 puts every point on the right edge instead of dividing by zero.
        const double x = history.window > 0 ? size.width() * (1.0 - age / history.window) : size.width();
        const double y = size.height() * (1.0 - p.value / top);
        out.emplace_back(x, y);
    }
    return out;
}

void Sparkline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    // The half pixel inset centres the 1 pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(pal.color(QPalette::Mid), 1));
    painter.setBrush(pal.color(QPalette::Base));
    painter.drawRoundedRect(card, sparkRadius, sparkRadius);

    const QRect plot = plotRect();
    const std::vector<QPointF> positions = points(m_history, m_ceiling, plot.size());
    // A single point makes no line, so the card stays empty until there are two.
    if (positions.size() < 2) return;
    const QPointF origin = plot.topLeft();
    QPainterPath line;
    line.moveTo(positions.front() + origin);
    for (std::size_t i = 1; i < positions.size(); ++i)
        line.lineTo(positions[i] + origin);
    QPainterPath area;
    // The area starts on the bottom edge under the oldest point and ends there under the newest,
    // so closing the path runs along the bottom.
    area.moveTo(origin + QPointF(positions.front().x(), plot.height()));
    for (const QPointF& p : positions)
        area.lineTo(p + origin);
    area.lineTo(origin + QPointF(positions.back().x(), plot.height()));
    area.closeSubpath();
    const QColor accent = pal.color(QPalette::Highlight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(accent, 0.15));
    painter.drawPath(area);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(line);
}

} // namespace orvek
