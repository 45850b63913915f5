/*
 * Owns the window's tabs and opens, orders and closes them. The list holds each tab by unique
 * pointer and hands out raw pointers, which stay good until the tab is closed or the window goes.
 * append, close and setTabOrder all note the identifiers first, change the list, then call
 * tabsDidChange, which syncs the panes before it signals. New query tabs pass through makeTab and
 * plan tabs through adopt; both restore the session first and select the tab last. Plan files can
 * be read at once or on a worker, and both ways look for an already open tab by real path.
 */
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/Async/ReleaseOffMainThread.h"
#include "AppLogic/Catalog/CatalogReader.h"
#include "AppLogic/DataTools/DataBrowserModel.h"
#include "AppLogic/FileOperations/ReadProgress.h"
#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/PlanFiles/PlanFiles.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Urls/AppURL.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "AppLogic/Workspace/FileSaveTask.h"
#include "AppLogic/Workspace/HistoryStore.h"

#include "Persistence/UserDefaults.h"
#include "SQLKit/Lexing/ExecutableSQLRewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <limits>

namespace orvek {

namespace {
// Plan files are compared by their real path: links resolved, "." and ".." steps gone.
QString normalizedPath(const QString& path) {
    const QFileInfo info(path);
    // Empty when the file does not exist, so a missing file falls back to its absolute path with
    // "." and ".." removed and links left as they are.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The age is in seconds: 30 × 86400 = 2592000. The size is 50 × 1024 × 1024 bytes.
constexpr qint64 localHistoryMaxAge = 2592000;    // 30 days
constexpr qint64 localHistoryMaxBytes = 52428800; // 50 MiB
} // namespace

// Moves the services into the window. The confirm hook starts as one that answers false, so an
// action that asks before a real hook is installed is refused rather than let through.
EditorWindowModel::EditorWindowModel(EditorWindowServices services, QObject* parent)
    : ToolTabs(parent)
    , m_history(std::move(services.history))
    , m_actualPlan(services.actualPlan)
    , m_statistics(services.statistics)
    , m_localHistory(std::move(services.localHistory))
    , m_favorites(std::move(services.favorites))
    , m_snippets(std::move(services.snippets))
    , m_env(std::make_unique<const AppEnvironment>(std::move(services.env)))
    , m_sessionStore(std::move(services.sessionStore))
    , m_defaults(std::move(services.defaults))
    , m_confirm([](QString) -> QCoro::Task<bool> { co_return false; }) {
    // A local history handed in wins. Otherwise one is made beside the session files, and with no
    // session store either the pointer stays null, so localHistory() can return null.
    if (!m_localHistory && m_sessionStore) {
        const QString folder = m_sessionStore->directory() + QStringLiteral("/history-local");
        m_localHistory = std::make_shared<LocalHistoryStore>(folder, localHistoryMaxAge, localHistoryMaxBytes,
                                                             m_env->timeSource());
    }
}

// Members are destroyed in reverse order of declaration, and m_tabs is declared before the stores,
// so without the explicit clear the window would let go of its stores while the tabs were still
// alive.
EditorWindowModel::~EditorWindowModel() {
    // The tabs' run models record into the history store: they go first.
    m_tabs.clear();
}

UserDefaults& EditorWindowModel::defaults() const {
    // Made on first use unless the services supplied one. The member is mutable so that this const
    // getter can fill it, and later calls share the same object.
    if (!m_defaults) m_defaults = std::make_shared<UserDefaults>(UserDefaults::standardPath(), m_env->time);
    return *m_defaults;
}

QDateTime EditorWindowModel::now() const {
    return m_env->timeSource()->now();
}

std::vector<EditorTabModel*> EditorWindowModel::tabs() const {
    std::vector<EditorTabModel*> out;
    out.reserve(m_tabs.size());
    for (const auto& tab : m_tabs)
        out.push_back(tab.get());
    return out;
}

// Linear search; an unknown identifier gives null, which callers must check.
EditorTabModel* EditorWindowModel::tab(const QUuid& id) const {
    for (const auto& tab : m_tabs)
        if (tab->id() == id) return tab.get();
    return nullptr;
}

std::vector<QUuid> EditorWindowModel::tabIDs() const {
    std::vector<QUuid> out;
    out.reserve(m_tabs.size());
    for (const auto& tab : m_tabs)
        out.push_back(tab->id());
    return out;
}

// The last step of a change to the list. oldTabs must be the identifiers from before the change.
// The panes are synced before the signal, so listeners never see panes that still follow the old
// list.
void EditorWindowModel::tabsDidChange(const std::vector<QUuid>& oldTabs) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    syncGroups(oldTabs);
    Q_EMIT tabsChanged();
}

void EditorWindowModel::setTabOrder(const std::vector<QUuid>& order) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    const std::vector<QUuid> old = tabIDs();
    // Size and set together prove a permutation. With A, B, C open, the order A, A, B has the
    // right size but the set {A, B}, so it is refused; A, B, C, A fails on size. A refused order
    // changes nothing and sends no signal.
    if (order.size() != old.size()) return;
    if (QSet<QUuid>(order.begin(), order.end()) != QSet<QUuid>(old.begin(), old.end())) return;
    std::vector<std::unique_ptr<EditorTabModel>> rest = std::move(m_tabs);
    m_tabs.clear();
    // Slots already moved out are null, hence the check before the identifier is read. Since the
    // order was proved a permutation, each tab finds its place and none is left behind in rest to
    // be destroyed.
    for (const QUuid& id : order)
        for (auto& slot : rest)
            if (slot && slot->id() == id) {
                m_tabs.push_back(std::move(slot));
                break;
            }
    tabsDidChange(old);
}

