/*
 * Shows a section's rows and turns the user's clicks into signals, without ordering or choosing
 * anything itself. Rows and the selected id come in through publish(), the sort order through
 * showSortOrder(); header clicks and selection changes go out as field names and row ids. Two
 * flags tell the table's own actions from the user's: m_restoring while publish() runs and
 * m_fitting while fitColumns() sets widths. Column widths follow the table's width until the user
 * resizes a column.
 */
#include "StudioUI/ActivityMonitor/MonitorRowTable.h"

#include "OrvekUI/Commands/RowsCopy.h"
#include "OrvekUI/Style/ExplorerColors.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace orvek {

MonitorRowTable::MonitorRowTable(std::vector<MonitorRowColumn> columns, int height, bool selectable,
                                 QWidget* parent)
    : QTableView(parent) {
    // One column with a sort field is enough to make the whole header clickable; a click on a
    // column without one is dropped in the handler below.
    bool sortable = false;
    for (const MonitorRowColumn& c : columns)
        sortable = sortable || !c.sortField.isEmpty();
    m_rows = new MonitorRowTableModel(std::move(columns), this);
    m_rows->setPalette(palette());
    setModel(m_rows);
    setFixedHeight(height);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(selectable ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    RowsCopy::enable(*this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    // The rows arrive in the order the section chose, so the view's own sorting stays off and a
    // click only reports a field.
    setSortingEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(sortable);
    header->setSortIndicatorShown(sortable);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    fitColumns();

    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        const auto& cs = m_rows->columns();
        const QString field =
            column >= 0 && size_t(column) < cs.size() ? cs[size_t(column)].sortField : QString();
        // The header has moved its arrow already; the section's order decides where it goes.
        showSortOrder(m_shownOrder);
        // Emitted after the arrow is back at the old order, because a listener may call
        // showSortOrder() with the new one and that must be the last word.
        if (!field.isEmpty()) Q_EMIT sortClicked(field);
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        const auto& cs = m_rows->columns();
        if (column < 0 || size_t(column) >= cs.size()) return;
        if (!m_fitting) m_userSized = true;
        const int least = cs[size_t(column)].minimumWidth;
        // Resizing here emits sectionResized again. With a minimum of 60 and a drag to 40, the
        // nested call arrives with 60, which is not below the minimum, and the recursion ends.
        if (least > 0 && size < least) horizontalHeader()->resizeSection(column, least);
    });
    // setModel() gave the view this selection model, so the connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_restoring) return;
        Q_EMIT userSelected(selectedID());
    });
}

