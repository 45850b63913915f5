// The menu of a table box and its two server actions, whose catalog reads are the explorer's
// (ExplorerSessionReads) on the diagram's server; a failure ends in the tab's alert. Menus are
// built afresh each time and act on what they were built with, even after the diagram has reloaded.
#include "AppLogic/Workspace/EditorTabModel.h"
#include "StudioUI/DataTools/ERDiagramTabView.h"

#include "AppLogic/DataTools/ERDiagramModel.h"
#include "AppLogic/Explorer/ExplorerSessionReads.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "SQLKit/DataEdit/BrowseQuery.h"
#include "StudioUI/DataTools/ERDiagramHost.h"
#include "StudioUI/DataTools/ObjectActions.h"

#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// The schema and the name come from the table found in the loaded diagram, the database from the
// diagram itself. While no diagram is loaded, every lookup gives none, so both server actions and
// the menu rest on this one check.
std::optional<DBObjectName> ERDiagramTabView::object(const QString& table) const {
    if (!m_diagram || !m_diagram->model()) return std::nullopt;
    const std::optional<ERTable> found = m_diagram->model()->table(table);
    if (!found) return std::nullopt;
    return DBObjectName{m_diagram->database(), found->schema, found->name};
}

// The name is looked up once and copied into the handlers, which never look it up again. The
// caller has to test for null before popping the menu up. Each connection has the menu as its
// context, so the handlers go when the menu is deleted.
QMenu* ERDiagramTabView::tableMenu(const QString& table, bool isShort) {
    const std::optional<DBObjectName> name = object(table);
    if (!name) return nullptr;
    const QUuid serverID = m_diagram->serverID();
    QPointer<ERDiagramTabView> self(this);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(u"Script as CREATE"_s), &QAction::triggered, menu, [self, name = *name] {
        if (self) self->scriptCreate(name);
    });
    connect(menu->addAction(u"Open Data"_s), &QAction::triggered, menu, [self, name = *name] {
        if (self) self->openData(name);
    });
    if (isShort) return menu;

    ObjectActions* actions = m_host.services().actions;
    menu->addSeparator();
    // This helper captures by reference, which holds because it is only called before the function
    // returns. The handler it connects runs later and so copies what it needs.
    const auto dependencySheet = [&](const QString& title, DependencyDirection direction) {
        connect(menu->addAction(title), &QAction::triggered, menu,
                [self, actions, name = *name, direction, serverID] {
                    if (self && actions) actions->show(name, direction, serverID, self->window());
                });
    };
    dependencySheet(u"Find Usages"_s, DependencyDirection::usages);
    dependencySheet(u"Dependencies"_s, DependencyDirection::dependencies);
    menu->addSeparator();
    // The host gets a guarded pointer of its own: opening another diagram needs the host, not this
    // view.
    QPointer<ERDiagramHost> host(&m_host);
    connect(menu->addAction(u"Show in New ER Diagram"_s), &QAction::triggered, menu,
            [host, serverID, database = name->database, table] {
                if (host) host->open(serverID, database, ERScope::neighbourhood(table, 1));
            });
    // The column toggle appears only for a table the layout can collapse under the current
    // metrics; for other tables the menu ends with the new diagram.
    const std::optional<ERTable> shown = m_diagram->model()->table(table);
    if (shown && ERLayout::isCollapsible(*shown, m_diagram->metrics())) {
        // Named for what choosing it does now.
        const QString title =
            m_diagram->expanded().contains(table) ? u"Show Keys Only"_s : u"Show All Columns"_s;
        QPointer<ERDiagramModel> diagram = m_diagram;
        connect(menu->addAction(title), &QAction::triggered, menu, [diagram, table] {
            if (diagram) diagram->toggleExpanded(table);
        });
    }
    return menu;
}

void ERDiagramTabView::scriptCreate(DBObjectName object) {
    if (!m_diagram) return;
    // The coroutine takes everything as parameters and captures nothing. Parameters are kept in
    // its frame across the wait, while captures would belong to the lambda object, which is
    // destroyed as soon as this statement ends.
    [](QPointer<ERDiagramTabView> self, QPointer<ObjectExplorerModel> explorer, QPointer<TabOpener> editor,
       QUuid serverID, DBObjectName object) -> QCoro::Task<> {
        // The item is filled in by hand from the name, so the table needs no node in the explorer
        // tree to be scripted.
        ExplorerItem item;
        item.kind = ExplorerItemKind::table;
        item.schema = object.schema;
        item.name = object.name;
        item.database = object.database;
        QCoro::Task<std::expected<QString, QString>> scripting =
            ExplorerSessionReads::script(explorer, serverID, item, ExplorerSessionReads::Script::create);
        const std::expected<QString, QString> script = co_await std::move(scripting);
        // Only the failure needs the view, for its alert. If the diagram tab closed during the
        // read, an error is dropped but a finished script still opens.
        if (!script) {
            if (self) self->setActionError(script.error());
            co_return;
        }
        if (!editor) co_return;
        // The title is set only when a tab came back.
        if (EditorTabModel* tab = editor->newTab(serverID, object.database, *script))
            tab->setTitle(object.name);
    }(QPointer<ERDiagramTabView>(this), QPointer<ObjectExplorerModel>(m_host.services().explorer),
                                            QPointer<TabOpener>(m_host.services().editor),
                                            m_diagram->serverID(), std::move(object));
}

// Works like scriptCreate: the pointers are guarded, the server is read before the wait, and the
// view matters only for the alert. Here the read brings the table's detail, which the browser
// opens from.
void ERDiagramTabView::openData(DBObjectName object) {
    if (!m_diagram) return;
    [](QPointer<ERDiagramTabView> self, QPointer<ObjectExplorerModel> explorer, QPointer<TabOpener> editor,
       QUuid serverID, DBObjectName object) -> QCoro::Task<> {
        QCoro::Task<std::expected<TableDetail, QString>> reading =
            ExplorerSessionReads::table(explorer, serverID, object);
        const std::expected<TableDetail, QString> detail = co_await std::move(reading);
        if (!detail) {
            if (self) self->setActionError(detail.error());
            co_return;
        }
        if (editor) editor->openBrowser(*detail, {}, std::optional<QUuid>(serverID), object.database);
    }(QPointer<ERDiagramTabView>(this), QPointer<ObjectExplorerModel>(m_host.services().explorer),
                                            QPointer<TabOpener>(m_host.services().editor),
                                            m_diagram->serverID(), std::move(object));
}

} // namespace orvek
