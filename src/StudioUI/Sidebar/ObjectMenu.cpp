/*
 * Fills the context menu of one object in the explorer tree, section by section, and wires each
 * entry to the view, its tools or the clipboard. The sections share one small bundle of menu,
 * view, item and node, and the item's kind decides which of them add entries. Entries run long
 * after the fill has returned, so they hold copies of the item and node and a guarded pointer to
 * the view that they test when clicked. Entries that need columns or parameters first ask the view
 * for them and finish in a callback, which tests the view again before using it. Scripts open in
 * the editor through the view or go to the clipboard.
 */
#include "StudioUI/Sidebar/ObjectMenu.h"

#include "AppLogic/Explorer/ObjectExplorerScripting.h"
#include "AppLogic/Explorer/ProfilerTemplate.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "SQLKit/Catalog/CatalogScripter.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "StudioUI/DataTools/ObjectActions.h"
#include "StudioUI/DatabaseMaintenance/DatabaseToolsMenu.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Tools/StudioTools.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ObjectMenu {

namespace {
using K = ExplorerItemKind;
using namespace ExplorerItemKinds;
using SK = ObjectExplorerView::ScriptKind;

// What every part of the menu builds on: the menu, the view (gone once its window is), and the
// object the menu was opened on.
struct Items {
    QMenu* menu;
    // Becomes null when the view is destroyed, which is why the entries copy this pointer and test
    // it rather than hold a plain reference.
    QPointer<ObjectExplorerView> v;
    // Item and node are references to the arguments of fill and are good only while the menu is
    // being built. An entry must capture copies of them, never this struct or its references.
    const ExplorerItem& item;
    const ExplorerNode& node;

