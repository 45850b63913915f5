#include "OrvekUI/Style/SymbolLabel.h"

#include "OrvekUI/Style/ExplorerIcons.h"

#include <QEvent>
#include <QPainter>

namespace orvek {

namespace {

constexpr int symbolGap = 4;

} // namespace

SymbolLabel::SymbolLabel(const QString& symbol, const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_symbol(symbol) {
    setTextFormat(Qt::PlainText);
    makeRoom();
}

void SymbolLabel::setSymbol(const QString& symbol) {
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    makeRoom();
    update();
}

int SymbolLabel::symbolSize() const {
    return qMax(8, fontMetrics().height() - 2);
}

void SymbolLabel::makeRoom() {
    // The symbol sits in the left margin; the text keeps the rest of the label.
    const QMargins m = contentsMargins();
    const int left = m_symbol.isEmpty() ? 0 : symbolSize() + symbolGap;
    setContentsMargins(left, m.top(), m.right(), m.bottom());
    setAccessibleDescription(m_symbol);
}

void SymbolLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) makeRoom();
}

void SymbolLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (m_symbol.isEmpty()) return;
    QPainter painter(this);
    // Looked up at every paint, so the symbol follows the theme and the role the owner gives it.
    const QColor colour =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
    const int size = symbolSize();
    const QRectF square(0, (height() - size) / 2.0, size, size);
    ExplorerIcons::paint(painter, square, m_symbol, colour);
}

} // namespace orvek
