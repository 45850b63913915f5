/*
 * Shows the error and warning counts as a small panel of flat buttons over a painted, rounded
 * background, and turns clicks into requests to move. Counts come in through update, which sets
 * the labels, hides whatever is at zero and refits the panel. Clicks go out as moveRequested,
 * which carries a direction only, so the owner of the problem list decides where to go.
 */
#include "OrvekUI/Editor/ProblemCounterView.h"
#include "OrvekUI/Editor/EditorIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The button belongs to `parent`. It takes no focus, so a click leaves the keyboard where it was,
// and it sets its own cursor because a child otherwise shows its parent's.
QToolButton* makeButton(QWidget* parent, const QIcon& icon, int iconSize, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(icon);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolTip(tip);
    b->setAccessibleDescription(tip);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    QFont f = b->font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    b->setFont(f);
    return b;
}

} // namespace

ProblemCounterView::ProblemCounterView(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The starting width gives the first update a right edge to keep.
    resize(120, 20);
    m_errorsButton = makeButton(this, EditorIcons::error(), 12, u"Errors: go to the next one (F2)"_s);
    m_warningsButton =
        makeButton(this, EditorIcons::warning(), 12, u"Warnings: go to the next problem (F2)"_s);
    m_previousButton = makeButton(this, EditorIcons::previous(), 10, u"Previous problem (Shift+F2)"_s);
    m_nextButton = makeButton(this, EditorIcons::next(), 10, u"Next problem (F2)"_s);
    for (QToolButton* b : {m_errorsButton, m_warningsButton})
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* stack = new QHBoxLayout(this);
    stack->setSpacing(4);
    stack->setContentsMargins(6, 1, 4, 1);
    for (QToolButton* b : {m_errorsButton, m_warningsButton, m_previousButton, m_nextButton})
        stack->addWidget(b);
    connect(m_errorsButton, &QToolButton::clicked, this, [this] { Q_EMIT moveRequested(true); });
    connect(m_warningsButton, &QToolButton::clicked, this, [this] { Q_EMIT moveRequested(true); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { Q_EMIT moveRequested(true); });
    connect(m_previousButton, &QToolButton::clicked, this, [this] { Q_EMIT moveRequested(false); });
    setAccessibleName(u"Problems"_s);
    // Hides the panel explicitly, so showing the parent doesn't show it before there is a count
    // above zero.
    update(0, 0);
}

void ProblemCounterView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        for (QToolButton* b : {m_errorsButton, m_warningsButton, m_previousButton, m_nextButton})
            b->setPalette(palette());
}

void ProblemCounterView::update(int errors, int warnings) {
    m_errors = errors;
    m_warnings = warnings;
    m_errorsButton->setText(QString::number(errors));
    m_warningsButton->setText(QString::number(warnings));
    m_errorsButton->setVisible(errors > 0);
    m_warningsButton->setVisible(warnings > 0);
    setVisible(errors > 0 || warnings > 0);
    setAccessibleDescription(QString::number(errors) + u" errors, "_s + QString::number(warnings) +
                             u" warnings"_s);
    // The texts and visibility just changed; without this the size hint could still be the one for
    // the old counts.
    if (layout()) layout()->activate();
    const QSize fitting = sizeHint();
    if (fitting.width() > 0) {
        // Grow to the left: the right edge and the top stay.
        const int right = x() + width();
        // With x 680 and width 120 the right edge is 800; a fitting width of 90 moves x to 710.
        setGeometry(right - fitting.width(), y(), fitting.width(), fitting.height());
    }
    // Qualified because update(int, int) hides the base class's repaint request.
    QWidget::update();
}

void ProblemCounterView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor back = palette().color(QPalette::Button);
    back.setAlphaF(0.92f);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.fillPath(path, back);
    QColor edge = palette().color(QPalette::Mid);
    edge.setAlphaF(0.5f);
    p.setPen(edge);
    p.drawPath(path);
}

} // namespace orvek