EditorTabModel* EditorWindowModel::append(std::unique_ptr<EditorTabModel> tab) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    const std::vector<QUuid> old = tabIDs();
    // Taken before the move empties the unique pointer; the tab itself stays at the same address
    // however the vector grows.
    EditorTabModel* raw = tab.get();
    m_tabs.push_back(std::move(tab));
    tabsDidChange(old);
    return raw;
}

EditorTabModel* EditorWindowModel::selectedTab() const {
    const auto id = selectedTabID();
    return id ? tab(*id) : nullptr;
}

// Takes ownership of a ready-made tab, appends and selects it. Null is passed back before anything
// is touched.
EditorTabModel* EditorWindowModel::adopt(std::unique_ptr<EditorTabModel> tab) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (!tab) return nullptr;
    restoreSession();
    EditorTabModel* raw = append(std::move(tab));
    setSelectedTabID(raw->id());
    return raw;
}

EditorTabModel* EditorWindowModel::newTab(std::optional<QUuid> connectionID, std::optional<QString> database,
                                          QString text) {
    return makeTab(connectionID, std::move(database), std::move(text), false);
}

// Shared by newTab and openFromLink, which differ in held. The tab is listed before its connection
// is attached, so a listener to tabsChanged sees it without one, and it is selected only after
// that.
EditorTabModel* EditorWindowModel::makeTab(std::optional<QUuid> connectionID, std::optional<QString> database,
                                           QString text, bool held) {
    restoreSession();
    const QString title = QStringLiteral("Query ") + QString::number(m_nextNumber);
    auto made = std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::query, title,
                                                 std::move(text), std::nullopt, std::nullopt);
    // Held before any view sees it, so no view's first schema load reaches the server.
    made->setHeld(held);
    // With the counter at 3 this tab is "Query 3" and the next "Query 4". At the largest value the
    // counter stays put instead of overflowing, and titles then repeat.
    if (m_nextNumber < std::numeric_limits<qint64>::max()) ++m_nextNumber;
    EditorTabModel* raw = append(std::move(made));
    attachConnection(connectionID, std::move(database), *raw);
    setSelectedTabID(raw->id());
    return raw;
}

EditorTabModel* EditorWindowModel::openFromTrace(const QString& sql, std::optional<QUuid> connectionID,
                                                 std::optional<QString> database) {
    return newTab(connectionID, std::move(database), ExecutableSQLRewriter::readable(sql));
}

// Looks for the entry's connection by name, ignoring case, and takes the first match with the
// entry's own database. Without a match the SQL still opens, on the selected tab's connection and
// database, or else on the first saved connection.
EditorTabModel* EditorWindowModel::openFromHistory(const QueryHistoryEntry& entry) {
    for (const SavedConnection& saved : connections())
        if (saved.name.compare(entry.connectionName, Qt::CaseInsensitive) == 0)
            return newTab(saved.id, entry.database, entry.sql);
    std::optional<QUuid> connectionID;
    std::optional<QString> database;
    if (EditorTabModel* current = selectedTab()) {
        connectionID = current->connectionID();
        database = current->database();
    }
    if (!connectionID) {
        const auto all = connections();
        if (!all.empty()) connectionID = all.front().id;
    }
    return newTab(connectionID, database, entry.sql);
}

