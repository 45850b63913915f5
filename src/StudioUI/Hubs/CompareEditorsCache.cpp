/*
 * Finds a compare tab's controller by the tab's id and makes it on a miss. The map owns each one
 * through a unique_ptr, so a reference handed out stays good until a later miss finds its tab
 * closed.
 */
#include "StudioUI/Hubs/CompareEditorsCache.h"

#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/CompareEditors.h"
#include "Persistence/UserDefaults.h"

#include <set>

namespace orvek {

CompareEditorsCache::CompareEditorsCache(EditorTabList& tabs, UserDefaults& defaults)
    : m_tabs(tabs)
    , m_defaults(defaults) {}

// Defined here because the unique_ptrs can destroy the controllers only where their class is
// complete.
CompareEditorsCache::~CompareEditorsCache() = default;

CompareEditorsController& CompareEditorsCache::controller(const EditorTabModel& tab) {
    if (auto found = m_byTab.find(tab.id()); found != m_byTab.end()) return *found->second;
    std::set<QUuid> open;
    for (const EditorTabModel* t : m_tabs.tabs())
        open.insert(t->id());
    // With controllers for A, B and C and only A and C still open, B's is destroyed here.
    std::erase_if(m_byTab, [&](const auto& entry) { return !open.contains(entry.first); });
    auto made = std::make_unique<CompareEditorsController>();
    made->setShowLineNumbers(AppSettings::showLineNumbers(m_defaults));
    return *m_byTab.emplace(tab.id(), std::move(made)).first->second;
}

CompareEditorsController* CompareEditorsCache::existing(const QUuid& id) const {
    const auto found = m_byTab.find(id);
    return found == m_byTab.end() ? nullptr : found->second.get();
}

void CompareEditorsCache::setShowLineNumbers(bool on) {
    for (auto& [id, controller] : m_byTab)
        controller->setShowLineNumbers(on);
}

} // namespace orvek
