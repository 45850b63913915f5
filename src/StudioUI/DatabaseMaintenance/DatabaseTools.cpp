/*
 * Resolves which server and database a tool should work on and opens the tool as an editor tab.
 * For the current tab, currentTabEndpoint finds the endpoint, connecting the server if needed, and
 * open builds the tab's content from it together with a query function bound to that server. The
 * generator and compare tabs take table references instead and also get a table reader. Editor and
 * explorer are held as QPointers because either may be destroyed while a coroutine waits or a tab
 * lives on.
 */
#include "StudioUI/DatabaseMaintenance/DatabaseTools.h"

#include "AppLogic/DataTools/DataCompareModel.h"
#include "AppLogic/DataTools/DataGeneratorModel.h"
#include "AppLogic/DataTools/DataTableDetails.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Explorer/ExplorerSession.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Workspace/SelectedDatabase.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Tools/StudioTools.h"

#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace orvek::DatabaseTools {

QString noTabText() {
    return u"Open a query tab on the database first, or right-click a database in Object Explorer."_s;
}

std::function<QCoro::Task<RowsResult>(QString sql)> query(QPointer<ObjectExplorerModel> explorer,
                                                          QUuid serverID) {
    return ExplorerSession(explorer).query(serverID);
}

// Without an explorer the endpoint still carries the given server id and database; only the
// display name falls back to a fixed word.
DatabaseEndpoint endpoint(const ObjectExplorerModel* explorer, const QUuid& serverID,
                          const QString& database) {
    return explorer ? StudioTools::endpoint(*explorer, serverID, database)
                    : DatabaseEndpoint{serverID, u"server"_s, database};
}

// The context is taken by value, since a reference could dangle once the coroutine suspends. The
// window is put in a QPointer for the same wait.
QCoro::Task<std::optional<DatabaseEndpoint>> currentTabEndpoint(DatabaseToolsContext context, QString title,
                                                                QWidget* window) {
    QPointer<QWidget> parent(window);
    // A query tab's database, or the one a tool tab in front works on; read before the wait, as the
    // tab may change or close meanwhile.
    const std::optional<SelectedDatabase> front =
        context.editor ? SelectedDatabase::of(*context.editor) : std::nullopt;
    const std::optional<SavedConnection> saved =
        front ? std::optional<SavedConnection>(front->connection) : std::nullopt;
    if (!saved || !context.explorer) {
        WindowOpener::alert(title, noTabText(), parent);
        co_return std::nullopt;
    }
    const std::optional<QString> tabDatabase = front->database;
    // Capturing by reference works because both variables live in the coroutine's frame. The
    // explorer is tested on each call, as it may have gone during the wait; a server node that
    // carries an error counts as not connected.
    auto connected = [&context, &saved] {
        const auto node = context.explorer ? context.explorer->server(saved->id) : std::nullopt;
        return node && !node->error;
    };
    if (!connected()) {
        auto connecting = context.explorer->connect(*saved);
        co_await std::move(connecting);
        // Success is judged by asking the explorer again, not by a result of connect. The alert
        // prefers the explorer's last error over the general text.
        if (!connected()) {
            const auto last = context.explorer ? context.explorer->lastError() : std::nullopt;
            WindowOpener::alert(title, last.value_or(u"Couldn't connect to "_s + saved->name + u'.'), parent);
            co_return std::nullopt;
        }
    }
    // The tab's own database wins, then the saved connection's, then master: a tab without one on
    // a connection saved with Sales gives Sales.
    const QString database = tabDatabase ? *tabDatabase : saved->database.value_or(u"master"_s);
    co_return endpoint(context.explorer, saved->id, database);
}

void open(const DatabaseToolsContext& context, const Tool& tool, const DatabaseEndpoint& endpoint) {
    if (!context.editor) return;
    context.editor->openTool(
        tool.content(endpoint, DatabaseTools::query(context.explorer, endpoint.serverID)));
}

QCoro::Task<> openForCurrentTab(DatabaseToolsContext context, Tool tool, QPointer<QWidget> window) {
    auto resolving = currentTabEndpoint(context, tool.title(), window);
    const std::optional<DatabaseEndpoint> found = co_await std::move(resolving);
    // An empty result needs no message here, because currentTabEndpoint has already shown its
    // alert.
    if (found) open(context, tool, *found);
}

DataTableDetails::Read tableDetail(QPointer<ObjectExplorerModel> explorer) {
    return DataTableDetails::onExplorer(ExplorerSession(explorer));
}

void openDataGenerator(const DatabaseToolsContext& context, const DataTableRef& table) {
    if (!context.editor) return;
    // bounded excludes its upper limit, so the largest seed is 999999.
    const auto seed = std::uint64_t(QRandomGenerator::system()->bounded(1, 1000000));
    context.editor->openTool(DataGeneratorModel::tabContent(std::make_shared<DataGeneratorModel>(
        table, seed, tableDetail(context.explorer), query(context.explorer, table.endpoint.serverID),
        context.editor->env().timeSource())));
}

void openDataCompare(const DatabaseToolsContext& context, const DataTableRef& source,
                     const DataTableRef& target) {
    if (!context.editor) return;
    QPointer<ObjectExplorerModel> explorer = context.explorer;
    // A factory instead of one query function, because source and target may need different
    // servers. It captures the QPointer, so the model can keep it after the explorer is gone.
    auto queryFor = [explorer](QUuid serverID) { return query(explorer, serverID); };
    context.editor->openTool(DataCompareModel::tabContent(
        std::make_shared<DataCompareModel>(source, target, tableDetail(explorer), std::move(queryFor))));
}

} // namespace orvek::DatabaseTools
