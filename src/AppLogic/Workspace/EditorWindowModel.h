#pragma once
// The editor window: its tabs in strip order, the one or two panes (groups) that show them, the
// numbering of new query tabs, the tabs' saved connections and run models, the saved session and
// layout, the recently closed tabs, plan tabs, and the hooks through which the window asks the
// user. Every change of the tab list brings the panes in line (`syncGroups`). Main thread only.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/LocalHistory/LocalHistoryVersion.h"
#include "AppLogic/Query/ResultEditorState.h"
#include "AppLogic/Settings/DestructiveConfirmation.h"
#include "AppLogic/Tools/SchemaCompareRead.h"
#include "AppLogic/Tools/ToolTabContent.h"
#include "AppLogic/Workspace/ClosedTab.h"
#include "AppLogic/Workspace/CompareSource.h"
#include "AppLogic/Workspace/EditorGroup.h"
#include "AppLogic/Workspace/EditorLayoutState.h"
#include "AppLogic/Workspace/EditorSessionStore.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/FileTree.h"
#include "AppLogic/Workspace/SettleTransaction.h"
#include "AppLogic/Workspace/TabClosePrompts.h"
#include "AppLogic/Workspace/TabLoaders.h"
#include "AppLogic/Workspace/TabRef.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "Persistence/SavedConnection.h"
#include "SQLKit/Language/EditorLanguage.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace orvek {

// Each feature's types are declared here only as far as the window's declarations name them, so
// that a change to one tab kind's model rebuilds the files that use that kind, not every includer
// of the window.
class AIChatModel;
class EditorTabModel;
class FavoritesStore;
class HistoryStore;
class LocalHistoryStore;
class OpenAICompatibleClient;
class PersistedToggle;
class QueryRunModel;
class SchemaCompareModel;
class ServerReportModel;
class SnippetStore;
class TabEditors;
class UserDefaults;
enum class AIAction;
struct AISchemaScope;
struct AppEnvironment;
struct BrowseFilter;
struct CompareSide;
struct DatabaseEndpoint;
struct EditorWindowServices;
struct FileSaveChain;
struct PlanDocument;
struct PlanFileError;
struct QueryHistoryEntry;
struct ServerFinding;
struct TableDetail;
struct ValidationSessionKey;

// The window's parts are faces of their own, each adding to the one before: EditorTabList (the
// tabs and the selection), TabOpener (opening tabs), EditorPanes (the panes and the strips' acts
// on tabs), FileTabs (file tabs and the script folder), WindowStores (stores, local history and
// session), TabConnections (the tabs' servers) and ToolTabs (tool, plan, report, compare and chat
// tabs). They are QObjects in one line of descent, so that a view can guard and follow the face it
// takes. Views take the narrowest face that serves them rather than this whole header: this class
// adds what only the window's own composition and its tests use.
class EditorWindowModel : public ToolTabs {
    Q_OBJECT
public:
    using Confirm = std::function<QCoro::Task<bool>(QString)>;
    using ConfirmDestructive = std::function<QCoro::Task<bool>(DestructiveConfirmation)>;
    using SettleTransaction = orvek::SettleTransaction;

    static constexpr std::size_t closedTabsKept = 20;
    static constexpr int validationTimeoutSeconds = 10;

    explicit EditorWindowModel(EditorWindowServices services, QObject* parent = nullptr);
    ~EditorWindowModel() override;

    // --- Tabs (EditorTabList).
    std::vector<EditorTabModel*> tabs() const override;
    EditorTabModel* tab(const QUuid& id) const override;
    // Puts the open tabs in this order (it must name each open tab once); notifies even when the
    // order is the same.
    void setTabOrder(const std::vector<QUuid>& order);
    std::optional<QUuid> selectedTabID() const override;
    void setSelectedTabID(std::optional<QUuid> id) override;
    EditorTabModel* selectedTab() const override;

