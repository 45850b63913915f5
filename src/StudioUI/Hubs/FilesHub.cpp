#include "StudioUI/Hubs/FilesHub.h"

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Hubs/EditorHub.h"

#include <QDrag>

namespace orvek {

FilesHub::FilesHub(EditorHub& hub, FileTreeModel* tree, CodeAnalysisService* analyses, Seams seams,
                   QObject* parent)
    : QObject(parent)
    , m_hub(&hub)
    , m_analyses(analyses)
    , m_seams(std::move(seams))
    , m_tree(tree) {
    if (!m_seams.execDrag)
        m_seams.execDrag = [](QDrag& drag) {
            return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        };
}

FilesHub::~FilesHub() = default;

FileTreeModel& FilesHub::tree() const {
    if (!m_tree) {
        m_ownTree =
            std::make_unique<FileTreeModel>(m_hub->model(), std::make_shared<FileOperations>(),
                                            m_hub->sharedDefaults(), m_hub->model().env().timeSource(), true);
        m_tree = m_ownTree.get();
    }
    return *m_tree;
}

double FilesHub::typingTime() const {
    return m_hub->model().env().timeSource()->monotonicSeconds();
}

void FilesHub::beginDrag(QSet<QString> paths, const QMimeData* data) {
    m_dragged = std::move(paths);
    m_dragData = data;
}

void FilesHub::endDrag() {
    m_dragged.clear();
    m_dragData = nullptr;
}

} // namespace orvek
