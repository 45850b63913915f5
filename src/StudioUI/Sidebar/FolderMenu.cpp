/*
 * Fills the explorer's context menus and carries out the primary action on a node. fillMenu()
 * picks the builder for a single node, fillMultiMenu() serves several selected ones, and
 * defaultAction() opens, scripts, shows or expands depending on the node. Menu actions run later
 * than the code that adds them, so they capture nodes and ids by value and reach the view through
 * a QPointer. Actions on the model capture a plain pointer, so the model has to outlive the menu.
 */
#include "StudioUI/Sidebar/FolderMenu.h"

#include "AppLogic/Workspace/ToolTabs.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Sidebar/ObjectMenu.h"
#include "StudioUI/Sidebar/ServerMenu.h"
#include "StudioUI/Tools/StudioTools.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidgetAction>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace FolderMenu {

namespace {
// The grouping is one setting of the model, not of a single folder. The handler flips the value
// the model holds when clicked rather than relying on the check mark.
void addGrouping(QMenu* menu, ObjectExplorerModel* explorer) {
    QAction* group = menu->addAction(u"Group Objects by Schema"_s);
    group->setCheckable(true);
    group->setChecked(explorer->groupBySchema());
    QObject::connect(group, &QAction::triggered, menu,
                     [explorer] { explorer->setGroupBySchema(!explorer->groupBySchema()); });
}
} // namespace

void fill(QMenu* menu, ObjectExplorerView& view, const ExplorerNode& node) {
    QPointer<ObjectExplorerView> v(&view);
    ObjectExplorerModel* explorer = &view.explorer();
    const auto folder = node.folder();
    // Passing the menu as context ends the connection together with the menu.
    QObject::connect(menu->addAction(u"Refresh"_s), &QAction::triggered, menu,
                     [explorer, node] { explorer->refresh(node); });
    QAction* filter = menu->addAction(u"Filter\u2026"_s);
    filter->setEnabled(node.isExpandable);
    QObject::connect(filter, &QAction::triggered, menu, [v, node] {
        if (v) v->setFilterTarget(node);
    });
    if (folder && ObjectExplorerModel::schemaGroupedFolders().contains(*folder)) addGrouping(menu, explorer);
    // New Query is offered only on a node that names a database and has no parent.
    if (node.database && !node.parent) {
        menu->addSeparator();
        QObject::connect(menu->addAction(u"New Query"_s), &QAction::triggered, menu, [v, node] {
            if (v && v->context().editor)
                v->context().editor->newTab(node.serverID, node.database, QString());
        });
    }
    // A node without a folder kind has an empty optional, which compares unequal here, so no
    // separate check is needed.
    if (folder == ExplorerFolder::databases) {
        menu->addSeparator();
        QObject::connect(menu->addAction(u"Restore Database\u2026"_s), &QAction::triggered, menu, [v, node] {
            if (v) v->setMaintenance(MaintenanceRequest::restore(node.serverID));
        });
    }
}

// Expects a node whose schemaGroup() is set, which fillMenu() checks first. Refresh acts on the
// folder that holds the group, found by its id at the click; if it is gone, nothing happens.
void fillSchemaGroup(QMenu* menu, ObjectExplorerView& view, const ExplorerNode& node) {
    ObjectExplorerModel* explorer = &view.explorer();
    const QString folderID = node.schemaGroup()->folderID;
    QObject::connect(menu->addAction(u"Refresh"_s), &QAction::triggered, menu, [explorer, folderID] {
        if (const auto folder = explorer->find(folderID)) explorer->refresh(*folder);
    });
    addGrouping(menu, explorer);
}

} // namespace FolderMenu

// The plain folder menu comes last because it takes whatever is not a server, an item or a schema
// group.
void ObjectExplorerView::fillMenu(QMenu* menu, const ExplorerNode& node) {
    if (node.isServer())
        ServerMenu::fill(menu, *this, node);
    else if (const ExplorerItem* item = node.item())
        ObjectMenu::fill(menu, *this, *item, node);
    else if (node.schemaGroup())
        FolderMenu::fillSchemaGroup(menu, *this, node);
    else
        FolderMenu::fill(menu, *this, node);
}

// Offers a diagram only if every node found is a table and all share one server and database. Two
// tables and a view give 2 tables against 3 nodes found, so only the disabled hint is added. Ids
// that no longer lead to a node are dropped before this comparison.
void ObjectExplorerView::fillMultiMenu(QMenu* menu, const QStringList& ids) {
    std::vector<ExplorerNode> found;
    for (const QString& id : ids)
        if (auto node = explorer().find(id)) found.push_back(std::move(*node));
    // These point into `found`, which must not grow or shrink from here on.
    std::vector<const ExplorerNode*> tables;
    for (const ExplorerNode& n : found)
        if (n.item() && n.item()->kind == ExplorerItemKind::table) tables.push_back(&n);
    bool can = !tables.empty() && tables.size() == found.size() && tables.front()->item()->database;
    if (can) {
        const QUuid server = tables.front()->serverID;
        const QString database = *tables.front()->item()->database;
        // The first table sets the server and database; one table that differs, or has no
        // database, is enough to refuse.
        for (const ExplorerNode* t : tables)
            if (t->serverID != server || t->item()->database != std::optional<QString>(database)) can = false;
    }
    if (!can) {
        QAction* line = menu->addAction(u"Select tables of one database to diagram them"_s);
        line->setEnabled(false);
        return;
    }
    QStringList scope;
    // A table without a schema is taken to be in dbo.
    for (const ExplorerNode* t : tables)
        scope << StudioTools::tableID(t->item()->schema.value_or(u"dbo"_s), t->item()->name);
    const QUuid server = tables.front()->serverID;
    const QString database = *tables.front()->item()->database;
    QPointer<ObjectExplorerView> v(this);
    connect(menu->addAction(u"Diagram Selected"_s), &QAction::triggered, menu, [v, server, database, scope] {
        if (v && v->context().tools)
            v->context().tools->openDiagram(server, database,
                                            ERScope::tables(QSet<QString>(scope.begin(), scope.end())));
    });
}

// The checks run from special to general, and the first match wins. Servers, folders, schema
// groups and expandable items without an action of their own reach the last line, which toggles
// their expansion.
void ObjectExplorerView::defaultAction(const ExplorerNode& node) {
    using K = ExplorerItemKind;
    if (const ExplorerItem* item = node.item()) {
        if (item->kind == K::profilerTemplate) {
            startProfiler(node.serverID, ProfilerTemplates::fromRawValue(item->name));
            return;
        }
        if (ExplorerItemKinds::isTableLike(item->kind)) {
            QPointer<ObjectExplorerView> v(this);
            // The callback receives the table's detail and may outlast `node`, into which `item`
            // points, so it gets copies.
            const ExplorerItem copy = *item;
            withTable(copy, node, [v, copy, node](const TableDetail& detail) {
                if (v) v->context().requests.openBrowser(detail, node.serverID, copy.database);
            });
            return;
        }
        static constexpr K scripted[] = {K::view,           K::procedure,         K::tableFunction,
                                         K::scalarFunction, K::aggregateFunction, K::databaseTrigger,
                                         K::trigger,        K::serverTrigger};
        if (std::find(std::begin(scripted), std::end(scripted), item->kind) != std::end(scripted)) {
            script(*item, node, ScriptKind::create);
            return;
        }
        // An item with nothing to expand shows its properties instead.
        if (!node.isExpandable) {
            setProperties(*item);
            return;
        }
    }
    explorer().setExpanded(node, !explorer().isExpanded(node), true);
}

} // namespace orvek