    // --- Opening tabs (TabOpener).
    EditorTabModel* adopt(std::unique_ptr<EditorTabModel> tab) override;
    EditorTabModel* newTab(std::optional<QUuid> connectionID, std::optional<QString> database,
                           QString text) override;
    // The SQL of a captured event, a parameterised sp_executesql call made readable.
    EditorTabModel* openFromTrace(const QString& sql, std::optional<QUuid> connectionID,
                                  std::optional<QString> database);
    EditorTabModel* openFromHistory(const QueryHistoryEntry& entry) override;
    EditorTabModel* openFromLink(const QString& sql, std::optional<QString> connectionName,
                                 std::optional<QString> database) override;
    std::optional<SavedConnection> connection(const EditorTabModel& tab) const override;
    std::vector<SavedConnection> connections() const override;
    EditorTabModel* openScript(const QString& text, std::optional<QString> title, const EditorTabModel& from,
                               std::optional<QString> database) override;
    EditorTabModel* openScript(const QString& text, std::optional<QString> title,
                               std::optional<QUuid> connectionID, std::optional<QString> database) override;
    QCoro::Task<std::expected<TabRef, FileTabError>> openFile(QString path) override;
    QCoro::Task<std::expected<TabRef, FileTabError>>
    openFile(QString path, std::shared_ptr<ReadProgress> progress) override;
    EditorTabModel* openText(const QString& text, EditorLanguage language, const QString& title) override;
    EditorTabModel* openToolScript(const QString& script, const QString& title, std::optional<QUuid> serverID,
                                   std::optional<QString> database) override;
    EditorTabModel* openBrowser(const TableDetail& detail, std::vector<BrowseFilter> filters,
                                const EditorTabModel& from, std::optional<QString> database) override;
    EditorTabModel* openBrowser(const TableDetail& detail, std::vector<BrowseFilter> filters,
                                std::optional<QUuid> connectionID, std::optional<QString> database) override;

    // --- Panes and closing (EditorPanes).
    const std::vector<EditorGroup>& groups() const override { return m_groups; }
    SplitOrientation splitOrientation() const override { return m_splitOrientation; }
    int focusedGroup() const override { return m_focusedGroup; }
    std::vector<EditorTabModel*> tabsInGroup(int group) const override;
    std::optional<QUuid> selectedTabIDInGroup(int group) const override;
    EditorTabModel* selectedTabInGroup(int group) const override;
    std::vector<int> groupsShowing(const EditorTabModel& tab) const override;
    bool canSplit(const EditorTabModel& tab) const override;
    bool canMoveToOtherGroup(const EditorTabModel& tab, int from) const override;
    void select(const QUuid& id, int group) override;
    void focus(int group) override;
    void split(const EditorTabModel& tab, SplitOrientation orientation) override;
    void moveToOtherGroup(const EditorTabModel& tab, int from) override;
    void move(const QUuid& id, int from, int to) override;
    bool detach(const EditorTabModel& tab, int group) override;
    void unsplit() override;
    // Brings the panes in line with the tab list after a change; given the list before it.
    void syncGroups(const std::vector<QUuid>& oldTabs);
    EditorLayoutState layoutState() const;
    void applyLayout(const EditorLayoutState& layout);

    const std::deque<ClosedTab>& closedTabs() const override { return m_closedTabs; }
    QCoro::Task<EditorTabModel*> reopenClosedTab() override;
    void setPinned(bool pinned, EditorTabModel& tab) override;
    std::vector<EditorTabModel*> tabsToClose(TabCloseScope scope, const QUuid& around) const override;
    EditorTabModel* duplicate(const EditorTabModel& tab) override;
    QCoro::Task<std::expected<bool, FileTabError>> renameTab(EditorTabModel& tab, QString name) override;
    void close(const QUuid& id) override;
    std::vector<EditorTabModel*> tabsWithOpenTransactions() const override;
    std::vector<EditorTabModel*> tabsWithPendingEdits() const override;
    QCoro::Task<bool> closeTab(EditorTabModel& tab, TabClosePrompts prompts) override;
    QCoro::Task<bool> closeTabs(std::vector<EditorTabModel*> tabs, TabClosePrompts prompts) override;

