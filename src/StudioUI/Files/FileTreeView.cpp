/*
 * Keeps a list view in step with the file tree, which owns the selection, the open folders, the
 * edit and the drop target. Tree signals lead to sync(), which renews the rows, then the
 * selection, then the name field, since the last two need the current rows. Input goes the other
 * way: clicks, keys and drops are handed to the tree or to FilesCommands, and the list follows
 * when the tree signals back. m_applyingSelection keeps the two directions from feeding each
 * other, while m_pressed and m_deferredClick carry a mouse press over to the move or release that
 * settles it.
 */
#include "StudioUI/Files/FileTreeView.h"

#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Files/FileRowsModel.h"
#include "StudioUI/Files/FileTreeRowDelegate.h"
#include "StudioUI/Files/FilesCommands.h"
#include "StudioUI/Files/InlineNameField.h"
#include "StudioUI/Hubs/FilesHub.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The pointer is taken by value, since the coroutine can outlive the call that starts it. It is
// used just before the wait; afterwards the hub may be gone.
QCoro::Task<> commitNameTask(QPointer<FilesHub> files) {
    auto committing = files->tree().commitEdit();
    const bool done = co_await std::move(committing);
    if (!done) Modal::beep();
}

} // namespace

FileTreeView::FileTreeView(FilesHub& files, QWidget* parent)
    : QListView(parent)
    , m_files(&files) {
    FileTreeModel& tree = files.tree();
    m_rows = new FileRowsModel(tree, this);
    m_delegate = new FileTreeRowDelegate(tree, this);
    setModel(m_rows);
    setItemDelegate(m_delegate);
    setAccessibleName(u"Files"_s);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(false); // drags start here, with the tree's own rules
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The target shows as a tint instead: on the folder's row by the delegate, on the whole list
    // by paintEvent().
    setDropIndicatorShown(false);
    setFocusPolicy(Qt::StrongFocus);

    for (auto signal : {&FileTreeModel::listingsChanged, &FileTreeModel::expandedChanged,
                        &FileTreeModel::editChanged, &FileTreeModel::rootChangedSignal})
        connect(&tree, signal, this, &FileTreeView::sync);
    connect(&tree, &FileTreeModel::selectionChanged, this, &FileTreeView::syncSelection);
    connect(&tree, &FileTreeModel::dropTargetChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&tree, &FileTreeModel::revealRequestChanged, this, &FileTreeView::reveal);
    sync();
}

InlineNameField* FileTreeView::nameField() const {
    return m_field.data();
}

void FileTreeView::sync() {
    if (!m_files) return;
    // Removing rows can make the list drop them from its selection. Without the flag that would be
    // written back to the tree as if the user had done it.
    m_applyingSelection = true;
    m_rows->sync();
    m_applyingSelection = false;
    syncSelection();
    syncField();
    viewport()->update();
}

void FileTreeView::syncSelection() {
    if (!m_files) return;
    const QSet<QString>& selected = m_files->tree().selection();
    QItemSelection selection;
    int first = -1;
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        const FileTreeRow& row = m_rows->row(r);
        if (row.kind != FileTreeRow::Kind::entry || !selected.contains(row.id)) continue;
        selection.select(m_rows->index(r), m_rows->index(r));
        if (first < 0) first = r;
    }
    m_applyingSelection = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The topmost selected row becomes the current one, from which Up and Down go on; NoUpdate
    // keeps this from altering the selection just set. With rows 3 and 5 selected it is 3.
    if (first >= 0) selectionModel()->setCurrentIndex(m_rows->index(first), QItemSelectionModel::NoUpdate);
    m_applyingSelection = false;
}

void FileTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (m_applyingSelection || !m_files) return;
    // The list's own moves (Up and Down) become the tree's selection.
    QSet<QString> ids;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        ids.insert(m_rows->row(index.row()).id);
    m_files->tree().setSelection(std::move(ids));
}

