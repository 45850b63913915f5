/*
 * Keeps a diagram area alive for a tab while its views come and go. A look-up first sweeps out
 * stale entries, then finds or makes the wanted area; a view takes it by re-parenting, and handing
 * it back leaves it without a parent. The weak pointers let an entry notice that its area was
 * deleted elsewhere.
 */
#include "StudioUI/DataTools/ERDiagramControllers.h"

#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Diagrams/ERDiagramController.h"

#include <QSet>

namespace orvek {

ERDiagramControllers::~ERDiagramControllers() {
    for (auto& [id, controller] : m_byTab)
        delete controller.data();
}

ERDiagramController* ERDiagramControllers::controller(const EditorTabModel& tab,
                                                      const EditorTabList& window) {
    QSet<QUuid> open;
    for (const EditorTabModel* t : window.tabs())
        open.insert(t->id());
    for (auto it = m_byTab.begin(); it != m_byTab.end();) {
        // An entry stays only while its tab is open and its area still exists. For an area already
        // gone the pointer is null, and deleting null does nothing.
        if (open.contains(it->first) && it->second) {
            ++it;
            continue;
        }
        // A view still showing a closed tab loses its area here; it holds it weakly.
        delete it->second.data();
        it = m_byTab.erase(it);
    }
    QPointer<ERDiagramController>& entry = m_byTab[tab.id()];
    if (!entry) {
        entry = new ERDiagramController();
        entry->hide();
    }
    return entry.data();
}

ERDiagramController* ERDiagramControllers::existing(const QUuid& tab) const {
    const auto it = m_byTab.find(tab);
    return it == m_byTab.end() ? nullptr : it->second.data();
}

void ERDiagramControllers::handBack(ERDiagramController* controller) {
    if (!controller) return;
    controller->hide();
    // Without a parent the area is not deleted together with the view's widgets.
    controller->setParent(nullptr);
}

} // namespace orvek