    // --- File tabs and the script folder (FileTabs).
    EditorTabModel* tabForFile(const QString& path) const override;
    QCoro::Task<FileTabResult> save(EditorTabModel& tab) override;
    QCoro::Task<FileTabResult> saveAs(EditorTabModel& tab, QString path) override;
    std::vector<EditorTabModel*> dirtyTabs() const override;
    QCoro::Task<> checkDisk(EditorTabModel& tab) override;
    QCoro::Task<> checkAllFiles() override;
    QCoro::Task<FileTabResult> reloadFromDisk(EditorTabModel& tab) override;
    void discardEdits(EditorTabModel& tab) override;
    QCoro::Task<> keepMine(EditorTabModel& tab) override;
    std::vector<EditorTabModel*> fileTabs(const QString& under) const override;
    void retargetTabs(const QString& from, const QString& to) override;
    void markFilesGone(const QString& under) override;
    QCoro::Task<FileTabResult> renameFile(EditorTabModel& tab, QString name) override;
    const std::optional<QString>& folderRoot() const override { return m_folderRoot; }
    const std::map<QString, std::vector<FileEntry>>& folderListings() const override {
        return m_folderListings;
    }
    const std::map<QString, QString>& folderErrors() const override { return m_folderErrors; }
    QCoro::Task<> openFolder(QString folder) override;
    void restoreFolder() override;
    QCoro::Task<> loadFolder(QString folder, bool refresh) override;
    std::optional<std::vector<FileEntry>> folderEntries(const QString& folder) const override;
    std::optional<QString> folderError(const QString& folder) const override;
    QCoro::Task<std::expected<std::vector<EditorTabModel*>, FileTabError>>
    openAllSQL(QString folder) override;
    QCoro::Task<std::expected<TabRef, FileTabError>> newFile(QString folder) override;
    QCoro::Task<> filesRestored(QString under) override;

    // --- Stores, local history and session (WindowStores).
    HistoryStore* history() const override { return m_history.get(); }
    PersistedToggle* actualPlan() const override { return m_actualPlan; }
    PersistedToggle* statistics() const override { return m_statistics; }
    LocalHistoryStore* localHistory() const override { return m_localHistory.get(); }
    FavoritesStore* favorites() const override { return m_favorites.get(); }
    SnippetStore* snippets() const override { return m_snippets.get(); }
    EditorSessionStore* sessionStore() const override { return m_sessionStore.get(); }
    const AppEnvironment& env() const override { return *m_env; }
    std::optional<QString> takeConnectionsNotice() const override;
    std::optional<QString> takeSettingsNotice() const override;
    std::optional<QString> takeFavoritesNotice() const override;
    std::optional<QString> takeSnippetsNotice() const override;

    void recordLocalHistory(EditorTabModel& tab, const QString& text, LocalHistoryReason reason) override;
    void recordLocalHistory(EditorTabModel& tab, LocalHistoryReason reason) override;
    // A text kept packed (a long saved text) is made whole on the history's worker, not here.
    void recordLocalHistory(EditorTabModel& tab, const PackedText& text, LocalHistoryReason reason);
    // The text a file held in `encoding`, read through `file` (still open from before a save
    // replaced it) on the history's worker: the tab keeps no copy of it meanwhile.
    void recordLocalHistoryFromFile(EditorTabModel& tab, std::shared_ptr<QFile> file,
                                    TextFileEncoding encoding, LocalHistoryReason reason);
    // "file:" and the real path for a file tab, else "tab:" and the identifier.
    static QString historyKey(const EditorTabModel& tab);
    // The file key (for a file tab) first, then always the tab key.
    static QStringList historyKeys(const EditorTabModel& tab);
    QCoro::Task<std::vector<LocalHistoryVersion>> localVersions(const EditorTabModel& tab) const override;
    void snapshotEdits(const QDateTime& now) override;
    // How much text (UTF-16 units) one tick hashes to give tabs their first mark; a tab over it
    // still gets its mark when it is the tick's first. Thirty restored scripts hashed in one tick
    // held the window for a third of a second.
    static constexpr qsizetype firstMarkUnitsPerTick = 256 * 1024;
    // Whether a tick's marks still wait for a text's hash or for the history's answer.
    bool marksPending() const {
        return !m_marksAsked.isEmpty() || !m_digestsAsked.isEmpty() || !m_marksHashing.isEmpty();
    }
    QCoro::Task<bool> revert(EditorTabModel& tab, LocalHistoryVersion version) override;
    QCoro::Task<EditorTabModel*> openVersionAsNewTab(const EditorTabModel& tab,
                                                     LocalHistoryVersion version) override;
    QHash<QUuid, HistoryMark> historyMarks;

