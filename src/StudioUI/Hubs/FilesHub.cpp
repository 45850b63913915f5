/*
 * Holds what one window's Files pane works with and forwards its commands to the window's optional
 * actions. The tree is either given or made on first use, and the state of a running drag is set
 * by beginDrag() and cleared by endDrag().
 */
#include "StudioUI/Hubs/FilesHub.h"

#include "AppLogic/Workspace/FileTabs.h"
#include "Persistence/UserDefaults.h"
#include "TextKit/TimeSource.h"

#include <QDrag>

namespace orvek {

FilesHub::FilesHub(Services services, FileTreeModel* tree, CodeAnalysisService* analyses, Seams seams,
                   QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_analyses(analyses)
    , m_seams(std::move(seams))
    , m_tree(tree) {
    // Filled in here so that execDrag() can call the seam without testing it. Move is the default
    // action when both are allowed.
    if (!m_seams.execDrag)
        m_seams.execDrag = [](QDrag& drag) {
            return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        };
}

FilesHub::~FilesHub() = default;

FileTreeModel& FilesHub::tree() const {
    if (!m_tree) {
        // m_tree then points at the owned tree, so later calls take the same path for a given tree
        // and an owned one.
        m_ownTree = std::make_unique<FileTreeModel>(m_services.fileTabs, std::make_shared<FileOperations>(),
                                                    m_services.defaults, m_services.time, true);
        m_tree = m_ownTree.get();
    }
    return *m_tree;
}

double FilesHub::typingTime() const {
    return m_services.time->monotonicSeconds();
}

void FilesHub::openFiles(const QStringList& paths) const {
    if (m_services.actions.open) m_services.actions.open(paths);
}

void FilesHub::chooseFolder() const {
    if (m_services.actions.chooseFolder) m_services.actions.chooseFolder();
}

void FilesHub::compareWithSelected(const CompareSource& source) const {
    if (m_services.actions.compareWithSelected) m_services.actions.compareWithSelected(source);
}

void FilesHub::beginDrag(QSet<QString> paths, const QMimeData* data) {
    m_dragged = std::move(paths);
    // Borrowed, not owned: endDrag() has to clear it before the data goes away.
    m_dragData = data;
}

void FilesHub::endDrag() {
    m_dragged.clear();
    m_dragData = nullptr;
}

} // namespace orvek
