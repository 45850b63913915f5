/*
 * Shows the flat rows of ExplorerRowModel as a list and turns mouse and key input into expansion,
 * selection, drags and signals. A change of the rows is handled in two stages: errorRowsChanged
 * and the row signals only set m_uniform and m_relayoutPending, and `synced` then fits the
 * heights, updates the connecting pulse and repaints if no layout is due. RowDelegate passes
 * painting, measuring and tooltips on to ExplorerRowView and reads the rows and the pulse opacity
 * back from the view.
 */
#include "StudioUI/Sidebar/ExplorerTreeView.h"

#include "StudioUI/Sidebar/ExplorerRowModel.h"
#include "StudioUI/Sidebar/ExplorerRowView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

#include <qcoro/qcorotask.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The view is the delegate's parent and deletes it, so a plain pointer to the view is enough. The
// explorer model is not owned here and is held by a QPointer, which turns null when the model is
// destroyed; paint() and helpEvent() then do nothing.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(ExplorerTreeView* view, ObjectExplorerModel* explorer)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_explorer(explorer) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!m_explorer) return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Leaves the style a bare panel to draw; the row's text comes from ExplorerRowView.
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasDisplay;
        // The selection and hover background of the style, then the row's own drawing.
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        const bool selected = option.state & QStyle::State_Selected;
        ExplorerRowView::paint(*painter, *m_explorer, m_view->rows()->row(index.row()), QRectF(option.rect),
                               option.font, option.palette, selected, m_view->pulseOpacity());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const ExplorerRow& row = m_view->rows()->row(index.row());
        const int width = m_view->viewport()->width();
        return QSize(width, ExplorerRowView::height(row, width, option.font));
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (!m_explorer || !index.isValid()) return false;
        const QString text = ExplorerRowView::tooltip(*m_explorer, m_view->rows()->row(index.row()),
                                                      QRectF(option.rect), option.font, event->pos());
        // No text at this spot: the tooltip of the part just left is hidden, and the event still
        // counts as handled.
        if (text.isEmpty()) {
            QToolTip::hideText();
            return true;
        }
        // Names come from servers and users: never read as markup.
        QToolTip::showText(event->globalPos(),
                           u"<p style='white-space:pre-wrap'>"_s + text.toHtmlEscaped() + u"</p>"_s,
                           view->viewport(), option.rect);
        return true;
    }

private:
    ExplorerTreeView* m_view;
    QPointer<ObjectExplorerModel> m_explorer;
};

} // namespace

ExplorerTreeView::ExplorerTreeView(ObjectExplorerModel* explorer, QWidget* parent)
    : QTableView(parent)
    , m_explorer(explorer) {
    m_rows = new ExplorerRowModel(explorer, this);
    setModel(m_rows);
    setItemDelegate(new RowDelegate(this, explorer));
    // One column as wide as the list, no headers, no grid: drawn as a list.
    horizontalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->hide();
    // Every row but an error line is one height, which the vertical header gives every row without
    // asking any; only while error lines show are the rows measured, and only those lines resized.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(ExplorerRowView::rowHeight);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    // Otherwise the table would take Tab to move between cells instead of passing the focus on.
    setTabKeyNavigation(false);
    m_uniform = !m_rows->hasErrorRows();
    fitRowHeights();
    // Told before the rows it is for are in: they are fitted once the change is applied.
    connect(m_rows, &ExplorerRowModel::errorRowsChanged, this, [this](bool any) { m_uniform = !any; });
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setAccessibleName(u"Object Explorer"_s);
    // One round takes 1400 ms: full opacity at 0, 0.3 at 700 ms, full again at the end. Start and
    // end are equal, so the endless loop shows no jump. Each step repaints the whole viewport,
    // which is why updatePulse() runs it only while a server is connecting.
    m_pulseAnimation = new QVariantAnimation(this);
    m_pulseAnimation->setDuration(1400);
    m_pulseAnimation->setStartValue(1.0);
    m_pulseAnimation->setKeyValueAt(0.5, 0.3);
    m_pulseAnimation->setEndValue(1.0);
    m_pulseAnimation->setLoopCount(-1);
    m_pulseAnimation->setEasingCurve(QEasingCurve::InOutSine);
    connect(m_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_pulse = v.toDouble();
        viewport()->update();
    });
    // Rows that came, went or moved have the view lay out every row again on its layout timer, which
    // repaints once it ran. A repaint asked for here as well would come first and pull that layout
    // into the turn that changed the rows, holding the window for both.
    const auto relayout = [this] { m_relayoutPending = true; };
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, relayout);
    connect(m_rows, &QAbstractItemModel::modelReset, this, relayout);
    // Heights come first, since the fit needs the rows in place and the latest m_uniform. The
    // pulse comes before the repaint so that a row which has stopped connecting is drawn at full
    // opacity. The exchange reads and clears the flag in one step: after a sync that only changed
    // contents no layout is due, and the repaint has to be asked for here.
    connect(m_rows, &ExplorerRowModel::synced, this, [this] {
        fitRowHeights();
        updatePulse();
        if (!std::exchange(m_relayoutPending, false)) viewport()->update();
    });
    updatePulse();
}