    void restoreSession() override;
    std::expected<void, QString> saveSession() override;
    void saveSessionInBackground() override;
    bool sessionRestored() const override { return m_sessionRestored; }
    bool sessionSaveBlocked() const override { return m_sessionSaveBlocked; }
    const std::optional<QString>& sessionNotice() const override { return m_sessionNotice; }
    void setSessionNotice(std::optional<QString> notice) override;
    const QString& sessionNoticeTitle() const override { return m_sessionNoticeTitle; }

    // --- The tabs' servers (TabConnections).
    QCoro::Task<bool> setConnection(std::optional<QUuid> connectionID, std::optional<QString> database,
                                    EditorTabModel& tab) override;
    TabConnector connector(const SavedConnection& saved) const override;
    std::optional<TabConnector> validationOpener(const EditorTabModel& tab) const override;
    std::optional<ValidationSessionKey> validationKey(const EditorTabModel& tab) const override;
    void setDatabase(std::optional<QString> database, EditorTabModel& tab) override;
    QCoro::Task<> loadSchema(EditorTabModel& tab, bool refresh) override;
    void release(EditorTabModel& tab) override;
    QCoro::Task<ResultEditorState> resultEditor(EditorTabModel& tab, std::int64_t index) override;
    // "<UUID upper-case>|<database lower-cased>".
    static QString schemaCacheKey(const QUuid& connectionID, const QString& database);
    // Runs `body` on a short-lived catalog connection of the tab (closed, and awaited, after it) with
    // the database: the given one, the tab's, the saved connection's, else master.
    QCoro::Task<std::expected<void, AppError>>
    withCatalog(EditorTabModel& tab, std::optional<QString> database,
                std::function<QCoro::Task<std::expected<void, AppError>>(SQLConnection&, QString)> body);
    // The catalog detail of a table of the tab's server, read with the catalog reader on a catalog
    // connection closed after the read; "Pick a connection first." without one.
    QCoro::Task<CatalogResult<TableDetail>> tableDetail(EditorTabModel& tab, QString database, QString schema,
                                                        QString name);

    // --- Other tab kinds (ToolTabs).
    std::vector<EditorTabModel*> compareCandidates(const EditorTabModel& tab) const override;
    EditorTabModel* openCompare(const EditorTabModel& a, const EditorTabModel& b) override;
    EditorTabModel* openCompare(const EditorTabModel& tab, const QString& text,
                                const QString& title) override;
    EditorTabModel* openCompare(CompareSide left, CompareSide right, EditorLanguage language) override;
    CompareSelectionBox& compareSelectionBox() { return m_compareSelectionBox; }
    std::optional<CompareSource> compareSelection() const override;
    std::optional<QString> compareSelectionTitle() const override;
    void selectForCompare(const CompareSource& source) override;
    bool canCompareWithSelected(const CompareSource& source) const override;
    QCoro::Task<std::expected<TabRef, FileTabError>> compareWithSelected(CompareSource source) override;

    std::expected<EditorTabModel*, PlanFileError> openPlan(const QString& path) override;
    QCoro::Task<std::expected<QUuid, PlanFileError>> openPlanOffMainThread(QString path) override;
    QCoro::Task<std::expected<QUuid, PlanFileError>>
    openPlanOffMainThread(QString path, std::shared_ptr<ReadProgress> progress) override;
    EditorTabModel* openPlan(PlanDocument document, const QString& title,
                             std::optional<QString> path) override;

