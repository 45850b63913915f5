/*
 * Draws a list of completion items and tracks which one is selected. Each show() replaces the
 * items, selects the first and sizes the window; move(), clicks and the wheel then change only the
 * selection or the first drawn row and ask for a repaint. Painting and hit testing share the same
 * geometry, fixed-height rows starting 3 pixels down, so the two must change together. A double
 * click hands the selected item out through accepted().
 */
#include "OrvekUI/Editor/CompletionPopup.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace orvek {

CompletionPopup::CompletionPopup(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

int CompletionPopup::visibleRows() const {
    // The 6 is the 3 pixel margin above and below the rows. At the full height of 240 this gives
    // 234 / 20 = 11 rows.
    return qMax(1, (height() - 6) / rowHeight);
}

void CompletionPopup::show(std::vector<CompletionItem> items, QPoint topLeft) {
    if (items.size() > std::size_t(maxItems)) items.resize(std::size_t(maxItems));
    m_items = std::move(items);
    // -1 stands for no selection, which selected() turns into nullopt.
    m_selected = m_items.empty() ? -1 : 0;
    m_top = 0;
    const int h = qMin(rowHeight * int(m_items.size()) + 6, maxHeight);
    setGeometry(topLeft.x(), topLeft.y(), width, h);
    // Qualified because this class's own show() hides the base one.
    QWidget::show();
    // A popup already on screen at the same geometry would otherwise keep its old rows.
    update();
}

void CompletionPopup::dismiss() {
    hide();
}

void CompletionPopup::move(int step) {
    if (m_items.empty()) return;
    // Stops at both ends instead of wrapping round.
    m_selected = qBound(0, m_selected + step, int(m_items.size()) - 1);
    scrollToSelected();
    update();
}

void CompletionPopup::scrollToSelected() {
    if (m_selected < m_top) m_top = m_selected;
    // With 11 rows and the top at 0, selecting row 11 moves the top to 1, making it the last row
    // drawn.
    if (m_selected >= m_top + visibleRows()) m_top = m_selected - visibleRows() + 1;
}

std::optional<CompletionItem> CompletionPopup::selected() const {
    if (m_selected < 0 || m_selected >= int(m_items.size())) return std::nullopt;
    return m_items[std::size_t(m_selected)];
}

void CompletionPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette pal = palette();
    const EditorColors colors = SQLTheme::colors(pal);
    p.fillRect(rect(), pal.color(QPalette::Window));
    p.setPen(pal.color(QPalette::Mid));
    // A one pixel pen draws past the rectangle's right and bottom edges, so it is shrunk to keep
    // the border inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    QFont mono = SQLTheme::font();
    mono.setPointSize(10);
    QFont badgeFont = mono;
    badgeFont.setBold(true);
    QFont labelFont = SQLTheme::font();
    labelFont.setPointSize(10);
    QFont detailFont = font();
    detailFont.setPointSize(9);

    const int rows = visibleRows();
    for (int r = 0; r < rows && m_top + r < int(m_items.size()); ++r) {
        const int index = m_top + r;
        const CompletionItem& item = m_items[std::size_t(index)];
        const QRect row(1, 3 + r * rowHeight, width - 2, rowHeight);
        const bool selectedRow = index == m_selected;
        if (selectedRow) p.fillRect(row, pal.color(QPalette::Highlight));
        const QColor text = selectedRow ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);

        QRect cell = row.adjusted(6, 0, -8, 0);
        p.setFont(badgeFont);
        const QString badge = SQLTheme::badge(item.kind);
        const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badge) + 2;
        p.setPen(selectedRow ? text : SQLTheme::badgeColor(item.kind, colors));
        p.drawText(QRect(cell.left(), cell.top(), badgeWidth, cell.height()), Qt::AlignVCenter, badge);
        cell.setLeft(cell.left() + badgeWidth + 6);

        // The label keeps at least three quarters of the room; the detail takes what is left.
        p.setFont(detailFont);
        const QFontMetrics detailMetrics(detailFont);
        const int detailRoom = qMin(detailMetrics.horizontalAdvance(item.detail), cell.width() / 4);
        p.setPen(selectedRow ? text : colors.secondaryLabel);
        p.drawText(QRect(cell.right() - detailRoom, cell.top(), detailRoom, cell.height()),
                   Qt::AlignVCenter | Qt::AlignRight,
                   detailMetrics.elidedText(item.detail, Qt::ElideRight, detailRoom));
        p.setFont(labelFont);
        const int labelRoom = cell.width() - detailRoom - 6;
        p.setPen(text);
        p.drawText(QRect(cell.left(), cell.top(), labelRoom, cell.height()), Qt::AlignVCenter,
                   QFontMetrics(labelFont).elidedText(item.label, Qt::ElideRight, labelRoom));
    }
}

void CompletionPopup::mousePressEvent(QMouseEvent* e) {
    // With the top at 4, a click at y 45 gives 4 + 42 / 20 = row 6.
    const int row = m_top + (int(e->position().y()) - 3) / rowHeight;
    if (row >= 0 && row < int(m_items.size())) {
        m_selected = row;
        update();
    }
}

void CompletionPopup::mouseDoubleClickEvent(QMouseEvent* e) {
    mousePressEvent(e);
    if (const auto item = selected()) Q_EMIT accepted(*item);
}

void CompletionPopup::wheelEvent(QWheelEvent* e) {
    // Qt reports 120 per wheel notch, positive when turned away from the user, hence the minus
    // sign.
    const int steps = -e->angleDelta().y() / 120;
    // The selection stays put and may leave the view; the next move() scrolls back to it.
    m_top = qBound(0, m_top + steps, qMax(0, int(m_items.size()) - visibleRows()));
    update();
}

} // namespace orvek
