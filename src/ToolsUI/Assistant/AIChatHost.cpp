#include "ToolsUI/Assistant/AIChatHost.h"

#include "AppLogic/Workspace/EditorWindowModel.h"

#include <QPointer>

namespace orvek {

AIChatHost AIChatHost::of(EditorWindowModel& window) {
    QPointer<EditorWindowModel> weak(&window);
    AIChatHost host;
    host.insert = [weak](const QString& text, const QUuid& tabID) {
        return weak && weak->insert(text, tabID);
    };
    host.openScript = [weak](const QString& text, const QString& title, std::optional<QUuid> serverID,
                             std::optional<QString> database) {
        if (weak) weak->openToolScript(text, title, serverID, database);
    };
    return host;
}

} // namespace orvek