// Looks through the servers for one that is connecting. A running animation is left alone, so a
// second server starting to connect does not disturb the rhythm.
void ExplorerTreeView::updatePulse() {
    bool any = false;
    if (m_explorer)
        for (const auto& s : m_explorer->servers())
            if (m_explorer->connectionState(s.id()).kind == ConnectionState::Kind::connecting) any = true;
    if (any && m_pulseAnimation->state() != QAbstractAnimation::Running) m_pulseAnimation->start();
    if (!any) {
        m_pulseAnimation->stop();
        // Stopping leaves m_pulse at whatever value the last step gave, say 0.6, and rows would
        // stay dimmed by it.
        m_pulse = 1.0;
    }
}

// Works on every row, so it is skipped while it can change nothing. When the first error line
// appears, m_uniform is false and each row is measured. When the last one goes, m_uniform is true
// but m_fitted is still set, so one more pass puts all rows back to the common height and clears
// m_fitted; later calls return at once.
void ExplorerTreeView::fitRowHeights() {
    if (m_uniform && !m_fitted) return;
    QHeaderView* heights = verticalHeader();
    const int width = viewport()->width();
    const QFont rowFont = font();
    for (int r = 0, count = m_rows->rowCount(); r < count; ++r) {
        const int height =
            m_uniform ? ExplorerRowView::rowHeight : ExplorerRowView::height(m_rows->row(r), width, rowFont);
        // Resizing a section makes the header and the table do work of their own, so rows that
        // already fit are left out.
        if (heights->sectionSize(r) != height) heights->resizeSection(r, height);
    }
    m_fitted = !m_uniform;
}

void ExplorerTreeView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // Error lines wrap to the width.
    if (!m_uniform) fitRowHeights();
}

// Scrolled by rows, a table puts its last row at the bottom edge once scrolled to the end; the list
// keeps the top row at the top edge there as at every other place, as a tree view does.
void ExplorerTreeView::scrollContentsBy(int dx, int dy) {
    // The sideways part goes to the table with a dy of 0, which keeps its own vertical placing out
    // of it.
    if (dx != 0) QTableView::scrollContentsBy(dx, 0);
    if (dy == 0) return;
    if (verticalScrollMode() != ScrollPerItem) {
        QTableView::scrollContentsBy(0, dy);
        return;
    }
    // When scrolling by rows, dy counts rows while the header's offset is in pixels, so the
    // distance is taken from the offset before and after. With rows 20 high, going from row 2 to
    // row 3 moves the offset from 40 to 60 and gives -20. The call then goes past QTableView,
    // whose version would set the offset again by its own rule.
    const int before = verticalHeader()->offset();
    verticalHeader()->setOffsetToSectionPosition(verticalScrollBar()->value());
    if (const int moved = before - verticalHeader()->offset(); moved != 0)
        QAbstractItemView::scrollContentsBy(0, moved);
}

void ExplorerTreeView::updateGeometries() {
    QTableView::updateGeometries();
    if (verticalScrollMode() != ScrollPerItem) return;
    // The table has just placed the rows by its own rule, which at the end of the list aligns the
    // last row with the bottom edge. The offset is set again from the scroll bar's row as in
    // scrollContentsBy(), and a repaint is needed only if that changed it.
    const int before = verticalHeader()->offset();
    verticalHeader()->setOffsetToSectionPosition(verticalScrollBar()->value());
    if (verticalHeader()->offset() != before) viewport()->update();
}

QModelIndex ExplorerTreeView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    // Moves as a list: Home and End go to the first and last row, Left and Right stay.
    const int count = m_rows->rowCount();
    if (count == 0) return {};
    const QModelIndex current = currentIndex();
    // With no current row, any movement key starts at the first one.
    if (!current.isValid()) return m_rows->index(0);
    const int row = current.row();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return m_rows->index(std::max(row - 1, 0));
    case MoveDown:
    case MoveNext:
        return m_rows->index(std::min(row + 1, count - 1));
    // Finds the row one viewport height above the top of the current one. With rows 20 high, a
    // viewport of 300 and the list at its top, row 10 has its top at 200; 200 - 300 = -100 lies
    // before the first row, rowAt() gives -1 and the move ends at row 0. Page Down looks at 500,
    // which is row 25, or the last row in a shorter list.
    case MovePageUp: {
        const int at = rowAt(visualRect(current).top() - viewport()->height());
        return m_rows->index(at < 0 ? 0 : at);
    }
    case MovePageDown: {
        const int at = rowAt(visualRect(current).top() + viewport()->height());
        return m_rows->index(at < 0 ? count - 1 : at);
    }
    case MoveHome:
        return m_rows->index(0);
    case MoveEnd:
        return m_rows->index(count - 1);
    case MoveLeft:
    case MoveRight:
        break;
    }
    return current;
}