// Opens the link's SQL in a held tab, which stays held until release is called. An unmatched name
// leaves the tab without a connection, and the link's database is then dropped too.
EditorTabModel* EditorWindowModel::openFromLink(const QString& sql, std::optional<QString> connectionName,
                                                std::optional<QString> database) {
    // Exactly the name: a link written for "prod" never lands on a connection named "PROD".
    const std::optional<QUuid> connectionID =
        AppURL::connectionFor(AppURL::NewQuery{sql, std::move(connectionName), std::nullopt}, connections());
    EditorTabModel* made = makeTab(connectionID, connectionID ? database : std::nullopt, sql, true);
    // Reuses the number makeTab gave: "Query 7" becomes "7" and then "From link 7".
    QString rest = made->title();
    rest.remove(QStringLiteral("Query "));
    made->setTitle(QStringLiteral("From link ") + rest);
    return made;
}

void EditorWindowModel::release(EditorTabModel& tab) {
    tab.setHeld(false);
}

void EditorWindowModel::setConfirm(Confirm confirm) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    m_confirm = std::move(confirm);
    Q_EMIT confirmChanged();
}

void EditorWindowModel::setConfirmDestructive(ConfirmDestructive confirm) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    m_confirmDestructive = std::move(confirm);
    Q_EMIT confirmDestructiveChanged();
}

void EditorWindowModel::setSettleTransaction(SettleTransaction settle) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    m_settleTransaction = std::move(settle);
}

void EditorWindowModel::setSessionNotice(std::optional<QString> notice) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    // An equal notice returns early, so listeners hear only real changes.
    if (notice == m_sessionNotice) return;
    m_sessionNotice = std::move(notice);
    Q_EMIT sessionNoticeChanged();
}

// Takes the tab out of the list, remembers it for reopening if it is a query, stops its work and
// hands it to the event loop for deletion. It asks the user nothing: questions belong to
// closeTabs. An unknown identifier is ignored, so closing twice does no harm.
void EditorWindowModel::close(const QUuid& id) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    const auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [&](const auto& t) { return t->id() == id; });
    if (it == m_tabs.end()) return;
    const std::vector<QUuid> old = tabIDs();
    std::unique_ptr<EditorTabModel> closing = std::move(*it);
    m_tabs.erase(it);
    if (closing->kind().isQuery()) {
        const bool file = closing->fileURL().has_value();
        // The text is kept as it stands, unsaved edits included. The baseline is stored just for
        // tabs without a file.
        m_closedTabs.push_back({closing->title(), closing->text(), closing->fileURL(), closing->language(),
                                closing->connectionID(), closing->database(),
                                file ? std::nullopt : std::optional<QString>(closing->queryBaseline())});
        // The oldest goes first: a 21st closed tab pushes out the first, as closedTabsKept is 20.
        while (m_closedTabs.size() > closedTabsKept)
            m_closedTabs.pop_front();
        Q_EMIT closedTabsChanged();
    }
    if (QueryRunModel* run = closing->runModel()) run->cancel();
    if (const auto& browser = closing->browser()) (void)browser->close();
    // A save still queued for the tab writes what the tab holds now.
    if (closing->saveTask) closing->saveTask->chain->closed = saveSnapshot(*closing);
    // A close runs inside the tab's own close steps, which may still hold it.
    closing.release()->deleteLater();
    // Comes last, so listeners to tabsChanged find the run already cancelled and the tab gone from
    // the list.
    tabsDidChange(old);
}

std::vector<EditorTabModel*> EditorWindowModel::tabsWithOpenTransactions() const {
    std::vector<EditorTabModel*> out;
    for (const auto& tab : m_tabs)
        if (tab->hasOpenTransaction()) out.push_back(tab.get());
    return out;
}

QCoro::Task<bool> EditorWindowModel::closeTab(EditorTabModel& tab, TabClosePrompts prompts) {
    std::vector<EditorTabModel*> one(1, &tab);
    co_return co_await closeTabs(std::move(one), std::move(prompts));
}

