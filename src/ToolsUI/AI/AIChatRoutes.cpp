#include "ToolsUI/AI/AIChatRoutes.h"

#include "AppLogic/Workspace/ToolTabs.h"
#include "ToolsUI/Tools/ToolHost.h"

#include <QPointer>

namespace orvek {

AIChatRoutes AIChatRoutes::of(ToolTabs& window, TabEditors& editors) {
    QPointer<ToolTabs> weak(&window);
    AIChatRoutes host;
    host.insert = [weak, editors = &editors](const QString& text, const QUuid& tabID) {
        return weak && weak->insert(text, tabID, *editors);
    };
    host.openScript = [weak](const QString& text, const QString& title, std::optional<QUuid> serverID,
                             std::optional<QString> database) {
        if (weak) weak->openToolScript(text, title, serverID, database);
    };
    return host;
}

AIChatRoutes AIChatRoutes::of(AIChatHost& host) {
    AIChatRoutes routes;
    routes.insert = [&host](const QString& text, const QUuid& tabID) { return host.insert(text, tabID); };
    routes.openScript = [&host](const QString& text, const QString& title, std::optional<QUuid> serverID,
                                std::optional<QString> database) {
        host.openScript(text, title, serverID, database);
    };
    return routes;
}

} // namespace orvek