void MonitorRowTable::publish(std::vector<MonitorRowEntry> rows, const std::optional<QString>& selected) {
    // Removing the selected row or selecting another one below emits selectionChanged; the flag
    // keeps those changes from going out as userSelected.
    m_restoring = true;
    m_rows->publish(std::move(rows));
    if (selectionMode() != QAbstractItemView::NoSelection) {
        const std::optional<int> row = selected ? m_rows->rowOf(*selected) : std::nullopt;
        // An id that is no longer listed counts as no selection. If "7" is asked for but absent,
        // the right side is empty, and a selection left on another row is cleared. When both sides
        // already agree, nothing is touched.
        if (selectedID() != (row ? selected : std::nullopt)) {
            if (row)
                selectionModel()->select(m_rows->index(*row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            else
                selectionModel()->clearSelection();
        }
    }
    m_restoring = false;
    // The constructor had only header titles to measure. The first list with rows fits the columns
    // to real contents; later lists leave the widths alone, so they don't jump at each refresh.
    if (!m_fitted && !m_rows->rows().empty()) {
        m_fitted = true;
        fitColumns();
    }
}

void MonitorRowTable::showSortOrder(const MonitorSortOrder& order) {
    // Kept even when the header shows no arrow, since the click handler passes it back here to
    // undo the header's own move.
    m_shownOrder = order;
    if (!horizontalHeader()->isSortIndicatorShown()) return;
    // Only the first key gets an arrow. An empty order, or a field without a column, gives -1,
    // which shows none.
    const int column = order.isEmpty() ? -1 : columnOf(order.front().field);
    horizontalHeader()->setSortIndicator(
        column, column >= 0 && order.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void MonitorRowTable::setEmptyTextShown(bool shown) {
    if (shown == m_emptyShown) return;
    m_emptyShown = shown;
    viewport()->update();
}

std::optional<QString> MonitorRowTable::selectedID() const {
    // selectedRows() lists only rows selected across all columns, which is why publish() selects
    // with the Rows flag.
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return m_rows->idAt(rows.front().row());
}

int MonitorRowTable::columnOf(const QString& sortField) const {
    const auto& cs = m_rows->columns();
    // An empty field never matches, so the columns that don't sort can't be found by it.
    for (size_t i = 0; i < cs.size(); ++i)
        if (!sortField.isEmpty() && cs[i].sortField == sortField) return int(i);
    return -1;
}

void MonitorRowTable::paintEvent(QPaintEvent* event) {
    // The base class paints first, otherwise the rows' background would cover the text.
    QTableView::paintEvent(event);
    if (!m_emptyShown || m_emptyText.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(ExplorerColors::secondary(palette()));
    painter.drawText(viewport()->rect().adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap,
                     m_emptyText);
}

void MonitorRowTable::contextMenuEvent(QContextMenuEvent* event) {
    QModelIndex at;
    QPoint where = event->globalPos();
    // The menu key has no meaningful pointer position, so the menu belongs to the current cell and
    // opens at its centre.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        at = currentIndex();
        if (at.isValid()) where = viewport()->mapToGlobal(visualRect(at).center());
    } else {
        at = indexAt(event->pos());
    }
    // popup() returns at once, so a menu outlives this call and stays, even after closing, until
    // the next request replaces it. This happens before the checks below, so a request on empty
    // space also drops the old menu and contextMenu() gives null.
    if (m_menu) m_menu->deleteLater();
    m_menu = nullptr;
    event->accept();
    if (!at.isValid() || !m_menuBuilder) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    m_menuBuilder(*menu, m_rows->idAt(at.row()));
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    m_menu = menu;
    menu->popup(where);
}

void MonitorRowTable::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The model colours warning cells from its own copy of the palette, which has to be renewed
    // here.
    if (event->type() == QEvent::PaletteChange) m_rows->setPalette(palette());
}

void MonitorRowTable::fitColumns() {
    const auto& cs = m_rows->columns();
    if (cs.empty()) return;
    QHeaderView* header = horizontalHeader();
    // Room on both sides, so a right-aligned number doesn't touch the text of the next column.
    constexpr int padding = 16;
    std::vector<int> widths;
    int total = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
        int w = cs[i].idealWidth;
        // The header's hint takes part, so a title wider than its cells isn't cut off.
        if (w <= 0) w = std::max(sizeHintForColumn(int(i)) + padding, header->sectionSizeHint(int(i)));
        w = std::max(w, cs[i].minimumWidth);
        widths.push_back(w);
        total += w;
    }
    // Text columns without a width of their own share what is left of the table's width, so the
    // figures stay together; a table of figures alone spreads them.
    std::vector<size_t> sharing;
    for (size_t i = 0; i < cs.size(); ++i)
        if (cs[i].idealWidth <= 0 && cs[i].kind != MonitorRowColumn::Kind::number) sharing.push_back(i);
    if (sharing.empty())
        for (size_t i = 0; i < cs.size(); ++i)
            if (cs[i].idealWidth <= 0) sharing.push_back(i);
    const int room = viewport()->width();
    // Columns that already need more than the room keep their widths and the table scrolls
    // sideways.
    if (total < room && !sharing.empty()) {
        const int extra = room - total;
        // The pixels left over by the division go to the first columns, one each: 103 spare pixels
        // over two columns give 52 and 51, so the row fills the room exactly.
        for (size_t k = 0; k < sharing.size(); ++k)
            widths[sharing[k]] +=
                extra / int(sharing.size()) + (int(k) < extra % int(sharing.size()) ? 1 : 0);
    }
    // Without the flag, the sectionResized handler would take these widths for the user's and
    // resizeEvent() would stop fitting.
    m_fitting = true;
    for (size_t i = 0; i < cs.size(); ++i)
        header->resizeSection(int(i), widths[i]);
    m_fitting = false;
}

void MonitorRowTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (!m_userSized) fitColumns();
}

} // namespace orvek
