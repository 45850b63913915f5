#include "StudioUI/Results/ResultsBar.h"

#include "AppLogic/Layout/PaneLayout.h"
#include "StudioUI/Panes/PaneIcons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ResultsBar::ResultsBar(PaneLayout* panes, std::shared_ptr<TimeSource> time, QWidget* parent)
    : QWidget(parent)
    , m_panes(panes)
    , m_time(std::move(time)) {
    setFixedHeight(22);
    setToolTip(u"Show or hide the results (Shift+Ctrl+R)"_s);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    if (m_panes) {
        // Changes only: a bar shown after a pulse does not flash for it.
        connect(m_panes, &PaneLayout::resultsPulseChanged, this, &ResultsBar::pulse);
        connect(m_panes, &PaneLayout::resultsOverlayOpenChanged, this, qOverload<>(&QWidget::update));
    }
}

void ResultsBar::setTitles(QStringList titles) {
    m_titles = std::move(titles);
    update();
}

void ResultsBar::setBadge(std::optional<QString> badge, bool hasErrors) {
    m_badge = std::move(badge);
    m_hasErrors = hasErrors;
    update();
}

void ResultsBar::setOnShowDocked(std::function<void()> onShowDocked) {
    m_onShowDocked = std::move(onShowDocked);
    update();
}

QString ResultsBar::statusImage() const {
    return m_onShowDocked ? u"eye.slash"_s : u"pin.slash"_s;
}

QString ResultsBar::statusTooltip() const {
    return m_onShowDocked ? u"This tab's results are hidden"_s : u"Results are auto-hidden"_s;
}

void ResultsBar::pulse() {
    setFlash(true);
    // Every step runs whatever else happens meanwhile, so each sequence ends with the highlight off.
    QPointer<ResultsBar> self(this);
    const auto set = [self](bool on) {
        return [self, on] {
            if (self) self->setFlash(on);
        };
    };
    m_time->schedule(0.45, set(false), this);
    m_time->schedule(0.70, set(true), this);
    m_time->schedule(1.15, set(false), this);
}

void ResultsBar::setFlash(bool on) {
    if (on == m_flash) return;
    m_flash = on;
    update();
}

QSize ResultsBar::sizeHint() const {
    return {400, 22};
}

void ResultsBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (m_onShowDocked) {
        m_onShowDocked();
        return;
    }
    if (m_panes) m_panes->toggleResults(false);
}

void ResultsBar::enterEvent(QEnterEvent*) {
    if (m_panes) m_panes->resultsPointer(true);
}

void ResultsBar::leaveEvent(QEvent*) {
    if (m_panes) m_panes->resultsPointer(false);
}

void ResultsBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (m_flash) {
        QColor glow = palette().color(QPalette::Highlight);
        glow.setAlphaF(0.28f);
        p.fillRect(rect(), glow);
    }
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().topLeft(), rect().topRight());

    int x = 8;
    const bool open = m_panes && m_panes->resultsOverlayOpen();
    PaneIcons::icon(open ? u"chevron.down"_s : u"chevron.up"_s, palette(), 12).paint(&p, QRect(x, 5, 12, 12));
    x += 12 + 10;
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    p.setFont(caption);
    const QFontMetrics m(caption);
    p.setPen(palette().color(QPalette::WindowText));
    for (const QString& title : m_titles) {
        // Titles past the right edge are not drawn, nor measured: a run may bring thousands.
        if (x >= width()) break;
        const int w = m.horizontalAdvance(title);
        p.drawText(QRect(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        x += w + 10;
    }
    if (m_badge) {
        const int w = m.horizontalAdvance(*m_badge) + 12;
        const QRectF capsule(x, (height() - m.height() - 2) / 2.0, w, m.height() + 2);
        QColor fill = m_hasErrors ? QColor(255, 149, 0) : palette().color(QPalette::Highlight);
        fill.setAlphaF(m_hasErrors ? 0.25f : 0.18f);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(path, fill);
        p.drawText(capsule, Qt::AlignCenter, *m_badge);
    }
    QPalette tertiary = palette();
    tertiary.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    PaneIcons::icon(statusImage(), tertiary, 12).paint(&p, QRect(width() - 8 - 12, 5, 12, 12));
}

} // namespace orvek
