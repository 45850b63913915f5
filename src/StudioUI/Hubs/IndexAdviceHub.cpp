/*
 * Keeps an index advice model and its provider for each open tab and loads the index catalogs they
 * check against. A model's loader asks the hub which server the tab belongs to, makes sure the
 * explorer is connected there, and reads the catalog through the explorer's session. For a tab
 * without a connection of its own, the server comes from setPlanConnection() or, failing that,
 * from another tab. Entries of closed tabs are swept whenever a model or provider is asked for.
 */
#include "StudioUI/Hubs/IndexAdviceHub.h"

#include "AppLogic/Explorer/ExplorerSession.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/IndexCatalog/IndexCatalog.h"
#include "AppLogic/IndexCatalog/ModelAdviceProvider.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"

#include <set>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using CatalogResult = std::expected<IndexCatalogSnapshot, SQLError>;

// The explorer's server when connected without an error; else the window's saved connection of
// that id connected there (none: false), and whether that worked.
QCoro::Task<bool> ensureExplorerSession(QPointer<ObjectExplorerModel> explorer,
                                        QPointer<EditorWindowModel> editor, QUuid serverID) {
    // Tests the explorer pointer each time, because it is called again after the await, when the
    // explorer may be gone.
    auto connected = [&] {
        return explorer && explorer->connectionState(serverID).kind == ConnectionState::Kind::connected;
    };
    if (connected()) co_return true;
    if (!explorer || !editor) co_return false;
    // A copy, so that the connection doesn't depend on the editor's list while the connect is
    // awaited.
    std::optional<SavedConnection> saved;
    for (const SavedConnection& c : editor->connections())
        if (c.id == serverID) saved = c;
    if (!saved) co_return false;
    auto connecting = explorer->connect(*saved);
    co_await std::move(connecting);
    // Success is read from the explorer's state, not from the connect call, so a failed connect
    // gives false here.
    co_return connected();
}

// The arguments are taken by value and the objects as weak pointers, since the load can outlast
// the loader that started it and the window itself. Each failure comes back as an error the model
// can show, not as an exception.
QCoro::Task<CatalogResult> loadCatalog(QPointer<IndexAdviceHub> hub, QPointer<EditorWindowModel> editor,
                                       QPointer<ObjectExplorerModel> explorer, QUuid tabID, QString database,
                                       QStringList tables) {
    if (!hub || !editor) co_return std::unexpected(SQLError::driver(u"The window was closed."_s));
    // Looked up at each load, not when the model is made, so a retry uses a plan connection
    // recorded in the meantime.
    const std::optional<QUuid> server = hub->serverID(tabID);
    if (!server) co_return std::unexpected(SQLError::driver(u"No connection to check against."_s));
    auto ensuring = ensureExplorerSession(explorer, editor, *server);
    const bool ready = co_await std::move(ensuring);
    if (!ready) co_return std::unexpected(SQLError::driver(u"Couldn't connect to the server."_s));
    IndexCatalog::Query query = ExplorerSession(explorer).query(*server);
    auto reading = IndexCatalog::indexes(std::move(tables), std::move(database), std::move(query));
    CatalogResult catalog = co_await std::move(reading);
    co_return catalog;
}

} // namespace

struct IndexAdviceHub::Entry {
    // Declared before the provider, which is built on the model: members are destroyed in reverse
    // order, so the provider goes first.
    std::unique_ptr<IndexAdviceModel> model;
    std::unique_ptr<ModelAdviceProvider> provider;
};

IndexAdviceHub::IndexAdviceHub(EditorWindowModel& editor, ObjectExplorerModel& explorer,
                               IndexNamingSettings& naming, QObject* parent)
    : QObject(parent)
    , m_editor(&editor)
    , m_explorer(&explorer)
    , m_naming(&naming) {}

IndexAdviceHub::~IndexAdviceHub() = default;

