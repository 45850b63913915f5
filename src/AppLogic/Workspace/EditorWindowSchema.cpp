// Catalog snapshots of the window's tabs, cached per saved connection and database, and the
// short-lived catalog connections the tabs' tools read through.

#include "AppLogic/Async/DetachedClose.h"
#include "AppLogic/Catalog/SchemaLoader.h"
#include "AppLogic/DataTools/DataBrowserModel.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"

#include <QPointer>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

namespace {

QString countStatus(const SchemaSnapshot& snapshot) {
    return u"Schema: "_s + QString::number(snapshot.objects.size()) + u" objects"_s;
}

QString schemaDatabase(const EditorTabModel& tab, const SavedConnection& saved) {
    return tab.database().value_or(saved.database.value_or(u"master"_s));
}

} // namespace

QString EditorWindowModel::schemaCacheKey(const QUuid& connectionID, const QString& database) {
    return connectionID.toString(QUuid::WithoutBraces).toUpper() + u'|' + database.toLower();
}

QCoro::Task<std::expected<std::optional<SchemaSnapshot>, SQLError>>
EditorWindowModel::snapshot(SavedConnection saved, QString database, bool refresh) {
    const QString key = schemaCacheKey(saved.id, database);
    if (!refresh)
        if (const auto cached = m_schemaCache.find(key); cached != m_schemaCache.end())
            co_return std::optional(cached->second);
    QPointer<EditorWindowModel> self(this);
    auto connecting = catalogConnector(saved)();
    ConnectResult connection = co_await std::move(connecting);
    if (!connection) co_return std::unexpected(connection.error());
    std::shared_ptr<StreamingSQLConnection> open = connection->pointer;
    if (!self) {
        closeDetached(open);
        co_return std::optional<SchemaSnapshot>();
    }
    auto loading = SchemaLoader::load(*open, database);
    std::expected<SchemaSnapshot, SQLError> loaded = co_await std::move(loading);
    closeDetached(open); // not awaited
    if (!loaded) co_return std::unexpected(std::move(loaded.error()));
    if (self) self->m_schemaCache[key] = *loaded;
    co_return std::optional(std::move(*loaded));
}

QCoro::Task<> EditorWindowModel::loadSchema(EditorTabModel& tab, bool refresh) {
    // A held tab loads nothing by itself; a refresh is the user asking.
    if (tab.isHeld()) {
        if (!refresh) co_return;
        release(tab);
    }
    Q_EMIT schemaLoadRequested(tab.id(), refresh);
    const auto saved = connection(tab);
    if (!saved) co_return;
    const QString database = schemaDatabase(tab, *saved);
    if (!refresh)
        if (const auto cached = m_schemaCache.find(schemaCacheKey(saved->id, database));
            cached != m_schemaCache.end()) {
            tab.setSchema(cached->second, countStatus(cached->second));
            tab.setConnectionState(ConnectionState::connected());
            co_return;
        }
    tab.setSchema(tab.schema(), u"Loading schema\u2026"_s);
    if (tab.connectionState().kind != ConnectionState::Kind::connected)
        tab.setConnectionState(ConnectionState::connecting());
    QPointer<EditorWindowModel> self(this);
    QPointer<EditorTabModel> guarded(&tab);
    const std::optional<QUuid> connectionID = tab.connectionID();
    auto loading = snapshot(*saved, database, refresh);
    std::expected<std::optional<SchemaSnapshot>, SQLError> loaded = co_await std::move(loading);
    if (!self || !guarded) co_return;
    // Superseded: the tab moved to another connection or database meanwhile.
    if (guarded->connectionID() != connectionID || guarded->database().value_or(database) != database)
        co_return;
    if (!loaded) {
        const QString message = userMessage(loaded.error());
        guarded->setSchema(std::nullopt, u"Schema not loaded: "_s + message);
        guarded->setConnectionState(ConnectionState::failed(message));
        co_return;
    }
    if (*loaded)
        guarded->setSchema(**loaded, countStatus(**loaded));
    else
        guarded->setSchema(std::nullopt, std::nullopt);
    guarded->setConnectionState(ConnectionState::connected());
}

QCoro::Task<std::expected<void, AppError>> EditorWindowModel::withCatalog(
    EditorTabModel& tab, std::optional<QString> database,
    std::function<QCoro::Task<std::expected<void, AppError>>(SQLConnection&, QString)> body) {
    const auto saved = connection(tab);
    if (!saved) co_return std::unexpected(AppError{SQLError::driver(u"Pick a connection first."_s)});
    const QString chosen = database ? *database : schemaDatabase(tab, *saved);
    auto connecting = catalogConnector(*saved)();
    ConnectResult connection = co_await std::move(connecting);
    if (!connection) co_return std::unexpected(AppError{connection.error()});
    std::shared_ptr<StreamingSQLConnection> open = connection->pointer;
    auto running = body(*open, chosen);
    std::expected<void, AppError> result = co_await std::move(running);
    co_await open->close();
    co_return result;
}

EditorTabModel* EditorWindowModel::openScript(const QString& text, std::optional<QString> title,
                                              const EditorTabModel& from, std::optional<QString> database) {
    return openScript(text, std::move(title), from.connectionID(), database ? database : from.database());
}

EditorTabModel* EditorWindowModel::openScript(const QString& text, std::optional<QString> title,
                                              std::optional<QUuid> connectionID,
                                              std::optional<QString> database) {
    EditorTabModel* tab = newTab(connectionID, std::move(database), text);
    if (title) tab->setTitle(*title);
    return tab;
}

EditorTabModel* EditorWindowModel::openBrowser(const TableDetail& detail, std::vector<BrowseFilter> filters,
                                               const EditorTabModel& from, std::optional<QString> database) {
    return openBrowser(detail, std::move(filters), from.connectionID(),
                       database ? database : from.database());
}

EditorTabModel* EditorWindowModel::openBrowser(const TableDetail& detail, std::vector<BrowseFilter> filters,
                                               std::optional<QUuid> connectionID,
                                               std::optional<QString> database) {
    restoreSession();
    const std::optional<SavedConnection> saved = connectionID ? savedConnection(*connectionID) : std::nullopt;
    if (!database && saved) database = saved->database;
    auto made = std::make_unique<EditorTabModel>(
        QUuid::createUuid(), EditorTabKind::browser(detail.schema, detail.name),
        detail.schema + u'.' + detail.name, QString(), std::nullopt, std::nullopt);
    made->attach(connectionID, database, nullptr);
    if (saved) {
        auto browser =
            std::make_shared<DataBrowserModel>(detail, database, std::move(filters), connector(*saved));
        if (GridEditModel* edits = browser->edits()) {
            edits->setProduction(saved->colorTag == ConnectionColorTag::production);
            QPointer<EditorWindowModel> self(this);
            edits->setConfirm([self](QString message) -> QCoro::Task<bool> {
                if (!self) co_return false;
                auto asking = self->m_confirm(std::move(message));
                const bool answer = co_await std::move(asking);
                co_return answer;
            });
        }
        made->setBrowser(std::move(browser));
    }
    EditorTabModel* raw = append(std::move(made));
    setSelectedTabID(raw->id());
    return raw;
}

} // namespace orvek