    EditorTabModel* openTool(ToolTabContent content) override;
    const ToolTabContent* tool(const EditorTabModel& tab) const override;
    QHash<QUuid, ToolTabContent> toolContents;
    EditorTabModel* openSchemaCompare(const DatabaseEndpoint& source, const DatabaseEndpoint& target,
                                      SchemaCompareRead reader) override;
    std::shared_ptr<SchemaCompareModel> schemaCompare(const EditorTabModel& tab) const override;
    EditorTabModel* openUpdateScript(const SchemaCompareModel& model) override;
    QHash<QUuid, std::shared_ptr<SchemaCompareModel>> schemaCompareTabs;
    EditorTabModel* openServerReport(std::shared_ptr<ServerReportModel> model) override;
    std::shared_ptr<ServerReportModel> serverReport(const EditorTabModel& tab) const override;
    EditorTabModel* openFix(const ServerFinding& finding, std::optional<QUuid> serverID) override;
    // Report tab models by tab id; kept by the window rather than process-wide.
    QHash<QUuid, std::shared_ptr<ServerReportModel>> serverReports;
    std::shared_ptr<AIChatModel> makeAIChat(AIAction action, const QString& sql,
                                            const std::optional<QString>& extra, const EditorTabModel* from,
                                            const OpenAICompatibleClient& client, const AISchemaScope& scope,
                                            const std::optional<QString>& rules) override;
    bool insert(const QString& text, const QUuid& tabID, TabEditors& editors) override;
    std::shared_ptr<AIChatModel> openAIChat(AIAction action, const QString& sql,
                                            const std::optional<QString>& extra, const EditorTabModel* from,
                                            const OpenAICompatibleClient& client, const AISchemaScope& scope,
                                            const std::optional<QString>& rules) override;

    // --- Hooks the window installs.
    // Answers false until installed.
    const Confirm& confirm() const { return m_confirm; }
    void setConfirm(Confirm confirm);
    const ConfirmDestructive& confirmDestructive() const { return m_confirmDestructive; }
    void setConfirmDestructive(ConfirmDestructive confirm);
    // Asked before a tab with a possibly open transaction is given another connection; until
    // installed, such a tab keeps its session.
    void setSettleTransaction(SettleTransaction settle);

Q_SIGNALS:
    // The faces declare the others: tabsChanged and selectedTabIDChanged (EditorTabList), the panes'
    // (EditorPanes), the folder's (FileTabs), sessionNoticeChanged and localHistoryRecorded
    // (WindowStores), schemaLoadRequested and savedConnectionsChanged (TabConnections).
    void confirmChanged();
    void confirmDestructiveChanged();

private:
    struct PaneState {
        std::vector<EditorGroup> groups;
        int focused = 0;
        SplitOrientation orientation = SplitOrientation::right;
        std::optional<QUuid> selection;
    };
    PaneState paneState() const;
    // Notifies what differs from `before`; groups also when `groupsTouched`.
    void publish(const PaneState& before, bool groupsTouched = false);

    std::vector<QUuid> tabIDs() const;
    std::vector<QUuid> membersInOrder(const EditorGroup& group, const std::vector<QUuid>& order) const;
    void collapseEmptyGroups();
    // Appends, then syncs the panes and notifies.
    EditorTabModel* append(std::unique_ptr<EditorTabModel> tab);
    EditorTabModel* makeTab(std::optional<QUuid> connectionID, std::optional<QString> database, QString text,
                            bool held);
    void tabsDidChange(const std::vector<QUuid>& oldTabs);

    std::optional<SavedConnection> savedConnection(const QUuid& id) const;
    // A catalog connection: not for queries, 30 seconds per statement.
    TabConnector catalogConnector(const SavedConnection& saved) const;
    QCoro::Task<std::expected<std::optional<SchemaSnapshot>, SQLError>>
    snapshot(SavedConnection saved, QString database, bool refresh);
    std::map<QString, SchemaSnapshot> m_schemaCache;
    std::unique_ptr<QueryRunModel> makeRunModel(const SavedConnection& saved,
                                                const std::optional<QString>& database, EditorTabModel& tab);
    // A fresh tab's connection: nothing to settle.
    void attachConnection(std::optional<QUuid> connectionID, std::optional<QString> database,
                          EditorTabModel& tab);
    UserDefaults& defaults() const;
    QDateTime now() const;

    QCoro::Task<FileTabResult> writeTab(EditorTabModel& tab, std::shared_ptr<FileSaveChain> chain);
    struct BuiltSide; // a compare side and its language (EditorWindowCompare.cpp)
    std::optional<QUuid> compareTabID(const CompareSource& source) const;
    QCoro::Task<std::expected<BuiltSide, FileTabError>> compareSide(CompareSource source);