    // The menu is the context object of the connection, so an action cannot fire once the menu is
    // destroyed. The target menu can be a submenu such as Script as, while the connection stays
    // tied to the top menu.
    QAction* add(QMenu* into, const QString& title, std::function<void()> action) const {
        QAction* a = into->addAction(title);
        QObject::connect(a, &QAction::triggered, menu, std::move(action));
        return a;
    }
    QAction* add(const QString& title, std::function<void()> action) const {
        return add(menu, title, std::move(action));
    }
    bool tableOrView() const { return isTableLike(item.kind) || isViewLike(item.kind); }
    // Gives a getter instead of the pointer, so the view and its tools are looked up at the click.
    // It answers null both when the view is gone and when the view has no tools, so callers need
    // one test for the two cases.
    std::function<StudioTools*()> tools() const {
        return [v = v]() -> StudioTools* { return v ? v->context().tools : nullptr; };
    }
    // The endpoint of a database of the menu's server, named as the explorer names the server.
    std::function<DatabaseEndpoint()> endpoint(QString database) const {
        // The server's name is read when the entry runs, with "server" standing in if the explorer
        // no longer knows the id. The view is used here without a test, so call the result only
        // after testing it, as the entries do with "v && tools()".
        return [v = v, serverID = node.serverID, database] {
            const auto server = v->explorer().server(serverID);
            return DatabaseEndpoint{serverID, server ? server->connection.name : u"server"_s, database};
        };
    }
};

void addDatabaseItems(const Items& m) {
    const auto v = m.v;
    const QUuid serverID = m.node.serverID;
    const auto tools = m.tools();
    m.add(u"New Query"_s, [v, serverID, db = m.node.database] {
        if (v && v->context().editor) v->context().editor->newTab(serverID, db, QString());
    });
    m.add(u"Refresh"_s, [v, node = m.node] {
        if (v) v->explorer().refresh(node);
    });
    m.menu->addSeparator();
    m.add(u"Compare Schema With\u2026"_s, [v, tools, endpoint = m.endpoint(m.item.name)] {
        if (v && tools()) tools()->comparePicker(endpoint(), v->window());
    });
    m.add(u"ER Diagram"_s, [v, tools, serverID, name = m.item.name] {
        if (v && tools()) tools()->openDiagram(serverID, name, ERScope::all());
    });
    DatabaseToolsMenu::addTo(m.menu, {v->context().editor, &v->explorer()}, serverID, m.item.name);
    m.menu->addSeparator();
    // A snapshot shares the entries above but gets neither backup nor restore. Backup is given the
    // database's name, while restore is given the server alone.
    if (m.item.kind == K::database) {
        m.add(u"Back Up Database\u2026"_s, [v, serverID, name = m.item.name] {
            if (v) v->setMaintenance(MaintenanceRequest::backup(name, serverID));
        });
        m.add(u"Restore Database\u2026"_s, [v, serverID] {
            if (v) v->setMaintenance(MaintenanceRequest::restore(serverID));
        });
        m.menu->addSeparator();
    }
}

void addDataItems(const Items& m) {
    const auto v = m.v;
    const ExplorerItem& item = m.item;
    m.add(u"Select Top 1000 Rows"_s, [v, item, node = m.node] {
        if (!v) return;
        // The table detail comes through a callback, so the view is tested twice: at the click and
        // again when the detail is there.
        v->withTable(item, node, [v, item, node](const TableDetail& detail) {
            if (!v) return;
            const QString text = ObjectScripter::select(detail, 1000);
            EditorTabModel* tab = v->open(text, item.name, node);
            // The script runs only if a tab was opened for it. The other table scripts stop at
            // opening the text.
            if (tab) v->context().requests.runScript(*tab, text);
        });
    });
    m.add(u"Open Data"_s, [v, item, node = m.node] {
        if (!v) return;
        v->withTable(item, node, [v, item, node](const TableDetail& detail) {
            if (v) v->context().requests.openBrowser(detail, node.serverID, item.database);
        });
    });
    // Narrower than the check that led here: views and table-like kinds other than a plain table
    // stop at the two entries above, as does a table with no database.
    if (item.kind == K::table && item.database) {
        const QString db = *item.database;
        const QUuid serverID = m.node.serverID;
        const auto tools = m.tools();
        const auto endpoint = m.endpoint(db);
        m.add(u"Generate Test Data\u2026"_s, [v, tools, endpoint, item] {
            if (v && tools())
                tools()->openDataGenerator(
                    DataTableRef{endpoint(), item.schema.value_or(QString()), item.name});
        });
        m.add(u"Compare Data With\u2026"_s, [v, tools, endpoint, item] {
            if (v && tools())
                tools()->dataComparePick(
                    DataTableRef{endpoint(), item.schema.value_or(QString()), item.name});
        });
        // The scope is built around this one table's id, where the database's own entry asks for
        // the whole diagram. A table with no schema is looked up under dbo.
        m.add(u"Show in ER Diagram"_s, [v, tools, serverID, db, item] {
            if (v && tools())
                tools()->openDiagram(serverID, db,
                                     ERScope::neighbourhood(
                                         StudioTools::tableID(item.schema.value_or(u"dbo"_s), item.name), 1));
        });
    }
    m.menu->addSeparator();
}

void addScriptAs(const Items& m) {
    const auto v = m.v;
    const ExplorerItem& item = m.item;
    const ExplorerNode& node = m.node;
    QMenu* scriptAs = m.menu->addMenu(u"Script as"_s);
    m.add(scriptAs, u"CREATE"_s, [v, item, node] {
        if (v) v->script(item, node, SK::create);
    });
    m.add(scriptAs, u"DROP"_s, [v, item, node] {
        if (v) v->script(item, node, SK::drop);
    });
    m.add(scriptAs, u"DROP and CREATE"_s, [v, item, node] {
        if (v) v->script(item, node, SK::dropAndCreate);
    });
    // Builds the click handler for a script made from the table detail; only the maker differs
    // between entries. The maker is a plain function pointer, so the lambdas passed in must
    // capture nothing. They also hide the row limit that select takes above.
    auto tableScript = [v, item, node](QString (*make)(const TableDetail&)) {
        return [v, item, node, make] {
            if (!v) return;
            v->withTable(item, node, [v, item, node, make](const TableDetail& detail) {
                if (v) v->open(make(detail), item.name, node);
            });
        };
    };
    // SELECT is offered for tables and views, but the row-changing scripts below need a table-like
    // kind.
    if (m.tableOrView()) {
        scriptAs->addSeparator();
        m.add(scriptAs, u"SELECT"_s,
              tableScript([](const TableDetail& d) { return ObjectScripter::select(d); }));
    }
    if (isTableLike(item.kind)) {
        m.add(scriptAs, u"INSERT"_s,
              tableScript([](const TableDetail& d) { return ObjectScripter::insert(d); }));
        m.add(scriptAs, u"UPDATE"_s,
              tableScript([](const TableDetail& d) { return ObjectScripter::update(d); }));
        m.add(scriptAs, u"DELETE"_s,
              tableScript([](const TableDetail& d) { return ObjectScripter::deleteRows(d); }));
    }
    // The scripter needs a schema name, so an object without one is scripted under dbo: a
    // procedure GetOrders with no schema is passed on as dbo and GetOrders.
    const QString schema = item.schema.value_or(u"dbo"_s);
    if (isProcedure(item.kind)) {
        scriptAs->addSeparator();
        m.add(scriptAs, u"EXECUTE"_s, [v, item, node, schema] {
            if (!v) return;
            v->withParameters(
                item, node, [v, item, node, schema](const std::vector<ParameterDetail>& parameters) {
                    if (v) v->open(ObjectScripter::exec(schema, item.name, parameters), item.name, node);
                });
        });
    }
    if (isFunction(item.kind)) {
        scriptAs->addSeparator();
        m.add(scriptAs, u"SELECT"_s, [v, item, node, schema] {
            if (!v) return;
            v->withParameters(item, node,
                              [v, item, node, schema](const std::vector<ParameterDetail>& parameters) {
                                  // The last argument is true for a table function and false for
                                  // the other function kinds, as the two are selected from
                                  // differently in T-SQL.
                                  if (v)
                                      v->open(ObjectScripter::selectFunction(schema, item.name, parameters,
                                                                             item.kind == K::tableFunction),
                                              item.name, node);
                              });
        });
    }
}

void addChangeItems(const Items& m) {
    const auto v = m.v;
    const ExplorerItem& item = m.item;
    const ExplorerNode& node = m.node;
    // The same script as DROP under Script as, with its own tab title: for Orders the tab is
    // called "Drop Orders".
    QAction* del = m.add(u"Delete\u2026"_s, [v, item, node] {
        if (v) v->script(item, node, SK::drop, u"Drop "_s + item.name);
    });
    del->setShortcut(QKeySequence(Qt::Key_Backspace));
    del->setToolTip(u"Opens the DROP script in a new query tab. Nothing runs until you run it."_s);
    if (ObjectExplorerScripting::canRename(item)) {
        QAction* ren = m.add(u"Rename\u2026"_s, [v, item, node] {
            if (v) v->rename(item, node);
        });
        ren->setToolTip(
            u"Opens an sp_rename script listing what uses the object. Nothing runs until you run it."_s);
    }
}

void addDependencyItems(const Items& m) {
    const auto name = ObjectExplorerView::dependencyObject(m.item);
    // Leaves before the separator is added, so an object without a dependency name gets no empty
    // section. The entries below can therefore dereference the captured name without a test.
    if (!name) return;
    const auto v = m.v;
    const QUuid serverID = m.node.serverID;
    m.menu->addSeparator();
    QAction* usages = m.add(u"Find Usages"_s, [v, name, serverID] {
        if (v && v->context().actions)
            v->context().actions->show(*name, DependencyDirection::usages, serverID, v->window());
    });
    usages->setShortcut(QKeySequence(Qt::AltModifier | Qt::Key_F7));
    m.add(u"Dependencies"_s, [v, name, serverID] {
        if (v && v->context().actions)
            v->context().actions->show(*name, DependencyDirection::dependencies, serverID, v->window());
    });
    // Only records the node's id in the view's state, so unlike the two entries above it does not
    // ask for the object actions here.
    QAction* doc = m.add(u"Quick Documentation"_s, [v, id = m.node.id] {
        if (v) v->setQuickDocNode(id);
    });
    doc->setShortcut(QKeySequence(Qt::Key_F1));
}

void addCopyItems(const Items& m) {
    const auto v = m.v;
    const ExplorerItem& item = m.item;
    const ExplorerNode& node = m.node;
    m.menu->addSeparator();
    // The two name entries need nothing but their copy of the item, so they do not test the view.
    m.add(u"Copy Name"_s, [item] { QApplication::clipboard()->setText(item.quotedName()); });
    m.add(u"Copy Qualified Name"_s,
          [item] { QApplication::clipboard()->setText(ObjectExplorerScripting::qualifiedName(item)); });
    // No title is given because the final true sends the CREATE script to the clipboard instead of
    // a tab.
    m.add(u"Copy DDL"_s, [v, item, node] {
        if (v) v->script(item, node, SK::create, std::nullopt, true);
    });
    if (m.tableOrView()) {
        m.add(u"Copy Column List"_s, [v, item, node] {
            if (!v) return;
            // Captures nothing, so it needs no test of the view. Each name is quoted before
            // joining, so the columns Id and Name give two quoted names with a comma and a space
            // between, in the order of the detail.
            v->withTable(item, node, [](const TableDetail& detail) {
                QStringList names;
                for (const auto& c : detail.columns)
                    names << ObjectScripter::quote(c.name);
                QApplication::clipboard()->setText(names.join(u", "_s));
            });
        });
    }
}

} // namespace

// The menu in its sections: the database's or the table's own items, Script as, the changes, what
// the object uses and is used by, the copies and Properties.
void fill(QMenu* menu, ObjectExplorerView& view, const ExplorerItem& item, const ExplorerNode& node) {
    const Items m{menu, QPointer<ObjectExplorerView>(&view), item, node};
    // A profiler template is not a database object, so it gets this single entry and the return
    // skips scripting, deletion, copies and Properties.
    if (item.kind == K::profilerTemplate) {
        m.add(u"Start \u201C"_s + item.name + u"\u201D Session"_s, [v = m.v, serverID = node.serverID, item] {
            if (v) v->startProfiler(serverID, ProfilerTemplates::fromRawValue(item.name));
        });
        return;
    }
    if (item.kind == K::database || item.kind == K::databaseSnapshot) addDatabaseItems(m);
    if (m.tableOrView()) addDataItems(m);
    addScriptAs(m);
    addChangeItems(m);
    addDependencyItems(m);
    addCopyItems(m);
    m.add(u"Properties"_s, [v = m.v, item] {
        if (v) v->setProperties(item);
    });
    // Shortcuts in a context menu are hints: the keys act through the list's own handler.
    for (QAction* a : menu->actions())
        a->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace orvek::ObjectMenu
