/*
 * Passes tool requests on to the window opener, or keeps a compare pick pending and signals it.
 * The diagram command for the current tab is a coroutine that settles the database first, connects
 * the server if needed, and only then opens the window.
 */
#include "StudioUI/Tools/StudioTools.h"

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Tools/SchemaCompareReader.h"
#include "AppLogic/Workspace/SelectedDatabase.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "StudioUI/Shell/WindowOpener.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

void StudioTools::setPendingCompare(std::optional<ComparePick> pick) {
    // Setting an equal pick again emits nothing.
    if (m_pending == pick) return;
    m_pending = std::move(pick);
    Q_EMIT pendingCompareChanged();
}

void StudioTools::comparePicker(std::optional<DatabaseEndpoint> source, QWidget*) {
    // The fresh id tells two requests for the same source apart.
    setPendingCompare(ComparePick{QUuid::createUuid(), std::move(source)});
}

void StudioTools::openDiagram(const QUuid& serverID, const QString& database, const ERScope& scope) {
    m_windows->openDiagram(serverID, database, scope);
}

void StudioTools::openDataGenerator(const DataTableRef& table) {
    m_windows->openDataGenerator(table);
}

void StudioTools::dataComparePick(const DataTableRef& table) {
    m_windows->pickDataCompareTarget(table);
}

// Falls back to the name "server" when the explorer doesn't know the id.
DatabaseEndpoint StudioTools::endpoint(const ObjectExplorerModel& explorer, const QUuid& serverID,
                                       const QString& database) {
    const auto server = explorer.server(serverID);
    return DatabaseEndpoint{serverID, server ? server->connection.name : u"server"_s, database};
}

SchemaCompareModel::Reader StudioTools::compareReader(ObjectExplorerModel& explorer) {
    return SchemaCompareReader::onExplorer(ExplorerSession(&explorer));
}

QCoro::Task<> StudioTools::openDiagramForCurrentTab(ToolTabs& editor, ObjectExplorerModel& explorer,
                                                    QWidget* window) {
    // The lambda captures nothing: its closure is gone once this call returns, while parameters
    // live on in the coroutine's frame. As QPointers they turn null if their object is destroyed
    // during the wait.
    return [](QPointer<StudioTools> self, QPointer<ToolTabs> editor, QPointer<ObjectExplorerModel> explorer,
              QPointer<QWidget> window) -> QCoro::Task<> {
        const QString title = u"ER Diagram"_s;
        // A query tab's database, or the one a tool tab in front works on.
        const std::optional<SelectedDatabase> front = editor ? SelectedDatabase::of(*editor) : std::nullopt;
        const std::optional<SavedConnection> saved =
            front ? std::optional<SavedConnection>(front->connection) : std::nullopt;
        if (!saved) {
            WindowOpener::alert(
                title,
                u"Open a query tab on the database first, or right-click a database in Object Explorer \u25B8 ER Diagram."_s,
                window);
            co_return;
        }
        // Read before the wait, so a tab switched to meanwhile doesn't change what is drawn.
        QString database = front->database.value_or(QString());
        // An empty name counts as missing. The tab's database wins, then the connection's own,
        // then master.
        if (database.isEmpty()) database = saved->database.value_or(QString());
        if (database.isEmpty()) database = u"master"_s;
        if (!explorer) co_return;
        const auto before = explorer->server(saved->id);
        // A server the explorer doesn't list, or lists with an error, is connected first;
        // otherwise there is no wait.
        if (!before || before->error) {
            QCoro::Task<> connecting = explorer->connect(*saved);
            co_await std::move(connecting);
            // The explorer may have been destroyed while connecting.
            if (!explorer) co_return;
        }
        // Looked up again because the earlier result predates the connection attempt.
        const auto after = explorer->server(saved->id);
        if (after && !after->error) {
            if (self) self->openDiagram(saved->id, database, ERScope::all());
            co_return;
        }
        // With no last error, a connection named Sales gives "Couldn't connect to Sales."
        const QString text = explorer->lastError().value_or(u"Couldn't connect to "_s + saved->name + u"."_s);
        WindowOpener::alert(title, text, window);
    }(QPointer<StudioTools>(this), QPointer<ToolTabs>(&editor), QPointer<ObjectExplorerModel>(&explorer),
                                        QPointer<QWidget>(window));
}

} // namespace orvek
