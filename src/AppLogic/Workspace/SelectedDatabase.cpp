/*
 * Finds the server and database behind the selected tab, trying the tab's own connection first and
 * then the tool model it hosts.
 */
#include "AppLogic/Workspace/SelectedDatabase.h"

#include "AppLogic/Tools/ToolModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/ToolTabs.h"

namespace orvek {

std::optional<SelectedDatabase> SelectedDatabase::of(const ToolTabs& editor) {
    const EditorTabModel* tab = editor.selectedTab();
    if (!tab) return std::nullopt;
    if (auto saved = editor.connection(*tab)) return SelectedDatabase{std::move(*saved), tab->database()};
    const ToolTabContent* content = editor.tool(*tab);
    const auto* tool = content ? qobject_cast<const ToolModel*>(content->model.get()) : nullptr;
    const auto endpoint = tool ? tool->workingDatabase() : std::nullopt;
    if (!endpoint) return std::nullopt;
    // The endpoint names its server only by ID; when no saved connection has that ID, the result
    // is none.
    for (SavedConnection& saved : editor.connections())
        if (saved.id == endpoint->serverID) return SelectedDatabase{std::move(saved), endpoint->database};
    return std::nullopt;
}

} // namespace orvek
