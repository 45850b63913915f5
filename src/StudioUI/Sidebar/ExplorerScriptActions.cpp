// The explorer's script actions: scripts open in new, unrun query tabs (or go to the clipboard);
// the catalog reads they need run on the explorer's catalog session of the node's server; a failed
// read becomes the view's action error.
#include "StudioUI/Sidebar/ObjectExplorerView.h"

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Explorer/ObjectExplorerScripting.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "SQLKit/Catalog/CatalogScripter.h"
#include "StudioUI/DataTabs/DependencyActions.h"
#include "StudioUI/Shell/Modal.h"
#include "StudioUI/Trace/ProfilerLauncher.h"
#include "StudioUI/Trace/WindowOpener.h"

#include <QApplication>
#include <QClipboard>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

template <typename T>
using Read = std::function<QCoro::Task<CatalogResult<T>>(std::shared_ptr<SQLConnection>)>;

// Runs a catalog read on the server's session; its failure text, or the value.
template <typename T>
QCoro::Task<std::expected<T, QString>> readOnSession(QPointer<ObjectExplorerModel> model, QUuid serverID,
                                                     Read<T> read) {
    CatalogSession::Body<CatalogResult<T>> body =
        [read](
            CatalogSession::Connection connection) -> QCoro::Task<CatalogSession::Result<CatalogResult<T>>> {
        QCoro::Task<CatalogResult<T>> reading = read(std::shared_ptr<SQLConnection>(connection));
        CatalogResult<T> result = co_await std::move(reading);
        co_return CatalogSession::Result<CatalogResult<T>>(std::move(result));
    };
    if (!model) co_return std::unexpected(CatalogSession::noLongerConnectedText());
    QCoro::Task<CatalogSession::Result<CatalogResult<T>>> running =
        model->withSession<CatalogResult<T>>(serverID, body);
    CatalogSession::Result<CatalogResult<T>> outcome = co_await std::move(running);
    if (!outcome) co_return std::unexpected(userMessage(AppError(outcome.error())));
    if (!*outcome) co_return std::unexpected(outcome->error().description());
    co_return std::move(**outcome);
}

// The object whose users a rename script lists: a child's parent, else the item itself; none for a
// database (its script lists nobody) and for an item outside a database.
std::optional<DBObjectName> renameSubject(const ExplorerItem& item) {
    if (item.kind == ExplorerItemKind::database || !item.database) return std::nullopt;
    const QString fallbackSchema = u"dbo"_s;
    if (const std::optional<QString> parent = item.value(u"parent_name"_s))
        return DBObjectName{*item.database,
                            item.value(u"parent_schema"_s).value_or(item.schema.value_or(fallbackSchema)),
                            *parent};
    return DBObjectName{*item.database,
                        item.schema.value_or(item.value(u"parent_schema"_s).value_or(fallbackSchema)),
                        item.name};
}

} // namespace

EditorTabModel* ObjectExplorerView::open(const QString& text, const QString& title,
                                         const ExplorerNode& node) {
    if (!m_context.editor) return nullptr;
    std::optional<QString> database = node.database;
    if (const ExplorerItem* item = node.item()) database = item->database.value_or(u"master"_s);
    EditorTabModel* tab = m_context.editor->newTab(node.serverID, database, text);
    if (tab) tab->setTitle(title);
    return tab;
}

void ObjectExplorerView::script(const ExplorerItem& item, const ExplorerNode& node, ScriptKind kind,
                                std::optional<QString> title, bool toClipboard) {
    if (kind == ScriptKind::drop) {
        open(CatalogScripter::drop(item), title.value_or(item.name), node);
        return;
    }
    QPointer<ObjectExplorerView> self(this);
    [](QPointer<ObjectExplorerView> self, ExplorerItem item, ExplorerNode node, ScriptKind kind,
       std::optional<QString> title, bool toClipboard) -> QCoro::Task<> {
        Read<CatalogDefinition> read = [item](std::shared_ptr<SQLConnection> c) {
            return ObjectExplorerScripting::definition(item, c);
        };
        QCoro::Task<std::expected<CatalogDefinition, QString>> reading = readOnSession<CatalogDefinition>(
            QPointer<ObjectExplorerModel>(self->m_context.explorer), node.serverID, read);
        const std::expected<CatalogDefinition, QString> definition = co_await std::move(reading);
        if (!self) co_return;
        if (!definition) {
            self->setActionError(definition.error());
            co_return;
        }
        const QString text = kind == ScriptKind::create ? CatalogScripter::create(item, *definition)
                                                        : CatalogScripter::dropAndCreate(item, *definition);
        if (toClipboard)
            QApplication::clipboard()->setText(text);
        else
            self->open(text, title.value_or(item.name), node);
    }(self, item, node, kind, std::move(title), toClipboard);
}