// Finds the tab's entry or makes it. The entry lives on the heap, so references to its model and
// provider survive changes to the map, but they end when a later call finds the tab closed.
IndexAdviceHub::Entry& IndexAdviceHub::entry(const EditorTabModel& tab) {
    std::set<QUuid> open;
    if (m_editor)
        for (const EditorTabModel* t : m_editor->tabs())
            open.insert(t->id());
    // With the editor gone `open` is empty, and both maps are emptied. A plan connection recorded
    // for a tab the editor doesn't list is dropped here too.
    std::erase_if(m_models, [&](const auto& e) { return !open.contains(e.first); });
    std::erase_if(m_planConnections, [&](const auto& e) { return !open.contains(e.first); });

    std::unique_ptr<Entry>& found = m_models[tab.id()];
    if (!found) {
        // The model may ask for the database after the tab is gone, so it holds the tab weakly and
        // then gets none.
        QPointer<const EditorTabModel> weakTab(&tab);
        IndexAdviceModel::DefaultDatabase database = [weakTab]() -> std::optional<QString> {
            return weakTab ? weakTab->database() : std::nullopt;
        };
        IndexAdviceModel::Loader loader = [self = QPointer<IndexAdviceHub>(this), editor = m_editor,
                                           explorer = m_explorer,
                                           id = tab.id()](QString database, QStringList tables) {
            return loadCatalog(self, editor, explorer, id, std::move(database), std::move(tables));
        };
        found = std::make_unique<Entry>();
        found->model = std::make_unique<IndexAdviceModel>(*m_naming, std::move(database), std::move(loader));
        found->provider = std::make_unique<ModelAdviceProvider>(*found->model);
    }
    return *found;
}

IndexAdviceModel& IndexAdviceHub::model(const EditorTabModel& tab) {
    return *entry(tab).model;
}

IndexAdviceProvider& IndexAdviceHub::provider(const EditorTabModel& tab) {
    return *entry(tab).provider;
}

void IndexAdviceHub::setPlanConnection(const QUuid& connectionID, const QUuid& tabID) {
    const auto previous = m_planConnections.find(tabID);
    // A first record counts as a change; the same connection told twice triggers no second retry
    // or signal.
    const bool changed = previous == m_planConnections.end() || previous->second != connectionID;
    // Stored before the retry below, whose loads look the server up through serverID().
    m_planConnections[tabID] = connectionID;
    if (!changed) return;
    // The tab's view may have asked before its opener told the connection ("No connection to
    // check against."): the plans read again, now against that server.
    if (const auto found = m_models.find(tabID); found != m_models.end() && found->second)
        found->second->model->retryFailed();
    Q_EMIT planConnectionChanged(tabID);
}

std::optional<QUuid> IndexAdviceHub::planConnection(const QUuid& tabID) const {
    const auto recorded = m_planConnections.find(tabID);
    if (recorded == m_planConnections.end()) return std::nullopt;
    return recorded->second;
}

// Tries the tab's own connection, then the one recorded for its plan, then that of another tab,
// and gives none when all three fail.
std::optional<QUuid> IndexAdviceHub::serverID(const QUuid& tabID) const {
    if (!m_editor) return std::nullopt;
    // A query tab is checked against its own connection, whatever the others are on.
    if (const EditorTabModel* tab = m_editor->tab(tabID); tab && tab->connectionID())
        return tab->connectionID();
    if (const auto recorded = m_planConnections.find(tabID); recorded != m_planConnections.end())
        return recorded->second;
    // Searched from the back, skipping plan tabs: with query tabs on A and B followed by an
    // unrecorded plan tab, the plan is checked against B.
    const std::vector<EditorTabModel*> tabs = m_editor->tabs();
    for (auto it = tabs.rbegin(); it != tabs.rend(); ++it)
        if ((*it)->kind().kind != EditorTabKind::Case::plan && (*it)->connectionID())
            return (*it)->connectionID();
    return std::nullopt;
}

} // namespace orvek
