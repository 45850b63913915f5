#pragma once
// What the Files pane, its menus and its commands share in one editor window: the window's one
// file tree (its listings, expansion, selection, name edit, drop target and toast), the paths a drag
// out of the tree carries while it runs, and the doors the pane opens (the editor's files, the
// desktop, the code analysis). Every Files pane of the window shows the same tree. Main thread.

#include "AppLogic/FileTreeModel/FileTreeModel.h"
#include "StudioUI/Hubs/EditorHub.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QDrag;
class QMimeData;

namespace orvek {

class CodeAnalysisService;
class EditorHub;

class FilesHub : public QObject {
    Q_OBJECT
public:
    // Where a drag out of the tree runs: tests answer in its place.
    struct Seams {
        // Runs a drag to its end; none: the window system's drag, copying or moving.
        std::function<Qt::DropAction(QDrag& drag)> execDrag;
    };

    // `tree` none: one made for the hub's window model with the freedesktop Trash, the hub's
    // defaults and a watch on the visible folders. A given tree outlives the hub. `analyses` none:
    // "Analyze Folder" is not offered; else it outlives the hub.
    explicit FilesHub(EditorHub& hub, FileTreeModel* tree = nullptr, CodeAnalysisService* analyses = nullptr,
                      Seams seams = {}, QObject* parent = nullptr);
    ~FilesHub() override;

    EditorHub& editor() const { return *m_hub; }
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
    QPointer<EditorHub> m_hub;
    CodeAnalysisService* m_analyses = nullptr;
    Seams m_seams;
    mutable std::unique_ptr<FileTreeModel> m_ownTree;
    mutable FileTreeModel* m_tree = nullptr;
    QSet<QString> m_dragged;
    const QMimeData* m_dragData = nullptr;
};

} // namespace orvek
