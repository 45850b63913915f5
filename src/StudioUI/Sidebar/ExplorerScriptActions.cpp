// The explorer's script actions: scripts open in new, unrun query tabs (or go to the clipboard);
// the catalog reads they need run on the explorer's catalog session of the node's server
// (ExplorerSessionReads); a failed read becomes the view's action error.
#include "StudioUI/Sidebar/ObjectExplorerView.h"

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ExplorerSessionReads.h"
#include "AppLogic/Explorer/ObjectExplorerScripting.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Catalog/CatalogScripter.h"
#include "StudioUI/DataTools/DependencyActions.h"
#include "StudioUI/Shell/StudioWindows.h"
#include "StudioUI/Trace/ProfilerLauncher.h"

#include <QApplication>
#include <QClipboard>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The object whose users a rename script lists: a child's parent, else the item itself; none for a
// database (its script lists nobody) and for an item outside a database.
std::optional<DBObjectName> renameSubject(const ExplorerItem& item) {
    if (item.kind == ExplorerItemKind::database || !item.database) return std::nullopt;
    const QString fallbackSchema = u"dbo"_s;
    // For a child the parent's schema comes first, then the item's own, then dbo: parent_name
    // "Orders" without a parent_schema, on an item with schema "sales", gives sales.Orders.
    if (const std::optional<QString> parent = item.value(u"parent_name"_s))
        return DBObjectName{*item.database,
                            item.value(u"parent_schema"_s).value_or(item.schema.value_or(fallbackSchema)),
                            *parent};
    // For an item with no parent the order is turned round: its own schema wins, parent_schema is
    // the second choice and dbo the last.
    return DBObjectName{*item.database,
                        item.schema.value_or(item.value(u"parent_schema"_s).value_or(fallbackSchema)),
                        item.name};
}

} // namespace

// Opens the text in a tab on the node's server and returns that tab, or null without an editor or
// when no tab was made. Nothing is run here.
EditorTabModel* ObjectExplorerView::open(const QString& text, const QString& title,
                                         const ExplorerNode& node) {
    if (!m_context.editor) return nullptr;
    std::optional<QString> database = node.database;
    // An item's own database wins over the node's, and an item outside a database, such as a
    // login, opens in master. A node without an item keeps its own database, which may be none.
    if (const ExplorerItem* item = node.item()) database = item->database.value_or(u"master"_s);
    EditorTabModel* tab = m_context.editor->newTab(node.serverID, database, text);
    if (tab) tab->setTitle(title);
    return tab;
}

void ObjectExplorerView::script(const ExplorerItem& item, const ExplorerNode& node, ScriptKind kind,
                                std::optional<QString> title, bool toClipboard) {
    // A drop script is written from the item alone, so it needs no catalog read and is opened
    // before this method returns.
    if (kind == ScriptKind::drop) {
        open(CatalogScripter::drop(item), title.value_or(item.name), node);
        return;
    }
    QPointer<ObjectExplorerView> self(this);
    // The lambda captures nothing and takes all it needs as parameters, by value. Parameters are
    // copied into the coroutine's frame and survive the wait, while captures would live in the
    // temporary lambda object, which is gone once this statement ends.
    [](QPointer<ObjectExplorerView> self, ExplorerItem item, ExplorerNode node, ScriptKind kind,
       std::optional<QString> title, bool toClipboard) -> QCoro::Task<> {
        // Runs before the first wait, still inside the caller's call, so the view needs no check
        // yet. Drop was handled above, so what isn't create here is drop and create.
        QCoro::Task<std::expected<QString, QString>> scripting = ExplorerSessionReads::script(
            QPointer<ObjectExplorerModel>(self->m_context.explorer), node.serverID, item,
            kind == ScriptKind::create ? ExplorerSessionReads::Script::create
                                       : ExplorerSessionReads::Script::dropAndCreate);
        const std::expected<QString, QString> text = co_await std::move(scripting);
        // The view may have been destroyed during the read; from here on it may be touched only
        // after this test.
        if (!self) co_return;
        if (!text) {
            self->setActionError(text.error());
            co_return;
        }
        if (toClipboard)
            QApplication::clipboard()->setText(*text);
        else
            self->open(*text, title.value_or(item.name), node);
    }(self, item, node, kind, std::move(title), toClipboard);
}

namespace {
// Hands a read's value to the action, or its failure to the view's action error; nothing once the
// view is gone.
template <typename T>
QCoro::Task<> thenAct(QPointer<ObjectExplorerView> view, QCoro::Task<std::expected<T, QString>> reading,
                      std::function<void(const T&)> action) {
    // The view pointer and the action are parameters by value and so stay in the coroutine's frame
    // until the read ends.
    const std::expected<T, QString> value = co_await std::move(reading);
    if (!view) co_return;
    if (!value) {
        view->setActionError(value.error());
        co_return;
    }
    action(*value);
}
} // namespace

