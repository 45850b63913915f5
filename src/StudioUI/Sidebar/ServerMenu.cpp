/*
 * Fills a menu for one server row, choosing its upper part by whether the server has an error at
 * that moment. Entries capture the server's id rather than its state, and those that need the view
 * hold a guarded pointer to it. Work on the connection goes to the explorer model, while sheets
 * and dialogs are requested through setters on the view.
 */
#include "StudioUI/Sidebar/ServerMenu.h"

#include "AppLogic/Workspace/ToolTabs.h"
#include "StudioUI/DatabaseMaintenance/MaintenanceRequest.h"
#include "StudioUI/Registry/ToolRegistry.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ServerMenu {

void fill(QMenu* menu, ObjectExplorerView& view, const ExplorerNode& node) {
    QPointer<ObjectExplorerView> v(&view);
    ObjectExplorerModel* explorer = &view.explorer();
    const QUuid id = node.serverID;
    const auto server = explorer->server(id);
    // The menu is the context object of the connection, so an action's closure goes away with the
    // menu.
    auto add = [menu](const QString& title, std::function<void()> action) {
        QObject::connect(menu->addAction(title), &QAction::triggered, menu, std::move(action));
    };
    // A server the explorer doesn't know takes the `else` branch, just like one without an error.
    if (server && server->error) {
        add(u"Reconnect"_s, [explorer, id] { explorer->reconnect(id); });
        add(u"Remove"_s, [explorer, id] { explorer->disconnect(id); });
    } else {
        const std::optional<QString> database = node.database;
        add(u"New Query"_s, [v, id, database] {
            if (v && v->context().editor) v->context().editor->newTab(id, database, QString());
        });
        menu->addSeparator();
        add(u"Disconnect"_s, [explorer, id] { explorer->disconnect(id); });
        add(u"Refresh"_s, [explorer, node] { explorer->refresh(node); });
        menu->addSeparator();
        add(u"Restore Database\u2026"_s, [v, id] {
            if (v) v->setMaintenance(MaintenanceRequest::restore(id));
        });
        menu->addSeparator();
        // The registry's tools that work on one server, in its order.
        for (const ToolRegistry::Tool& tool : ToolRegistry::tools()) {
            // A tool needs both a title for this menu and a server action to be listed.
            if (tool.serverTitle.isEmpty() || !tool.onServer) continue;
            // `run` is the entry's own copy of the tool's function, and the context is read on the
            // click, not when the menu is built.
            add(tool.serverTitle.toString(), [v, id, run = tool.onServer] {
                if (!v) return;
                const ObjectExplorerContext& c = v->context();
                run({.windows = c.windows,
                     .analysis = c.analysis,
                     .connections = c.connections,
                     .window = v->window()},
                    id);
            });
        }
    }
    menu->addSeparator();
    add(u"Edit Connection\u2026"_s, [v, id] {
        if (v) v->setConnectionSheet(ConnectionFormMode::edit(id));
    });
    add(u"Delete Connection\u2026"_s, [v, explorer, id] {
        if (!v) return;
        const auto now = explorer->server(id);
        // A server that has gone since the menu opened clears the pending delete instead of
        // leaving an earlier one in place.
        v->setPendingDelete(now ? std::optional<SavedConnection>(now->connection) : std::nullopt);
    });
    menu->addSeparator();
    add(u"Copy Server Name"_s, [explorer, id] {
        const auto now = explorer->server(id);
        if (!now) return;
        // Host and port are joined by a comma: host "db1" with port 1433 is copied as "db1,1433".
        QApplication::clipboard()->setText(now->connection.host + u',' +
                                           QString::number(now->connection.port));
    });
}

} // namespace orvek::ServerMenu