// Ties the prompts to TabClosing, which runs the closing of the tabs. The prompts may wait on the
// user, and the window can be destroyed meanwhile, so the steps reach it through a guarded pointer
// instead of this.
QCoro::Task<bool> EditorWindowModel::closeTabs(std::vector<EditorTabModel*> tabs, TabClosePrompts prompts) {
    QPointer<EditorWindowModel> self(this);
    auto settleEdits = [ask = prompts.settleEdits](EditorTabModel& t) {
        return PendingEditsGuard::settle(t, ask);
    };
    auto confirm = [self, prompts](EditorTabModel& t) {
        // didClose receives the tab after close() has run. That works because close() defers the
        // deletion to the event loop; deleting at once would leave this reference dangling.
        auto closeNow = [self, didClose = prompts.didClose](EditorTabModel& closed) {
            if (self) self->close(closed.id());
            if (didClose) didClose(closed);
        };
        return TabClosing::confirm(t, TabClosing::question(t), prompts.ask, prompts.save, closeNow);
    };
    co_return co_await TabClosing::closeEach(std::move(tabs), prompts.settle, settleEdits, confirm);
}

// Expects a path already passed through normalizedPath; a raw one could miss its tab. Each tab's
// own path is normalized again at the comparison, so links are resolved as they are on disk now.
EditorTabModel* EditorWindowModel::findPlanTab(const QString& path) const {
    for (const auto& tab : m_tabs)
        if (tab->planURL() && normalizedPath(*tab->planURL()) == path) return tab.get();
    return nullptr;
}

// Reads on the calling thread. A plan that is already open is selected and not read again, and a
// failed read returns its error without adding a tab.
std::expected<EditorTabModel*, PlanFileError> EditorWindowModel::openPlan(const QString& path) {
    restoreSession();
    const QString normalized = normalizedPath(path);
    if (EditorTabModel* open = findPlanTab(normalized)) {
        setSelectedTabID(open->id());
        return open;
    }
    auto document = PlanFiles::read(normalized);
    if (!document) return std::unexpected(document.error());
    // The title comes from the path as given, the stored path from the resolved one. A link
    // new.plan to old.plan gives a tab titled "new.plan" that is still found when old.plan is
    // opened.
    return openPlan(std::move(*document), QFileInfo(path).fileName(), normalized);
}

QCoro::Task<std::expected<QUuid, PlanFileError>> EditorWindowModel::openPlanOffMainThread(QString path) {
    auto opening = openPlanOffMainThread(std::move(path), nullptr);
    co_return co_await std::move(opening);
}

// Returns the tab's identifier, not a pointer, since the tab may be closed before the caller
// resumes. progress may be null, and then the read cannot be cancelled.
QCoro::Task<std::expected<QUuid, PlanFileError>>
EditorWindowModel::openPlanOffMainThread(QString path, std::shared_ptr<ReadProgress> progress) {
    restoreSession();
    const QString normalized = normalizedPath(path);
    if (EditorTabModel* open = findPlanTab(normalized)) {
        setSelectedTabID(open->id());
        co_return open->id();
    }
    QPointer<EditorWindowModel> self(this);
    // The worker gets copies of the path and the shared progress and nothing of the window, so the
    // read can outlive it.
    auto reading =
        offMainThread([normalized, progress] { return PlanFiles::read(normalized, progress.get()); });
    auto document = co_await reading;
    if (progress && progress->isCancelled()) {
        // Called off after the read was through: the plan goes where it would have, unseen.
        if (document) releaseOffMainThread(std::move(*document));
        co_return std::unexpected(PlanFileError{QStringLiteral("The read was cancelled.")});
    }
    // The window may have gone during the wait, so from here on members are reached through self.
    // The cancel branch above touches none.
    if (!self) co_return std::unexpected(PlanFileError{});
    if (!document) co_return std::unexpected(document.error());
    // Opened by another road while this one read it: one tab a file.
    if (EditorTabModel* open = self->findPlanTab(normalized)) {
        self->setSelectedTabID(open->id());
        co_return open->id();
    }
    co_return self->openPlan(std::move(*document), QFileInfo(path).fileName(), normalized)->id();
}

// Makes the tab around a document already read. The document and path are set before adopt, so
// views first meet a complete plan tab. Without a path, findPlanTab never matches it.
EditorTabModel* EditorWindowModel::openPlan(PlanDocument document, const QString& title,
                                            std::optional<QString> path) {
    auto tab = std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::plan, title, QString(),
                                                std::nullopt, std::nullopt);
    tab->setPlanDocument(std::move(document));
    tab->setPlanURL(std::move(path));
    return adopt(std::move(tab));
}

} // namespace orvek