    EditorTabModel* findPlanTab(const QString& normalizedPath) const;
    // The digest of the tab's text as it is now, when one was taken since its last change.
    std::optional<QString> knownDigest(const EditorTabModel& tab) const;
    // One tab's part of a tick, with the digest of its text when it counted `edits` changes.
    void markEdits(EditorTabModel& tab, const QString& current, quint64 edits, const QDateTime& now);
    // Hashes the tab's text on the thread pool; the answer is kept, and marks the tab as the tick at
    // `now` would have, unless a version was recorded meanwhile.
    QCoro::Task<> digestOffMainThread(QPointer<EditorTabModel> tab, QDateTime now);
    // Keeps `text`, whose digest is `hash`, as a version and as the tab's mark. Without a hash the
    // version is queued all the same and the mark follows once the pool has hashed the text.
    void keepVersion(EditorTabModel& tab, const PackedText& text, std::optional<QString> hash,
                     LocalHistoryReason reason);
    QCoro::Task<> markOffMainThread(QUuid tabID, PackedText text, quint64 turn);
    // The same with the hash of the latest version the history holds under `key`, once the records
    // queued before are done.
    QCoro::Task<> markFromHistory(QUuid tabID, QString key, quint64 turn);

    // The last digest of each query tab's text, with the tab and its edit count when it was taken.
    struct TextDigest {
        const EditorTabModel* tab = nullptr;
        quint64 edits = 0;
        QString digest;
    };
    QHash<QUuid, TextDigest> m_textDigests;
    // Tabs whose text is being hashed off the main thread.
    QSet<QUuid> m_digestsAsked;
    // Tabs whose first mark waits for the history's answer.
    QSet<QUuid> m_marksAsked;
    // Per tab, how many versions it kept: an answer asked before the latest one is stale.
    QHash<QUuid, quint64> m_markTurns;
    // Tabs whose latest version's mark waits for its text's hash.
    QSet<QUuid> m_marksHashing;
    // `asked` is the digest of the text when the tab counted `edits` changes.
    QCoro::Task<> markFromHistory(QUuid tabID, QString key, QString asked, quint64 edits, QDateTime now);

    std::vector<std::unique_ptr<EditorTabModel>> m_tabs;
    std::vector<EditorGroup> m_groups{EditorGroup{}};
    SplitOrientation m_splitOrientation = SplitOrientation::right;
    int m_focusedGroup = 0;
    std::shared_ptr<HistoryStore> m_history;
    PersistedToggle* m_actualPlan = nullptr;
    PersistedToggle* m_statistics = nullptr;
    std::shared_ptr<LocalHistoryStore> m_localHistory;
    std::shared_ptr<FavoritesStore> m_favorites;
    std::shared_ptr<SnippetStore> m_snippets;
    // Held apart so that the window's includers need not take the environment's declarations.
    std::unique_ptr<const AppEnvironment> m_env;
    std::shared_ptr<EditorSessionStore> m_sessionStore;
    mutable std::shared_ptr<UserDefaults> m_defaults;
    qint64 m_nextNumber = 1;
    bool m_sessionRestored = false;
    std::optional<QString> m_sessionNotice;
    QString m_sessionNoticeTitle = QStringLiteral("Editor session not restored");
    bool m_sessionSaveBlocked = false;
    // What the last save handed to the store, without the texts: those are told apart by their tab and
    // its count of text changes, so that telling an unchanged session never reads a text.
    struct SessionMark {
        std::vector<EditorTabState> records;
        std::vector<std::tuple<quintptr, quint64, qsizetype>> texts; // tab, its text changes, length
        EditorLayoutState layout;
        bool operator==(const SessionMark&) const = default;
    };
    // `live`: large texts go as the store's live texts, never shared with a worker.
    std::pair<EditorSessionStore::Snapshot, SessionMark> sessionToSave(bool live) const;
    std::optional<SessionMark> m_sessionMark;
    Confirm m_confirm;
    ConfirmDestructive m_confirmDestructive;
    SettleTransaction m_settleTransaction;
    std::deque<ClosedTab> m_closedTabs;
    CompareSelectionBox m_compareSelectionBox;
    std::optional<QString> m_folderRoot;
    std::map<QString, std::vector<FileEntry>> m_folderListings;
    std::map<QString, QString> m_folderErrors;
};

} // namespace orvek