// Returns before the table is read; the action runs later, and only if the read succeeded and the
// view still exists. The action must therefore not refer to the caller's local variables. An item
// lacking a database or schema is ignored without an error.
void ObjectExplorerView::withTable(const ExplorerItem& item, const ExplorerNode& node,
                                   std::function<void(const TableDetail&)> action) {
    if (!item.database || !item.schema) return;
    thenAct<TableDetail>(this,
                         ExplorerSessionReads::table(QPointer<ObjectExplorerModel>(m_context.explorer),
                                                     node.serverID,
                                                     DBObjectName{*item.database, *item.schema, item.name}),
                         std::move(action));
}

// Works as withTable does, with the same late call of the action, but hands over the list of the
// object's parameters.
void ObjectExplorerView::withParameters(const ExplorerItem& item, const ExplorerNode& node,
                                        std::function<void(const std::vector<ParameterDetail>&)> action) {
    if (!item.database || !item.schema) return;
    thenAct<std::vector<ParameterDetail>>(
        this,
        ExplorerSessionReads::parameters(QPointer<ObjectExplorerModel>(m_context.explorer), node.serverID,
                                         DBObjectName{*item.database, *item.schema, item.name}),
        std::move(action));
}

void ObjectExplorerView::rename(const ExplorerItem& item, const ExplorerNode& node) {
    ModalAlert alert;
    alert.text = u"Rename "_s + item.displayName();
    alert.informativeText =
        u"Opens an sp_rename script in a new tab, with a list of the objects that use it. Nothing runs until you run it."_s;
    alert.textField = item.name;
    alert.buttons = {u"Open Script"_s, u"Cancel"_s};
    alert.style = ModalAlert::Style::informational;
    const ModalAnswer answer = Modal::run(alert, window());
    // Button 0 is "Open Script", the first entry of alert.buttons, so reordering that list would
    // change what this test accepts.
    if (!answer.isButton(0)) return;
    const QString newName = answer.text.trimmed();
    // The comparison is case-sensitive, so changing "orders" to "Orders" counts as a rename, while
    // adding only spaces around the old name doesn't.
    if (newName.isEmpty() || newName == item.name) return;
    // A trial run whose script is thrown away: an item that can't be renamed stops here, before
    // any catalog read is started for it.
    if (!ObjectExplorerScripting::canRename(item) ||
        !ObjectExplorerScripting::renameScript(item, newName, std::nullopt))
        return;
    QPointer<ObjectExplorerView> self(this);
    [](QPointer<ObjectExplorerView> self, ExplorerItem item, ExplorerNode node,
       QString newName) -> QCoro::Task<> {
        // The users are read on the explorer's session; a failed read still opens the script, which
        // then says they couldn't be listed (absent, not empty).
        std::optional<std::vector<DependencyRelation>> usages;
        if (const std::optional<DBObjectName> subject = renameSubject(item)) {
            // Held in the coroutine's frame, so the reader stays alive until the visit it started
            // has finished.
            std::unique_ptr<DependencyReading> reader = DependencyActions::reader(
                QPointer<ObjectExplorerModel>(self->m_context.explorer), node.serverID);
            QCoro::Task<DependencyVisitResult> visiting =
                reader->visit(*subject, DependencyDirection::usages, true);
            const DependencyVisitResult visit = co_await std::move(visiting);
            // The view may be gone after the visit, and open() below would then be called on a
            // destroyed object.
            if (!self) co_return;
            if (visit) usages = visit->relations;
        }
        // Built a second time, now with the users found; the result is optional, so a tab opens
        // only when there is a script.
        const auto script = ObjectExplorerScripting::renameScript(item, newName, usages);
        if (script) self->open(*script, u"Rename "_s + item.name, node);
    }(self, item, node, newName);
}

// Needs m_context.connections to be set, as it is dereferenced here without a test.
void ObjectExplorerView::startProfiler(const QUuid& serverID, std::optional<ProfilerTemplate> templ) {
    QPointer<ObjectExplorerView> self(this);
    ProfilerLauncher::start(
        serverID, templ, *m_context.connections,
        [self](const TraceWindowRequest& request) {
            // Both are tested when the request arrives, not when the launch starts, because the
            // view may be gone by then; without a windows object the request is dropped.
            if (self && self->m_context.windows) self->m_context.windows->openTraceWindow(request);
        },
        window());
}

} // namespace orvek