// Brings the field in line with the tree's edit and may run any number of times: it takes away a
// field that belongs to another row, makes one if the edit's row is shown, and otherwise refreshes
// the one already there. The caller has to check m_files first.
void FileTreeView::syncField() {
    const std::optional<InlineEdit>& edit = m_files->tree().edit();
    // While a name is typed a click on the rows leaves the keyboard with the field.
    setFocusPolicy(edit ? Qt::TabFocus : Qt::StrongFocus);
    // Rows are alike but for the name field's, which grows with its problem text.
    setUniformItemSizes(!edit);
    // The id of the row the field belongs to. A rename of an item with the key /a/b.sql gives that
    // key; a new item in /a gives +edit:/a. No edit gives an empty id, which differs from the
    // stored one, so the old field goes.
    const QString target = !edit ? QString()
                           : edit->kind == InlineEdit::Kind::rename
                               ? FileTreeModel::pathKey(edit->item)
                               : u"+edit:"_s + FileTreeModel::pathKey(edit->parent);
    if (m_field && m_fieldRow != target) {
        // Taken away on the next turn: this may run inside the field's own key handling.
        QPointer<InlineNameField> old = m_field;
        const QString oldRow = m_fieldRow;
        // Forgotten before hide() and setFocus(), which can set off focus handling and with it
        // another sync: that one must not find the field and remove it again.
        m_field = nullptr;
        m_fieldRow.clear();
        // Asked before hide(), because hiding a widget takes the keyboard focus from it.
        const bool hadFocus = old->isAncestorOf(QApplication::focusWidget());
        old->hide();
        if (hadFocus) setFocus(Qt::OtherFocusReason);
        QTimer::singleShot(0, this, [this, old, oldRow] {
            // Looked up anew, as rows may have moved since. The comparison spares a newer field
            // that now lies over the same row; a field whose row is gone is still deleted below.
            const int r = m_rows->indexOf(oldRow);
            if (old && r >= 0 && indexWidget(m_rows->index(r)) == old)
                setIndexWidget(m_rows->index(r), nullptr);
            if (old) old->deleteLater();
        });
    }
    if (!edit) return;
    const int r = m_rows->indexOf(target);
    // The edit's row may not be listed yet; the next sync that finds it makes the field.
    if (r < 0) return;
    if (!m_field) {
        m_field = new InlineNameField(edit->text, edit->selectedRange);
        m_fieldRow = target;
        if (FilesHub* hub = m_files) {
            QPointer<FilesHub> files(hub);
            connect(m_field, &InlineNameField::edited, hub,
                    [files](const QString& text) { files->tree().setEditText(text); });
            connect(m_field, &InlineNameField::commitRequested, hub, [files] { commitNameTask(files); });
            connect(m_field, &InlineNameField::cancelRequested, hub, [files] { files->tree().cancelEdit(); });
            connect(m_field, &InlineNameField::editingEnded, hub, [files] { files->tree().endEditing(); });
        }
        connect(m_field, &InlineNameField::heightChanged, this, [this] { scheduleDelayedItemsLayout(); });
        m_field->setLeading(FileTreeRowDelegate::nameOffset(m_rows->row(r).depth) -
                            FileTreeRowDelegate::spacing / 2);
        setIndexWidget(m_rows->index(r), m_field);
    }
    // Set on each pass, as the row's depth may differ from last time. At depth 1 the name starts
    // at 54, so the leading is 52.
    m_field->setLeading(FileTreeRowDelegate::nameOffset(m_rows->row(r).depth) -
                        FileTreeRowDelegate::spacing / 2);
    m_field->setText(edit->text);
    m_field->setProblem(edit->problem);
}

void FileTreeView::reveal() {
    if (!m_files || !m_files->tree().revealRequest()) return;
    // On the next turn, so the rows of the same change exist when the list scrolls.
    QPointer<FileTreeView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_files) return;
        FileTreeModel& tree = self->m_files->tree();
        if (const auto& path = tree.revealRequest()) {
            const int r = self->m_rows->indexOf(*path);
            if (r >= 0) self->scrollTo(self->m_rows->index(r), QAbstractItemView::PositionAtCenter);
        }
        // Cleared even if the row wasn't found, so an old request can't scroll the list later. If
        // this signals a change, reveal() stops at its first check.
        tree.setRevealRequest(std::nullopt);
    });
}

QString FileTreeView::dropFolder(const QPoint& at) const {
    const QString root = m_files->tree().root().value_or(QString());
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) return root;
    const FileTreeRow& row = m_rows->row(index.row());
    if (row.kind == FileTreeRow::Kind::entry && row.item.isDirectory) return row.id;
    // An error, loading or empty row answers as a file does, with the folder it is listed under.
    return row.folder;
}

