#include "StudioUI/Trace/FilterRowsToggle.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Style/ExplorerIcons.h"

#include <QEvent>
#include <QShortcut>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FilterRowsToggle::FilterRowsToggle(TraceViewModel& model, QWidget* parent)
    : QToolButton(parent)
    , m_model(&model) {
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(u"Filter the captured rows by column (Ctrl+Alt+F)"_s);
    // The key presses the button wherever the focus is in its window. A shortcut of the button's
    // own would click it only after a short pressed-look delay.
    m_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), this);
    m_shortcut->setContext(Qt::WindowShortcut);
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        if (isEnabled()) click();
    });
    connect(&model, &TraceViewModel::setupChanged, this, &FilterRowsToggle::refresh);
    refresh();
}

FilterRowsToggle::~FilterRowsToggle() = default;

int FilterRowsToggle::countInForce(const std::vector<RowCondition>& conditions) {
    return int(std::count_if(conditions.begin(), conditions.end(),
                             [](const RowCondition& c) { return c.isEnabled && c.isValid(); }));
}

QString FilterRowsToggle::symbol() const {
    return m_count > 0 ? u"line.3.horizontal.decrease.circle.fill"_s : u"line.3.horizontal.decrease.circle"_s;
}

void FilterRowsToggle::refresh() {
    if (!m_model) return;
    const int count = countInForce(m_model->rowFilters());
    if (count == m_count) return;
    m_count = count;
    setText(count < 1 ? u"Filter rows"_s : u"Filter rows ("_s + QString::number(count) + u')');
    setAccessibleName(text());
    paintSymbol();
}

void FilterRowsToggle::paintSymbol() {
    // The bundled drawings in the button's text colour: the outline and the filled filter are one
    // pair, whatever the desktop theme holds.
    const int side = qMax(12, fontMetrics().height());
    setIconSize(QSize(side, side));
    const QColor colour = palette().color(QPalette::ButtonText);
    QIcon icon;
    icon.addPixmap(ExplorerIcons::tinted(symbol(), colour, side, 1.0));
    icon.addPixmap(ExplorerIcons::tinted(symbol(), colour, side, 2.0));
    setIcon(icon);
}

void FilterRowsToggle::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) paintSymbol();
}

} // namespace orvek