QStringList ExplorerTreeView::selectedIDs() const {
    QList<int> rowsSelected;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rowsSelected << index.row();
    // The selection model gives its rows in no promised order.
    std::sort(rowsSelected.begin(), rowsSelected.end());
    QStringList ids;
    for (int r : rowsSelected)
        ids << m_rows->row(r).id;
    return ids;
}

QString ExplorerTreeView::copyText() const {
    QStringList names;
    // Nodes without a drag text are left out, so the joined text has no empty entries.
    for (const QString& id : selectedIDs())
        if (const QString name = m_rows->dragText(id); !name.isEmpty()) names << name;
    return names.join(u", "_s);
}

bool ExplorerTreeView::performEdit(EditCommand command) {
    switch (command) {
    case EditCommand::copy:
        // With nothing to copy the clipboard keeps what it had, yet the command still counts as
        // handled.
        if (const QString text = copyText(); !text.isEmpty()) {
            QApplication::clipboard()->clear();
            QApplication::clipboard()->setText(text);
        }
        return true;
    case EditCommand::selectAll:
        selectAll();
        return true;
    default:
        return false;
    }
}

// Makes the row current as well as selected, so that arrow keys go on from it. An id that is not
// among the rows clears the selection but leaves the current row as it was.
void ExplorerTreeView::selectOnly(const QString& id) {
    const int r = m_rows->indexOf(id);
    if (r < 0) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_rows->index(r);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

// A negative row stands for the empty area below the rows and gives no ids.
QStringList ExplorerTreeView::menuIDs(int row) const {
    if (row < 0) return {};
    const QModelIndex index = m_rows->index(row);
    if (selectionModel()->isSelected(index)) return selectedIDs();
    return {m_rows->row(row).id};
}

QRect ExplorerTreeView::rowRect(int row) const {
    return visualRect(m_rows->index(row));
}

void ExplorerTreeView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        const QStringList ids = selectedIDs();
        // With nothing selected, the key goes on to the table like any other.
        if (!ids.isEmpty()) {
            Q_EMIT primaryAction(ids);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// Presses on a chevron or on Retry are handled before the table sees them, so they neither change
// the selection nor begin a drag. Everything else takes the table's normal course.
void ExplorerTreeView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && m_explorer && event->button() == Qt::LeftButton) {
        const ExplorerRow& row = m_rows->row(index.row());
        const auto g = ExplorerRowView::layout(*m_explorer, row, QRectF(visualRect(index)), font());
        if (row.kind == ExplorerRow::Kind::node && row.node && g.chevron.contains(event->position())) {
            // Copied because `row` refers into the row model, whose rows the expansion may change.
            const ExplorerNode node = *row.node;
            m_explorer->setExpanded(node, !m_explorer->isExpanded(node), true);
            event->accept();
            return;
        }
        if (row.kind == ExplorerRow::Kind::error && g.retry.contains(event->position())) {
            // Looked up by id at the press: if the node is gone, nothing is emitted, but the press
            // is still used up.
            if (const auto node = m_explorer->find(row.nodeID)) Q_EMIT retryRequested(*node);
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void ExplorerTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // Follows the rule of the context menu: on a selected row the action is for the whole
    // selection, otherwise for this row alone.
    const QStringList ids = menuIDs(index.row());
    Q_EMIT primaryAction(ids);
    event->accept();
}

void ExplorerTreeView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    Q_EMIT contextMenuRequested(menuIDs(index.isValid() ? index.row() : -1), event->globalPos());
    event->accept();
}

bool ExplorerTreeView::viewportEvent(QEvent* event) {
    return QTableView::viewportEvent(event);
}

// Replaces the table's drag of the whole selection. The text comes from the current row, and a row
// without a drag text starts no drag.
void ExplorerTreeView::startDrag(Qt::DropActions supported) {
    // One item: the row under the drag, looked up again now.
    const QModelIndex index = currentIndex();
    if (!index.isValid()) return;
    const QString text = m_rows->dragText(m_rows->row(index.row()).id);
    if (text.isEmpty()) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setText(text);
    // The drag takes ownership of the mime data.
    drag->setMimeData(mime);
    // Where copying is among the supported actions it is the only one offered, so a drop target
    // cannot ask for a move.
    drag->exec(supported & Qt::CopyAction ? Qt::CopyAction : supported);
}

} // namespace orvek