void ObjectExplorerView::withTable(const ExplorerItem& item, const ExplorerNode& node,
                                   std::function<void(const TableDetail&)> action) {
    if (!item.database || !item.schema) return;
    QPointer<ObjectExplorerView> self(this);
    [](QPointer<ObjectExplorerView> self, ExplorerItem item, QUuid serverID,
       std::function<void(const TableDetail&)> action) -> QCoro::Task<> {
        Read<TableDetail> read = [item](std::shared_ptr<SQLConnection> c) {
            return CatalogReader::table(*c, *item.database, *item.schema, item.name);
        };
        QCoro::Task<std::expected<TableDetail, QString>> reading = readOnSession<TableDetail>(
            QPointer<ObjectExplorerModel>(self->m_context.explorer), serverID, read);
        const std::expected<TableDetail, QString> detail = co_await std::move(reading);
        if (!self) co_return;
        if (!detail) {
            self->setActionError(detail.error());
            co_return;
        }
        action(*detail);
    }(self, item, node.serverID, std::move(action));
}

void ObjectExplorerView::withParameters(const ExplorerItem& item, const ExplorerNode& node,
                                        std::function<void(const std::vector<ParameterDetail>&)> action) {
    if (!item.database || !item.schema) return;
    QPointer<ObjectExplorerView> self(this);
    [](QPointer<ObjectExplorerView> self, ExplorerItem item, QUuid serverID,
       std::function<void(const std::vector<ParameterDetail>&)> action) -> QCoro::Task<> {
        Read<std::vector<ParameterDetail>> read = [item](std::shared_ptr<SQLConnection> c) {
            return CatalogReader::parameters(*c, *item.database, *item.schema, item.name);
        };
        QCoro::Task<std::expected<std::vector<ParameterDetail>, QString>> reading =
            readOnSession<std::vector<ParameterDetail>>(
                QPointer<ObjectExplorerModel>(self->m_context.explorer), serverID, read);
        const std::expected<std::vector<ParameterDetail>, QString> parameters = co_await std::move(reading);
        if (!self) co_return;
        if (!parameters) {
            self->setActionError(parameters.error());
            co_return;
        }
        action(*parameters);
    }(self, item, node.serverID, std::move(action));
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
    if (!answer.isButton(0)) return;
    const QString newName = answer.text.trimmed();
    if (newName.isEmpty() || newName == item.name) return;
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
            std::unique_ptr<DependencyReading> reader = DependencyActions::reader(
                QPointer<ObjectExplorerModel>(self->m_context.explorer), node.serverID);
            QCoro::Task<DependencyVisitResult> visiting =
                reader->visit(*subject, DependencyDirection::usages, true);
            const DependencyVisitResult visit = co_await std::move(visiting);
            if (!self) co_return;
            if (visit) usages = visit->relations;
        }
        const auto script = ObjectExplorerScripting::renameScript(item, newName, usages);
        if (script) self->open(*script, u"Rename "_s + item.name, node);
    }(self, item, node, newName);
}

void ObjectExplorerView::startProfiler(const QUuid& serverID, std::optional<ProfilerTemplate> templ) {
    QPointer<ObjectExplorerView> self(this);
    ProfilerLauncher::start(
        serverID, templ, *m_context.connections,
        [self](const TraceWindowRequest& request) {
            if (!self) return;
            if (self->m_context.openTraceWindow)
                self->m_context.openTraceWindow(request);
            else
                WindowOpener::alert(u"Live Trace"_s,
                                    u"The trace window isn't available in this version yet."_s,
                                    self->window());
        },
        window());
}

} // namespace orvek