QSet<QString> FileTreeView::menuIDs(int row) const {
    if (row < 0 || row >= m_rows->rowCount()) return {};
    const FileTreeRow& r = m_rows->row(row);
    if (r.kind != FileTreeRow::Kind::entry) return {};
    const QSet<QString>& selection = m_files->tree().selection();
    return selection.contains(r.id) ? selection : QSet<QString>{r.id};
}

QRect FileTreeView::rowRect(const QString& id) const {
    const int r = m_rows->indexOf(id);
    return r < 0 ? QRect() : visualRect(m_rows->index(r));
}

bool FileTreeView::performEdit(EditCommand command) {
    if (!m_files || m_files->tree().edit()) return false;
    switch (command) {
    case EditCommand::undo:
        FilesCommands::undo(*m_files);
        return true;
    case EditCommand::selectAll: {
        QSet<QString> ids;
        for (int r = 0; r < m_rows->rowCount(); ++r)
            if (const FileTreeRow& row = m_rows->row(r); row.kind == FileTreeRow::Kind::entry)
                ids.insert(row.id);
        m_files->tree().setSelection(std::move(ids));
        return true;
    }
    default:
        return false;
    }
}

bool FileTreeView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && m_files) {
        // The window's Ctrl+N, Ctrl+Z and Delete would take the pane's keys first.
        if (FilesCommands::takes(*m_files, *static_cast<QKeyEvent*>(event))) {
            // An accepted override comes back as an ordinary key press, which keyPressEvent() then
            // puts to the same test through handle().
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

void FileTreeView::keyPressEvent(QKeyEvent* event) {
    if (m_files && FilesCommands::handle(*m_files, *event)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void FileTreeView::keyboardSearch(const QString&) {
    // Type-select is the tree's own (FilesCommands), never the list's search.
}

void FileTreeView::mousePressEvent(QMouseEvent* event) {
    // Cleared first, so a press that ends early below leaves no older press behind to start a drag
    // or a click. The list's own handling isn't called, as it would select by its own rules.
    m_pressed.clear();
    m_deferredClick.clear();
    if (!m_files || event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    FileTreeModel& tree = m_files->tree();
    // A name being typed isn't disturbed by clicks on the rows: the field keeps the keyboard.
    if (tree.edit()) return;
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || m_rows->row(index.row()).kind != FileTreeRow::Kind::entry) return;
    // A copy, since the click below can change the rows and leave a reference into them dangling.
    const QString id = m_rows->row(index.row()).id;
    m_pressed = id;
    m_pressAt = event->position().toPoint();
    const bool command = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // A plain press on a selected item waits for the release: it may start a drag of the selection.
    if (!command && !shift && tree.selection().contains(id)) {
        m_deferredClick = id;
        return;
    }
    tree.click(id, command, shift);
}

// Drops the waiting click, so the release that ends the double click isn't one more click. A
// folder does nothing here, because single clicks already open and close it.
void FileTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Both presses of the double click came before it, each handled as a click.
    m_deferredClick.clear();
    if (!m_files || event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    const FileTreeRow& row = m_rows->row(index.row());
    if (row.kind != FileTreeRow::Kind::entry || m_files->tree().edit()) return;
    const bool command = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // With Ctrl or Shift the two presses were two clicks, and that is all.
    if (command || shift) return;
    if (!row.item.isDirectory) FilesCommands::open(*m_files, {row.id});
}

void FileTreeView::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressed.isEmpty() || !(event->buttons() & Qt::LeftButton)) return;
    // With a start distance of 10, a move from (50, 50) to (56, 53) counts 6 + 3 = 9 and waits;
    // one pixel further starts the drag.
    if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Emptied before the drag begins, as events can be handled until it ends and a further move
    // must not start a second one.
    const QString id = std::exchange(m_pressed, QString());
    m_deferredClick.clear();
    startDrag(id);
}

void FileTreeView::mouseReleaseEvent(QMouseEvent* event) {
    m_pressed.clear();
    event->accept();
    const QString id = std::exchange(m_deferredClick, QString());
    if (!id.isEmpty() && m_files && !m_files->tree().edit()) m_files->tree().click(id, false, false);
}

void FileTreeView::startDrag(const QString& id) {
    FileTreeModel& tree = m_files->tree();
    // Dragging an unselected row drags that row alone.
    const QSet<QString> paths = tree.selection().contains(id) ? tree.selection() : QSet<QString>{id};
    auto* drag = new QDrag(this);
    // The first call has no data yet, because draggedItems() reads the dragged set from the hub to
    // build it. The second adds the data, which fromTree() compares to recognise the drag.
    m_files->beginDrag(paths, nullptr);
    QMimeData* data = FilesCommands::dragData(FilesCommands::draggedItems(*m_files));
    drag->setMimeData(data);
    m_files->beginDrag(paths, data);
    // Events run during the drag, so the hub can be destroyed before execDrag() returns.
    QPointer<FilesHub> files(m_files);
    files->execDrag(*drag);
    // Wherever the drag ended (outside the tree too), it is over: a later drag of the same files
    // from elsewhere is a copy, never taken for this one.
    if (files) {
        files->endDrag();
        files->tree().setDropTarget(std::nullopt);
    }
    drag->deleteLater();
}

bool FileTreeView::fromTree(const QDropEvent* event) const {
    if (!m_files || m_files->dragged().isEmpty()) return false;
    // Another list over the same hub counts as this tree too. The source is null for a drag from
    // another program; the data object is the second sign.
    if (const auto* source = qobject_cast<const FileTreeView*>(event->source());
        source && source->m_files == m_files)
        return true;
    return m_files->dragData() && event->mimeData() == m_files->dragData();
}

bool FileTreeView::acceptDrag(QDropEvent* event) {
    if (!m_files || !event->mimeData() || !event->mimeData()->hasUrls() || !m_files->tree().root()) {
        event->ignore();
        return false;
    }
    const QString folder = dropFolder(event->position().toPoint());
    FileTreeModel& tree = m_files->tree();
    tree.setDropTarget(folder);
    const bool own = fromTree(event);
    if (own && !tree.canDrop(FilesCommands::draggedItems(*m_files), folder)) {
        event->ignore();
        return false;
    }
    const bool copyKey = bool(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    Qt::DropAction action = copyKey || !own ? Qt::CopyAction : Qt::MoveAction;
    // If the source doesn't offer the wanted action, the one it proposes is shown instead.
    if (!(event->possibleActions() & action)) action = event->proposedAction();
    event->setDropAction(action);
    event->accept();
    return true;
}

void FileTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // Entered even where the drop is refused, so the moves over other rows are heard.
    acceptDrag(event);
    event->accept();
}

void FileTreeView::dragMoveEvent(QDragMoveEvent* event) {
    acceptDrag(event);
}

void FileTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    if (m_files) m_files->tree().setDropTarget(std::nullopt);
    event->accept();
}

void FileTreeView::dropEvent(QDropEvent* event) {
    if (!acceptDrag(event)) {
        if (m_files) m_files->tree().setDropTarget(std::nullopt);
        return;
    }
    const QString folder = dropFolder(event->position().toPoint());
    // Asked before FilesCommands::drop(), which ends the drag that the answer rests on.
    const bool own = fromTree(event);
    const bool copyKey = bool(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    FilesCommands::drop(*m_files, event->mimeData()->urls(), folder, own, copyKey);
}

void FileTreeView::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_files) return;
    const QModelIndex index = indexAt(event->pos());
    // Sent for empty space too, with no ids.
    Q_EMIT contextMenuRequested(menuIDs(index.isValid() ? index.row() : -1), event->globalPos());
}

void FileTreeView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (!m_files || !m_files->tree().rootIsDropTarget()) return;
    // The open folder as the drop target: the whole list, tinted and outlined.
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    // One pixel in, so the 2-pixel outline isn't cut off: in a viewport 300 wide the shape runs
    // from 1 to 299, and the line on the left covers 0 to 2.
    shape.addRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 6, 6);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.12f);
    p.fillPath(shape, fill);
    QColor stroke = palette().color(QPalette::Highlight);
    stroke.setAlphaF(0.6f);
    p.setPen(QPen(stroke, 2));
    p.drawPath(shape);
}

} // namespace orvek
