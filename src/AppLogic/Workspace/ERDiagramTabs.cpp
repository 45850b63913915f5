/*
 * Pairs each ER diagram tab with its model, which the map keeps alive through a shared pointer
 * until a later open finds the tab gone.
 */
#include "AppLogic/Workspace/ERDiagramTabs.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabOpener.h"

#include <QSet>

namespace orvek {

EditorTabModel* ERDiagramTabs::open(TabOpener& window, std::shared_ptr<ERDiagramModel> model) {
    QSet<QUuid> open;
    for (const EditorTabModel* tab : window.tabs())
        open.insert(tab->id());
    // Pruned before the new entry goes in: its tab isn't in the window yet, so it would be dropped
    // too.
    m_byTab.removeIf([&](const auto& entry) { return !open.contains(entry.key()); });
    auto tab = std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::erDiagram, model->title(),
                                                QString(), std::nullopt, std::nullopt);
    m_byTab.insert(tab->id(), std::move(model));
    return window.adopt(std::move(tab));
}

ERDiagramModel* ERDiagramTabs::erDiagram(const EditorTabModel& tab) const {
    const auto it = m_byTab.constFind(tab.id());
    return it == m_byTab.cend() ? nullptr : it->get();
}

} // namespace orvek
