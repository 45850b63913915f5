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
} // namespace

void fill(QMenu* menu, ObjectExplorerView& view, const ExplorerItem& item, const ExplorerNode& node) {
    QPointer<ObjectExplorerView> v(&view);
    auto add = [menu](QMenu* into, const QString& title, std::function<void()> action) {
        QAction* a = into->addAction(title);
        QObject::connect(a, &QAction::triggered, menu, std::move(action));
        return a;
    };
    const QUuid serverID = node.serverID;
    if (item.kind == K::profilerTemplate) {
        add(menu, u"Start \u201C"_s + item.name + u"\u201D Session"_s, [v, serverID, item] {
            if (v) v->startProfiler(serverID, ProfilerTemplates::fromRawValue(item.name));
        });
        return;
    }
    const bool database = item.kind == K::database || item.kind == K::databaseSnapshot;
    const bool tableOrView = isTableLike(item.kind) || isViewLike(item.kind);
    auto tools = [v]() -> StudioTools* { return v ? v->context().tools : nullptr; };
    if (database) {
        add(menu, u"New Query"_s, [v, serverID, db = node.database] {
            if (v && v->context().editor) v->context().editor->newTab(serverID, db, QString());
        });
        add(menu, u"Refresh"_s, [v, node] {
            if (v) v->explorer().refresh(node);
        });
        menu->addSeparator();
        auto endpoint = [v, serverID, name = item.name] {
            const auto server = v->explorer().server(serverID);
            return DatabaseEndpoint{serverID, server ? server->connection.name : u"server"_s, name};
        };
        add(menu, u"Compare Schema With\u2026"_s, [v, tools, endpoint] {
            if (v && tools()) tools()->comparePicker(endpoint(), v->window());
        });
        add(menu, u"ER Diagram"_s, [v, tools, serverID, name = item.name] {
            if (v && tools()) tools()->openDiagram(serverID, name, ERScope::all());
        });
        DatabaseToolsMenu::addTo(menu, {v->context().editor, &v->explorer()}, serverID, item.name);
        menu->addSeparator();
        if (item.kind == K::database) {
            add(menu, u"Back Up Database\u2026"_s, [v, serverID, name = item.name] {
                if (v) v->setMaintenance(MaintenanceRequest::backup(name, serverID));
            });
            add(menu, u"Restore Database\u2026"_s, [v, serverID] {
                if (v) v->setMaintenance(MaintenanceRequest::restore(serverID));
            });
            menu->addSeparator();
        }
    }
    if (tableOrView) {
        add(menu, u"Select Top 1000 Rows"_s, [v, item, node] {
            if (!v) return;
            v->withTable(item, node, [v, item, node](const TableDetail& detail) {
                if (!v) return;
                const QString text = ObjectScripter::select(detail, 1000);
                EditorTabModel* tab = v->open(text, item.name, node);
                if (tab) v->context().requests.runScript(*tab, text);
            });
        });
        add(menu, u"Open Data"_s, [v, item, node] {
            if (!v) return;
            v->withTable(item, node, [v, item, node](const TableDetail& detail) {
                if (v) v->context().requests.openBrowser(detail, node.serverID, item.database);
            });
        });
        if (item.kind == K::table && item.database) {
            const QString db = *item.database;
            auto endpoint = [v, serverID, db] {
                const auto server = v->explorer().server(serverID);
                return DatabaseEndpoint{serverID, server ? server->connection.name : u"server"_s, db};
            };
            add(menu, u"Generate Test Data\u2026"_s, [v, tools, endpoint, item] {
                if (v && tools())
                    tools()->openDataGenerator(
                        DataTableRef{endpoint(), item.schema.value_or(QString()), item.name});
            });
            add(menu, u"Compare Data With\u2026"_s, [v, tools, endpoint, item] {
                if (v && tools())
                    tools()->dataComparePick(
                        DataTableRef{endpoint(), item.schema.value_or(QString()), item.name});
            });
            add(menu, u"Show in ER Diagram"_s, [v, tools, serverID, db, item] {
                if (v && tools())
                    tools()->openDiagram(
                        serverID, db,
                        ERScope::neighbourhood(
                            StudioTools::tableID(item.schema.value_or(u"dbo"_s), item.name), 1));
            });
        }
        menu->addSeparator();
    }
    using SK = ObjectExplorerView::ScriptKind;
    QMenu* scriptAs = menu->addMenu(u"Script as"_s);
    add(scriptAs, u"CREATE"_s, [v, item, node] {
        if (v) v->script(item, node, SK::create);
    });
    add(scriptAs, u"DROP"_s, [v, item, node] {
        if (v) v->script(item, node, SK::drop);
    });
    add(scriptAs, u"DROP and CREATE"_s, [v, item, node] {
        if (v) v->script(item, node, SK::dropAndCreate);
    });
    auto tableScript = [v, item, node](QString (*make)(const TableDetail&)) {
        return [v, item, node, make] {
            if (!v) return;
            v->withTable(item, node, [v, item, node, make](const TableDetail& detail) {
                if (v) v->open(make(detail), item.name, node);
            });
        };
    };
    if (tableOrView) {
        scriptAs->addSeparator();
        add(scriptAs, u"SELECT"_s,
            tableScript([](const TableDetail& d) { return ObjectScripter::select(d); }));
    }
    if (isTableLike(item.kind)) {
        add(scriptAs, u"INSERT"_s,
            tableScript([](const TableDetail& d) { return ObjectScripter::insert(d); }));
        add(scriptAs, u"UPDATE"_s,
            tableScript([](const TableDetail& d) { return ObjectScripter::update(d); }));
        add(scriptAs, u"DELETE"_s,
            tableScript([](const TableDetail& d) { return ObjectScripter::deleteRows(d); }));
    }
    const QString schema = item.schema.value_or(u"dbo"_s);
    if (isProcedure(item.kind)) {
        scriptAs->addSeparator();
        add(scriptAs, u"EXECUTE"_s, [v, item, node, schema] {
            if (!v) return;
            v->withParameters(
                item, node, [v, item, node, schema](const std::vector<ParameterDetail>& parameters) {
                    if (v) v->open(ObjectScripter::exec(schema, item.name, parameters), item.name, node);
                });
        });
    }
    if (isFunction(item.kind)) {
        scriptAs->addSeparator();
        add(scriptAs, u"SELECT"_s, [v, item, node, schema] {
            if (!v) return;
            v->withParameters(item, node,
                              [v, item, node, schema](const std::vector<ParameterDetail>& parameters) {
                                  if (v)
                                      v->open(ObjectScripter::selectFunction(schema, item.name, parameters,
                                                                             item.kind == K::tableFunction),
                                              item.name, node);
                              });
        });
    }
    QAction* del = add(menu, u"Delete\u2026"_s, [v, item, node] {
        if (v) v->script(item, node, SK::drop, u"Drop "_s + item.name);
    });
    del->setShortcut(QKeySequence(Qt::Key_Backspace));
    del->setToolTip(u"Opens the DROP script in a new query tab. Nothing runs until you run it."_s);
    if (ObjectExplorerScripting::canRename(item)) {
        QAction* ren = add(menu, u"Rename\u2026"_s, [v, item, node] {
            if (v) v->rename(item, node);
        });
        ren->setToolTip(
            u"Opens an sp_rename script listing what uses the object. Nothing runs until you run it."_s);
    }
    if (const auto name = ObjectExplorerView::dependencyObject(item)) {
        menu->addSeparator();
        QAction* usages = add(menu, u"Find Usages"_s, [v, name, serverID] {
            if (v && v->context().actions)
                v->context().actions->show(*name, DependencyDirection::usages, serverID, v->window());
        });
        usages->setShortcut(QKeySequence(Qt::AltModifier | Qt::Key_F7));
        add(menu, u"Dependencies"_s, [v, name, serverID] {
            if (v && v->context().actions)
                v->context().actions->show(*name, DependencyDirection::dependencies, serverID, v->window());
        });
        QAction* doc = add(menu, u"Quick Documentation"_s, [v, id = node.id] {
            if (v) v->setQuickDocNode(id);
        });
        doc->setShortcut(QKeySequence(Qt::Key_F1));
    }
    menu->addSeparator();
    add(menu, u"Copy Name"_s, [item] { QApplication::clipboard()->setText(item.quotedName()); });
    add(menu, u"Copy Qualified Name"_s,
        [item] { QApplication::clipboard()->setText(ObjectExplorerScripting::qualifiedName(item)); });
    add(menu, u"Copy DDL"_s, [v, item, node] {
        if (v) v->script(item, node, SK::create, std::nullopt, true);
    });
    if (tableOrView) {
        add(menu, u"Copy Column List"_s, [v, item, node] {
            if (!v) return;
            v->withTable(item, node, [](const TableDetail& detail) {
                QStringList names;
                for (const auto& c : detail.columns)
                    names << ObjectScripter::quote(c.name);
                QApplication::clipboard()->setText(names.join(u", "_s));
            });
        });
    }
    add(menu, u"Properties"_s, [v, item] {
        if (v) v->setProperties(item);
    });
    // Shortcuts in a context menu are hints: the keys act through the list's own handler.
    for (QAction* a : menu->actions())
        a->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace orvek::ObjectMenu
