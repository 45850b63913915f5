#pragma once
// The list of the Files pane over the window's file tree. Clicks go to the tree's own selection
// rules (Ctrl toggles, Shift selects a range from the anchor, a plain click opens or closes a
// folder), a double click opens a file, and the pane's keys act while the list has the keyboard
// and no name is being typed. Drags out carry file URLs; drops land in the folder under the
// pointer (a file's row: its folder; empty space: the open folder). The name field of a new or
// renamed item lies over its row. Of the Edit commands, Undo undoes the last file operation (as
// Ctrl+Z in the list) and Select All selects every item shown. Main thread.

#include "OrvekUI/Commands/EditCommand.h"
#include "StudioUI/Hubs/FilesHub.h"

#include <QListView>
#include <QPointer>
#include <QSet>

namespace orvek {

class FilesHub;
class FileRowsModel;
class FileTreeRowDelegate;
class InlineNameField;

class FileTreeView : public QListView, public EditCommandTarget {
    Q_OBJECT
public:
    explicit FileTreeView(FilesHub& files, QWidget* parent = nullptr);

    FilesHub& files() const { return *m_files; }
    FileRowsModel* rows() const { return m_rows; }
    // The name field while a name is being typed, else null.
    InlineNameField* nameField() const;
    // The folder a drop at this point of the viewport lands in.
    QString dropFolder(const QPoint& at) const;
    // The items a context menu at this row acts on: the selection when the row is selected, else
    // the row alone; nothing for empty space (-1) or a row that isn't an item.
    QSet<QString> menuIDs(int row) const;
    QRect rowRect(const QString& id) const;

    bool performEdit(EditCommand command) override;

Q_SIGNALS:
    void contextMenuRequested(const QSet<QString>& ids, const QPoint& globalPos);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void sync();
    void syncSelection();
    void syncField();
    void startLoads();
    void reveal();
    void startDrag(const QString& id);
    bool fromTree(const QDropEvent* event) const;
    bool acceptDrag(QDropEvent* event);

    QPointer<FilesHub> m_files;
    FileRowsModel* m_rows = nullptr;
    FileTreeRowDelegate* m_delegate = nullptr;
    QPointer<InlineNameField> m_field;
    QString m_fieldRow;
    QSet<QString> m_loading;
    bool m_applyingSelection = false;
    QPoint m_pressAt;
    QString m_pressed;
    QString m_deferredClick;
};

} // namespace orvek
