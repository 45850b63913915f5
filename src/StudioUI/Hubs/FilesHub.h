#pragma once
// What the Files pane, its menus and its commands share in one editor window: the window's one
// file tree (its listings, expansion, selection, name edit, drop target and toast), the paths a drag
// out of the tree carries while it runs, and the doors the pane opens (the editor's files, the
// desktop, the code analysis). Every Files pane of the window shows the same tree. Main thread.

#include "AppLogic/FileTreeModel/FileTreeModel.h"
#include "StudioUI/Hubs/FilesActions.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QDrag;
class QMimeData;
class QWidget;

namespace orvek {

class CodeAnalysisService;
class DesktopServices;
class FileTabs;
class TimeSource;
class ToolTabs;
class UserDefaults;

class FilesHub : public QObject {
    Q_OBJECT
public:
    // Where a drag out of the tree runs: tests answer in its place.
    struct Seams {
        // Runs a drag to its end; none: the window system's drag, copying or moving.
        std::function<Qt::DropAction(QDrag& drag)> execDrag;
    };

    // What the pane reads and opens in its window; the references outlive the hub.
    struct Services {
        // The window's file tabs and its folder, which the tree lists.
        FileTabs& fileTabs;
        // The window's other tab kinds: the folder's scripts, the compare selection.
        ToolTabs& toolTabs;
        // The desktop's doors: the file manager, the default apps, the terminal.
        DesktopServices& desktop;
        std::shared_ptr<UserDefaults> defaults;
        // The window's clocks, which the tree and type-select are timed with.
        std::shared_ptr<TimeSource> time;
        // The window alerts attach to; none: they attach to none.
        std::function<QWidget*()> window;
        FilesActions actions;
    };

    // `tree` none: one made for the window's file tabs with the freedesktop Trash, the defaults
    // and a watch on the visible folders. A given tree outlives the hub. `analyses` none:
    // "Analyze Folder" is not offered; else it outlives the hub.
    explicit FilesHub(Services services, FileTreeModel* tree = nullptr,
                      CodeAnalysisService* analyses = nullptr, Seams seams = {}, QObject* parent = nullptr);
    ~FilesHub() override;

    FileTabs& fileTabs() const { return m_services.fileTabs; }
    ToolTabs& toolTabs() const { return m_services.toolTabs; }
    DesktopServices& desktop() const { return m_services.desktop; }
    QWidget* window() const { return m_services.window ? m_services.window() : nullptr; }
    // The window's actions; each does nothing when the window gave none.
    void openFiles(const QStringList& paths) const;
    void chooseFolder() const;
    void compareWithSelected(const CompareSource& source) const;
    // Made on first use: a window that never shows its files watches no folder.
    FileTreeModel& tree() const;

    // The paths of the tree's own items a drag under way carries, and the data it carries them in;
    // both empty once the drag has ended, wherever it ended.
    const QSet<QString>& dragged() const { return m_dragged; }
    const QMimeData* dragData() const { return m_dragData; }
    void beginDrag(QSet<QString> paths, const QMimeData* data);
    void endDrag();

    // Runs a drag out of the tree to its end.
    Qt::DropAction execDrag(QDrag& drag) const { return m_seams.execDrag(drag); }
    // Now, in seconds on the window's monotonic clock: what type-select measures the gap between
    // typed keys with.
    double typingTime() const;
    // What analyzes the scripts of a folder; none: "Analyze Folder" is not offered.
    CodeAnalysisService* analyses() const { return m_analyses; }

private:
    Services m_services;
    CodeAnalysisService* m_analyses = nullptr;
    Seams m_seams;
    mutable std::unique_ptr<FileTreeModel> m_ownTree;
    mutable FileTreeModel* m_tree = nullptr;
    QSet<QString> m_dragged;
    const QMimeData* m_dragData = nullptr;
};

} // namespace orvek
