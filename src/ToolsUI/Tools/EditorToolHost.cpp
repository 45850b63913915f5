/*
 * Passes a tool's requests on to the window's model, adding what the model needs: a parsed plan
 * for openPlan(), the window's editors for insert().
 */
#include "ToolsUI/Tools/EditorToolHost.h"

#include "AppLogic/Workspace/ToolTabs.h"
#include "SQLKit/Plans/PlanDocument.h"

namespace orvek {

void EditorToolHost::openScript(const QString& script, const QString& title, std::optional<QUuid> serverID,
                                std::optional<QString> database) {
    m_model.openToolScript(script, title, serverID, std::move(database));
}

void EditorToolHost::open(ToolTabContent content) {
    m_model.openTool(std::move(content));
}

std::expected<void, ShowPlanError> EditorToolHost::openPlan(const QString& xml, const QString& title) {
    // Actual or estimated follows the text alone: run-time counters anywhere in it make it actual.
    auto document = PlanDocument::parse(0, xml);
    // Text that does not parse opens no plan, and the parser's error goes back to the caller.
    if (!document) return std::unexpected(document.error());
    m_model.openPlan(std::move(*document), title, std::nullopt);
    return {};
}

bool EditorToolHost::insert(const QString& text, const QUuid& tabID) {
    return m_model.insert(text, tabID, m_editors);
}

} // namespace orvek
