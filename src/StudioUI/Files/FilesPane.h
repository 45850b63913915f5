#pragma once
// The Files pane of the editor sidebar: the window's open folder as a tree, under a header with the
// folder's name (a click opens another folder), Select Opened File, New File, New Folder, Refresh,
// Collapse All and the options menu; "Open a folder of scripts…" while none is open; and the tree's
// short messages over its lower edge. The tree's state lives in the window's FilesHub, so every
// pane shows the same tree. Main thread only.

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orvek {

class FilesHub;
class FileTreeView;
class PaneOptionsMenu;

class FilesPane : public QWidget {
    Q_OBJECT
public:
    explicit FilesPane(FilesHub& files, QWidget* parent = nullptr);

    FileTreeView* tree() const { return m_tree; }
    QToolButton* folderButton() const { return m_folder; }
    QList<QToolButton*> headerButtons() const { return m_buttons; }
    PaneOptionsMenu* optionsMenu() const { return m_options; }
    QWidget* emptyState() const { return m_empty; }
    QPushButton* openFolderButton() const { return m_openFolder; }
    QLabel* toast() const { return m_toast; }

    void fillOptions(QMenu* menu);
    void fillContextMenu(QMenu* menu, const QSet<QString>& ids);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void folderChanged();
    void updateHeader();
    void updateToast();

    QPointer<FilesHub> m_files;
    QToolButton* m_folder = nullptr;
    QList<QToolButton*> m_buttons;
    PaneOptionsMenu* m_options = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_openFolder = nullptr;
    FileTreeView* m_tree = nullptr;
    QLabel* m_toast = nullptr;
};

} // namespace orvek
