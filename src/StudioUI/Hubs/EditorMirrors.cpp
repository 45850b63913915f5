#include "StudioUI/Hubs/EditorMirrors.h"

#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Hubs/ObjectNavigation.h"

#include <QPointer>

namespace orvek {

EditorMirrors::EditorMirrors(EditorHub& hub)
    : m_hub(hub) {}

EditorMirrors::~EditorMirrors() = default;

std::shared_ptr<SQLEditorController> EditorMirrors::controller(EditorTabModel& tab, int group) {
    std::shared_ptr<SQLEditorController> own = m_hub.controllers().controller(tab);
    if (group != 1 || !m_hub.model().isInBothGroups(tab)) return own;
    if (const auto found = m_byTab.find(tab.id()); found != m_byTab.end()) return found->second;

    auto made = std::make_shared<SQLEditorController>(*own);
    SQLEditorController& mirror = *made;
    mirror.delays = own->delays;
    QPointer<EditorTabModel> weakTab(&tab);
    QPointer<EditorHub> hub(&m_hub);
    QPointer<SQLEditorController> weakMirror(&mirror);
    const QUuid id = tab.id();
    // No dialect hook: the dialect follows the tab's own editor.
    mirror.onTextChange = [weakTab, hub, id](const QString& text) {
        if (weakTab) weakTab->setText(text);
        if (hub)
            if (LiveValidator* validator = hub->validation().validator(id)) validator->textChanged(text);
    };
    mirror.completionContext = own->completionContext;
    mirror.schemaContext = own->schemaContext;
    mirror.contextMenuExtras = [weakTab, hub, weakMirror](std::optional<QString>) {
        if (!weakTab || !hub || !weakMirror) return std::vector<std::vector<EditorMenuItem>>{};
        return EditorContextMenus::editorGroups(*hub, *weakTab, *weakMirror);
    };
    mirror.onFocus = [hub] {
        if (hub) hub->model().focus(1);
    };
    m_hub.navigation().installOn(mirror, tab);
    const qsizetype caret = std::min(own->selection().start, own->text().size());
    mirror.setSelection({caret, caret});
    m_byTab.emplace(tab.id(), made);
    return made;
}

SQLEditorController* EditorMirrors::focused(const QUuid& id) const {
    const auto found = m_byTab.find(id);
    if (found == m_byTab.end()) return nullptr;
    const EditorWindowModel& model = m_hub.model();
    if (model.focusedGroup() != 1) return nullptr;
    const EditorTabModel* tab = model.tab(id);
    if (!tab || !model.isInBothGroups(*tab)) return nullptr;
    return found->second.get();
}

SQLEditorController* EditorMirrors::mirror(const QUuid& id) const {
    const auto found = m_byTab.find(id);
    return found == m_byTab.end() ? nullptr : found->second.get();
}

void EditorMirrors::prune() {
    std::vector<QUuid> ids;
    for (const auto& [id, mirror] : m_byTab)
        ids.push_back(id);
    for (const QUuid& id : ids) {
        const EditorTabModel* tab = m_hub.model().tab(id);
        if (!tab || !m_hub.model().isInBothGroups(*tab)) m_byTab.erase(id);
    }
}

void EditorMirrors::remove(const QUuid& id) {
    m_byTab.erase(id);
}

} // namespace orvek
