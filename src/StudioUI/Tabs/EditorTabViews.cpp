#include "StudioUI/Tabs/EditorTabViews.h"

#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/PageStack.h"

#include <vector>

namespace orvek {

EditorTabViews::EditorTabViews(EditorHub& hub)
    : m_hub(hub) {}

EditorTabView* EditorTabViews::view(EditorTabModel& tab,
                                    const std::shared_ptr<SQLEditorController>& controller, QWidget* parent) {
    if (EditorTabView* found = existing(*controller); found && found->tab() == &tab) return found;
    auto* made = new EditorTabView(m_hub, tab, controller, parent);
    m_byController[controller.get()] = made;
    return made;
}

EditorTabView* EditorTabViews::existing(const SQLEditorController& controller) const {
    const auto found = m_byController.find(&controller);
    return found == m_byController.end() ? nullptr : found->second.data();
}

bool EditorTabViews::current(const EditorTabView& view) const {
    const EditorTabModel* tab = view.tab();
    if (!tab || !m_hub.tabList().tab(tab->id())) return false;
    const SQLEditorController* controller = &view.controller();
    return controller == m_hub.controllers().own(tab->id()) ||
           controller == m_hub.mirrors().mirror(tab->id());
}

void EditorTabViews::prune() {
    std::vector<EditorTabView*> gone;
    for (auto it = m_byController.begin(); it != m_byController.end();) {
        if (it->second && current(*it->second)) {
            ++it;
            continue;
        }
        if (it->second) gone.push_back(it->second.data());
        it = m_byController.erase(it);
    }
    // Out of their stacks and out of sight now, deleted once the event being handled is done: what
    // closed the tab may be a key in the view's own editor, a button of its panes or an item of a
    // menu they own, which Qt goes on using after the signal returns.
    for (EditorTabView* view : gone) {
        if (auto* stack = qobject_cast<PageStack*>(view->parentWidget())) stack->removeWidget(view);
        view->hide();
        view->deleteLater();
    }
}

std::size_t EditorTabViews::count() const {
    std::size_t n = 0;
    for (const auto& [controller, view] : m_byController)
        if (view) ++n;
    return n;
}

} // namespace orvek
