#include "StudioUI/Window/CodeAnalysisHub.h"

#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Window/EditorHub.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

CodeAnalysisHub::CodeAnalysisHub(EditorHub& hub)
    : m_hub(hub) {}

void CodeAnalysisHub::attach(SQLEditorController& controller, EditorTabModel& tab) {
    m_byTab[tab.id()] = Entry{&controller, false, 0};
    configure(tab.id());
}

void CodeAnalysisHub::configure(const QUuid& id) {
    const auto found = m_byTab.find(id);
    if (found == m_byTab.end() || !found->second.controller) return;
    const EditorTabModel* tab = m_hub.model().tab(id);
    found->second.on =
        tab && tab->language() == EditorLanguage::sql && tab->dialect().tsqlChecksOn() && enabled();
    ++found->second.configured;
}

void CodeAnalysisHub::remove(const QUuid& id) {
    m_byTab.erase(id);
}

bool CodeAnalysisHub::enabled() const {
    return m_hub.defaults().boolean(u"codeAnalysisEnabled"_s).value_or(true);
}

void CodeAnalysisHub::setEnabled(bool on) {
    m_hub.defaults().setBoolean(u"codeAnalysisEnabled"_s, on);
    std::vector<QUuid> ids;
    for (const auto& [id, entry] : m_byTab)
        ids.push_back(id);
    for (const QUuid& id : ids)
        configure(id);
}

bool CodeAnalysisHub::analysisOn(const QUuid& id) const {
    const auto found = m_byTab.find(id);
    return found != m_byTab.end() && found->second.controller && found->second.on;
}

int CodeAnalysisHub::configureCount(const QUuid& id) const {
    const auto found = m_byTab.find(id);
    return found == m_byTab.end() ? 0 : found->second.configured;
}

} // namespace orvek
