/*
 * Adds a submenu with one action per catalog tool. Each action keeps its own copies of context,
 * tool, server id and database, and builds the endpoint when triggered, so the server's name is
 * looked up then.
 */
#include "StudioUI/DatabaseMaintenance/DatabaseToolsMenu.h"

#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace orvek::DatabaseToolsMenu {

QMenu* addTo(QMenu* menu, DatabaseToolsContext context, const QUuid& serverID, const QString& database) {
    QMenu* tools = menu->addMenu(u"Tools"_s);
    for (const DatabaseTools::Tool& tool : ToolCatalog::databaseTools()) {
        QAction* action = tools->addAction(tool.title() + u"\u2026"_s);
        QObject::connect(action, &QAction::triggered, tools, [context, tool, serverID, database] {
            DatabaseTools::open(context, tool, DatabaseTools::endpoint(context.explorer, serverID, database));
        });
    }
    return tools;
}

} // namespace orvek::DatabaseToolsMenu
