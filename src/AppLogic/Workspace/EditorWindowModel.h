#pragma once
// The editor window: its tabs in strip order, the one or two panes (groups) that show them, the
// numbering of new query tabs, the tabs' saved connections and run models, the saved session and
// layout, the recently closed tabs, plan tabs, and the hooks through which the window asks the
// user. Every change of the tab list brings the panes in line (`syncGroups`). Main thread only.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/Environment/AppError.h"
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
#include "AppLogic/Workspace/TabClosePrompts.h"
#include "AppLogic/Workspace/TabLoaders.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "Persistence/SavedConnection.h"
#include "SQLKit/Language/EditorLanguage.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QDateTime>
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
struct PlanDocument;
struct PlanFileError;
struct QueryHistoryEntry;
struct ServerFinding;
struct TableDetail;
struct ValidationSessionKey;

// The views that only open tabs or read the tab list take the window as a TabOpener or an
// EditorTabList (TabOpener.h, EditorTabList.h) rather than this whole header.
class EditorWindowModel : public TabOpener {
    Q_OBJECT
public:
    using Confirm = std::function<QCoro::Task<bool>(QString)>;
    using ConfirmDestructive = std::function<QCoro::Task<bool>(DestructiveConfirmation)>;
    using SettleTransaction = std::function<QCoro::Task<bool>(EditorTabModel&)>;

    static constexpr std::size_t closedTabsKept = 20;
    static constexpr int validationTimeoutSeconds = 10;

    // No environment, session, history or settings: for windows that only hold tabs.
    explicit EditorWindowModel(QObject* parent = nullptr);
    explicit EditorWindowModel(EditorWindowServices services, QObject* parent = nullptr);
    ~EditorWindowModel() override;

    // --- Tabs, in strip order.
    std::vector<EditorTabModel*> tabs() const override;
    EditorTabModel* tab(const QUuid& id) const override;
    // Puts the open tabs in this order (it must name each open tab once); notifies even when the
    // order is the same.
    void setTabOrder(const std::vector<QUuid>& order);

    // The focused pane's selection; setting one another pane shows focuses that pane.
    std::optional<QUuid> selectedTabID() const override;
    void setSelectedTabID(std::optional<QUuid> id) override;
    EditorTabModel* selectedTab() const override;

    // Adds a tab made elsewhere (after restoring the session) and selects it.
    EditorTabModel* adopt(std::unique_ptr<EditorTabModel> tab);
    // A new query tab titled "Query <n>", given the connection and selected.
    EditorTabModel* newTab(std::optional<QUuid> connectionID, std::optional<QString> database,
                           QString text) override;
    // The SQL of a captured event, a parameterised sp_executesql call made readable.
    EditorTabModel* openFromTrace(const QString& sql, std::optional<QUuid> connectionID,
                                  std::optional<QString> database);
    // On the saved connection of the entry's name (any letter case), else the current tab's.
    EditorTabModel* openFromHistory(const QueryHistoryEntry& entry);
    // "From link <n>"; on the saved connection of exactly that name only, never the current tab's. The
    // tab is held: a link never logs in or sends its text anywhere by itself.
    EditorTabModel* openFromLink(const QString& sql, std::optional<QString> connectionName,
                                 std::optional<QString> database) override;
    // The user acted on a held tab (ran it, checked it, chose its connection or database, refreshed
    // its schema): from now on it reaches its server like any other tab.
    void release(EditorTabModel& tab);

    // --- Panes.
    const std::vector<EditorGroup>& groups() const { return m_groups; }
    SplitOrientation splitOrientation() const { return m_splitOrientation; }
    int focusedGroup() const { return m_focusedGroup; }
    bool isSplit() const { return m_groups.size() > 1; }
    int groupCount() const { return int(m_groups.size()); }
    std::vector<EditorTabModel*> tabsInGroup(int group) const;
    std::optional<QUuid> selectedTabIDInGroup(int group) const;
    EditorTabModel* selectedTabInGroup(int group) const;
    std::vector<int> groupsShowing(const EditorTabModel& tab) const;
    bool isInBothGroups(const EditorTabModel& tab) const { return groupsShowing(tab).size() > 1; }
    bool canSplit(const EditorTabModel& tab) const;
    bool canMoveToOtherGroup(const EditorTabModel& tab, int from) const;

    void select(const QUuid& id, int group);
    void focus(int group);
    void split(const EditorTabModel& tab, SplitOrientation orientation);
    void moveToOtherGroup(const EditorTabModel& tab, int from);
    void move(const QUuid& id, int from, int to);
    // True when the tab stays open in the other pane; false: the caller closes it.
    bool detach(const EditorTabModel& tab, int group);
    void unsplit();
    // Brings the panes in line with the tab list after a change; given the list before it.
    void syncGroups(const std::vector<QUuid>& oldTabs);

    EditorLayoutState layoutState() const;
    void applyLayout(const EditorLayoutState& layout);

    // --- Connections.
    std::optional<SavedConnection> connection(const EditorTabModel& tab) const override;
    // An unreadable store is no connection.
    std::vector<SavedConnection> connections() const override;
    // Whoever writes the connection store says so here, so that the views listing the saved
    // connections (the toolbar's pickers) follow.
    void noteSavedConnectionsChanged() { Q_EMIT savedConnectionsChanged(); }
    // Reads the saved connections and gives, once, the text telling what the store had to set aside
    // (a damaged file, or entries it could not read) and where it went; none when all could be read.
    std::optional<QString> takeConnectionsNotice() const;
    // The same for the settings file, favourites and snippets: each store is read here first, so
    // that what it set aside at launch is told then, once.
    std::optional<QString> takeSettingsNotice() const;
    std::optional<QString> takeFavoritesNotice() const;
    std::optional<QString> takeSnippetsNotice() const;
    // Attaches the saved connection and a new run model (or detaches, when the connection is none or
    // gone), once an open transaction of the tab's run model is settled through
    // what setSettleTransaction installed; false when it stays.
    QCoro::Task<bool> setConnection(std::optional<QUuid> connectionID, std::optional<QString> database,
                                    EditorTabModel& tab);
    // Reads the password when it connects: a failing password store fails the connect with its own
    // error; only a password that isn't stored is empty.
    TabConnector connector(const SavedConnection& saved) const;
    std::optional<TabConnector> validationOpener(const EditorTabModel& tab) const;
    std::optional<ValidationSessionKey> validationKey(const EditorTabModel& tab) const;
    // The tab's database (none: the connection's default); the next run switches the session.
    void setDatabase(std::optional<QString> database, EditorTabModel& tab);
    // Gives the tab the catalog snapshot of its connection and database (the tab's, the saved
    // connection's, else master): from the window's cache unless `refresh`, else loaded on a catalog
    // connection of its own. Drives the tab's schema status and connection state meanwhile; a load
    // whose tab changed connection or database before it finished is dropped.
    QCoro::Task<> loadSchema(EditorTabModel& tab, bool refresh);
    // "<UUID upper-case>|<database lower-cased>".
    static QString schemaCacheKey(const QUuid& connectionID, const QString& database);
    // Runs `body` on a short-lived catalog connection of the tab (closed, and awaited, after it) with
    // the database: the given one, the tab's, the saved connection's, else master.
    QCoro::Task<std::expected<void, AppError>>
    withCatalog(EditorTabModel& tab, std::optional<QString> database,
                std::function<QCoro::Task<std::expected<void, AppError>>(SQLConnection&, QString)> body);
    // A new query tab with the text on the tab's connection (and its database unless one is given).
    EditorTabModel* openScript(const QString& text, std::optional<QString> title, const EditorTabModel& from,
                               std::optional<QString> database) override;
    EditorTabModel* openScript(const QString& text, std::optional<QString> title,
                               std::optional<QUuid> connectionID, std::optional<QString> database) override;
    // A new data browser tab for the table on the tab's connection (and its database unless one is
    // given). Every call opens a tab of its own, with a browser of its own.
    EditorTabModel* openBrowser(const TableDetail& detail, std::vector<BrowseFilter> filters,
                                const EditorTabModel& from, std::optional<QString> database) override;
    // Without the saved connection (gone or none) the tab opens without a browser.
    EditorTabModel* openBrowser(const TableDetail& detail, std::vector<BrowseFilter> filters,
                                std::optional<QUuid> connectionID, std::optional<QString> database) override;

    // --- Local history of query tabs.
    // Keeps the text as a version of the tab in the background and makes it the tab's baseline;
    // blank texts and tabs other than query tabs are not kept.
    void recordLocalHistory(EditorTabModel& tab, const QString& text, LocalHistoryReason reason);
    void recordLocalHistory(EditorTabModel& tab, LocalHistoryReason reason);
    // "file:" and the real path for a file tab, else "tab:" and the identifier.
    static QString historyKey(const EditorTabModel& tab);
    // The file key (for a file tab) first, then always the tab key.
    static QStringList historyKeys(const EditorTabModel& tab);
    // The versions of all the tab's keys, newest first. Answered once the history queue has run the
    // records queued before the call: the window never waits for it.
    QCoro::Task<std::vector<LocalHistoryVersion>> localVersions(const EditorTabModel& tab) const;
    // One tick of the window's two-second timer: an Auto version after 300 seconds of edits that no
    // version holds. A changed text is hashed off the main thread, and the tab marked when the hash
    // answers; a tab without a mark yet gets one when the history answers with its last version. The
    // tick waits for neither.
    void snapshotEdits(const QDateTime& now);
    // How much text (UTF-16 units) one tick hashes to give tabs their first mark; a tab over it
    // still gets its mark when it is the tick's first. Thirty restored scripts hashed in one tick
    // held the window for a third of a second.
    static constexpr qsizetype firstMarkUnitsPerTick = 256 * 1024;
    // Whether a tick's marks still wait for a text's hash or for the history's answer.
    bool marksPending() const { return !m_marksAsked.isEmpty() || !m_digestsAsked.isEmpty(); }
    // Once the version's text is read: keeps the current text as an Auto version, then puts the
    // version's text in the tab. True when the tab changed (not when the text can't be read, equals
    // the tab's, or the tab is gone by then).
    QCoro::Task<bool> revert(EditorTabModel& tab, LocalHistoryVersion version);
    // Once the version's text is read: the text in a new query tab titled after the source tab and
    // the reason. None when the text can't be read.
    QCoro::Task<EditorTabModel*> openVersionAsNewTab(const EditorTabModel& tab, LocalHistoryVersion version);

    // --- Session and layout.
    // The first call brings the saved tabs back in front of those already open; later calls do
    // nothing.
    void restoreSession();
    // Writes every query tab, then the layout, on this thread and whole, after any background save
    // still going: the save of the way out. After a damaged session file could not be set aside
    // nothing is written, and that is no error.
    std::expected<void, QString> saveSession();
    // The periodic save: when the tabs or the layout changed since the last save, hands them to the
    // store to be written off the main thread; a failed write is tried again at the next call.
    void saveSessionInBackground();
    bool sessionRestored() const { return m_sessionRestored; }
    bool sessionSaveBlocked() const { return m_sessionSaveBlocked; }
    const std::optional<QString>& sessionNotice() const { return m_sessionNotice; }
    void setSessionNotice(std::optional<QString> notice);

    // --- Stores and shared settings.
    HistoryStore* history() const { return m_history.get(); }
    PersistedToggle* actualPlan() const { return m_actualPlan; }
    PersistedToggle* statistics() const { return m_statistics; }
    LocalHistoryStore* localHistory() const { return m_localHistory.get(); }
    FavoritesStore* favorites() const { return m_favorites.get(); }
    SnippetStore* snippets() const { return m_snippets.get(); }
    EditorSessionStore* sessionStore() const { return m_sessionStore.get(); }
    const AppEnvironment& env() const { return *m_env; }

    // --- Result editing.
    // Whether result `index` of the tab's run can be edited, with the grid edit model when it can.
    // Decided once per result; reasons begin "Read-only: ".
    QCoro::Task<ResultEditorState> resultEditor(EditorTabModel& tab, std::int64_t index);
    // Tabs whose grids hold pending edits, in strip order.
    std::vector<EditorTabModel*> tabsWithPendingEdits() const;
    // The catalog detail of a table of the tab's server, read with the catalog reader on a catalog
    // connection closed after the read; "Pick a connection first." without one.
    QCoro::Task<CatalogResult<TableDetail>> tableDetail(EditorTabModel& tab, QString database, QString schema,
                                                        QString name);

    // --- Hooks the window installs.
    // Answers false until installed.
    const Confirm& confirm() const { return m_confirm; }
    void setConfirm(Confirm confirm);
    const ConfirmDestructive& confirmDestructive() const { return m_confirmDestructive; }
    void setConfirmDestructive(ConfirmDestructive confirm);
    // Asked before a tab with a possibly open transaction is given another connection; until
    // installed, such a tab keeps its session.
    void setSettleTransaction(SettleTransaction settle);
    QHash<QUuid, ToolTabContent> toolContents;
    QHash<QUuid, HistoryMark> historyMarks;

    // --- Closing.
    // The recently closed query tabs, oldest first, newest last.
    const std::deque<ClosedTab>& closedTabs() const { return m_closedTabs; }
    // Brings back the newest closed tab: a file tab through openFile (the file as it is now), or,
    // when that fails or it had no file, an untitled tab with the remembered text. None when empty.
    QCoro::Task<EditorTabModel*> reopenClosedTab();
    // Pins or unpins the tab and places it right after the pinned tabs.
    void setPinned(bool pinned, EditorTabModel& tab);
    // The unpinned tabs a bulk close of that scope takes around the tab, in strip order.
    std::vector<EditorTabModel*> tabsToClose(TabCloseScope scope, const QUuid& around) const;
    // An unpinned untitled copy of the tab right after it, selected.
    EditorTabModel* duplicate(const EditorTabModel& tab);
    // A file tab renames its file (keeping its extension when the name brings none); any other tab
    // takes the name as title. False for a blank name.
    QCoro::Task<std::expected<bool, FileTabError>> renameTab(EditorTabModel& tab, QString name);
    // Closes the tab at once, without asking: remembers a query tab for reopening, cancels its run,
    // closes its data browser and removes it. The tab object is deleted once control returns to the
    // event loop.
    void close(const QUuid& id);
    // Tabs whose session may hold an open transaction, in tab order.
    std::vector<EditorTabModel*> tabsWithOpenTransactions() const;
    // Settles the tab's transaction, pending edits and unsaved text, then closes it.
    QCoro::Task<bool> closeTab(EditorTabModel& tab, TabClosePrompts prompts);
    // The same for each tab in order; stops at the first that stays open.
    QCoro::Task<bool> closeTabs(std::vector<EditorTabModel*> tabs, TabClosePrompts prompts);

    // --- File tabs.
    // The tab showing this file (matched by movableKey), in strip order; none without one.
    EditorTabModel* tabForFile(const QString& path) const;
    // Selects the tab of the file, or reads it off the main thread into a new tab (an SQL file on
    // the selected tab's connection and database, else the first saved connection). Two overlapping
    // opens of one file give one tab.
    QCoro::Task<std::expected<TabRef, FileTabError>> openFile(QString path) override;
    // A new untitled tab with this text, selected.
    EditorTabModel* openText(const QString& text, EditorLanguage language, const QString& title) override;
    // Writes the tab's text to its file unless another program changed the file's content since the
    // tab read or wrote it. Saves of a tab run one after another in the order asked.
    QCoro::Task<FileTabResult> save(EditorTabModel& tab);
    // Writes the tab to this path without any check and makes it the tab of that file.
    QCoro::Task<FileTabResult> saveAs(EditorTabModel& tab, QString path);
    // File tabs with unsaved changes, in strip order.
    std::vector<EditorTabModel*> dirtyTabs() const;

    // --- Changes on disk and moves.
    // Takes a changed file's content into a clean tab, or flags a dirty one (diskChanged); a
    // missing or unreadable file changes nothing.
    QCoro::Task<> checkDisk(EditorTabModel& tab);
    // checkDisk for every file tab, one after another, in strip order.
    QCoro::Task<> checkAllFiles();
    // Replaces the tab's text with the file's; a read error leaves the tab as it was.
    QCoro::Task<FileTabResult> reloadFromDisk(EditorTabModel& tab);
    // Puts the saved text back into a dirty tab.
    void discardEdits(EditorTabModel& tab);
    // Keeps the editor text and takes the file as the saved state; never fails.
    QCoro::Task<> keepMine(EditorTabModel& tab);
    // File tabs whose file is this item or lies below it, in strip order.
    std::vector<EditorTabModel*> fileTabs(const QString& under) const;
    // Points file and plan tabs under the old path at the new one (after a move or a new name).
    void retargetTabs(const QString& from, const QString& to);
    // Flags the file tabs under the path (their files went to the Trash).
    void markFilesGone(const QString& under);
    // Gives the tab's file a new name in its folder; never replaces an existing item.
    QCoro::Task<FileTabResult> renameFile(EditorTabModel& tab, QString name);

    // --- Script folder.
    const std::optional<QString>& folderRoot() const { return m_folderRoot; }
    // Listings and failure texts by folder key (movableKey).
    const std::map<QString, std::vector<FileEntry>>& folderListings() const { return m_folderListings; }
    const std::map<QString, QString>& folderErrors() const { return m_folderErrors; }
    // Makes the folder the root (remembered for the next launch) and lists it.
    QCoro::Task<> openFolder(QString folder);
    // The remembered folder becomes the root while there is none and it still exists.
    void restoreFolder();
    // Lists the folder off the main thread unless its listing is cached and `refresh` is false.
    QCoro::Task<> loadFolder(QString folder, bool refresh);
    std::optional<std::vector<FileEntry>> folderEntries(const QString& folder) const;
    std::optional<QString> folderError(const QString& folder) const;
    // Opens the folder's .sql files (not those of subfolders) in listing order; stops at the first
    // failure, keeping the tabs opened before it.
    QCoro::Task<std::expected<std::vector<EditorTabModel*>, FileTabError>> openAllSQL(QString folder);
    // Creates an empty "Untitled.sql" (or "Untitled <n>.sql", the first free n) and opens it.
    QCoro::Task<std::expected<TabRef, FileTabError>> newFile(QString folder);
    // Files that came back from the Trash: their tabs lose the flag and are checked again.
    QCoro::Task<> filesRestored(QString under);

    // --- Text compare.
    // The window's query tabs but this one, in strip order.
    std::vector<EditorTabModel*> compareCandidates(const EditorTabModel& tab) const;
    // Both sides follow their tabs; in the language of `a`.
    EditorTabModel* openCompare(const EditorTabModel& a, const EditorTabModel& b);
    // The left side follows the tab; the right side is the fixed text.
    EditorTabModel* openCompare(const EditorTabModel& tab, const QString& text, const QString& title);
    // A new compare tab, selected.
    EditorTabModel* openCompare(CompareSide left, CompareSide right, EditorLanguage language);
    CompareSelectionBox& compareSelectionBox() { return m_compareSelectionBox; }
    // The picked side while it is valid: any file; a tab only while a query tab has that identifier.
    std::optional<CompareSource> compareSelection() const;
    std::optional<QString> compareSelectionTitle() const;
    void selectForCompare(const CompareSource& source);
    // A file and the tab that has it open count as one document.
    bool canCompareWithSelected(const CompareSource& source) const;
    // The picked side (left) against this one (right); none when there is nothing worth comparing.
    // The pick is cleared once both sides are built; a failure keeps it.
    QCoro::Task<std::expected<TabRef, FileTabError>> compareWithSelected(CompareSource source);

    // --- Plans.
    // Selects the tab already showing this plan file (also through links or "..") or opens one.
    std::expected<EditorTabModel*, PlanFileError> openPlan(const QString& path);
    // The same, with the reading and parsing on the pool (a plan of tens of thousands of operators
    // takes seconds); the tab opens on the main thread when they are done. A plan file already open
    // selects its tab without reading. Answers the tab's id.
    QCoro::Task<std::expected<QUuid, PlanFileError>> openPlanOffMainThread(QString path);
    // A new plan tab for an already parsed plan.
    EditorTabModel* openPlan(PlanDocument document, const QString& title, std::optional<QString> path);

    // --- Tool tabs and AI chats.
    // Shows the content in the tool tab holding the same reuseKey (refreshing its title and symbol),
    // else in a new tool tab; selects it. Entries of closed tabs are dropped first.
    EditorTabModel* openTool(ToolTabContent content);
    // The content shown in that tab, whatever its kind; none without an entry.
    const ToolTabContent* tool(const EditorTabModel& tab) const;
    // A new query tab with the script, on that server and database, titled `title`; no tool tab.
    EditorTabModel* openToolScript(const QString& script, const QString& title, std::optional<QUuid> serverID,
                                   std::optional<QString> database) override;
    // A new schema compare tab of the two endpoints, its read started. Models of closed compare
    // tabs are dropped first.
    EditorTabModel* openSchemaCompare(const DatabaseEndpoint& source, const DatabaseEndpoint& target,
                                      SchemaCompareRead reader);
    // The model of a schema compare tab; none for any other tab.
    std::shared_ptr<SchemaCompareModel> schemaCompare(const EditorTabModel& tab) const;
    // The model's update script in a new query tab on the target, titled "Update " and its label.
    EditorTabModel* openUpdateScript(const SchemaCompareModel& model);
    QHash<QUuid, std::shared_ptr<SchemaCompareModel>> schemaCompareTabs;
    // Shows the report in the report tab of the same title (case-sensitive), replacing the model
    // it showed, else in a new report tab; selects it. Models of closed tabs are dropped first.
    EditorTabModel* openServerReport(std::shared_ptr<ServerReportModel> model);
    // The model of a report tab; none for any other tab.
    std::shared_ptr<ServerReportModel> serverReport(const EditorTabModel& tab) const;
    // The finding's fix script in a new query tab on that server and the fix's database, titled
    // "Fix: " and the finding's title; nothing runs. None when the finding has no script.
    EditorTabModel* openFix(const ServerFinding& finding, std::optional<QUuid> serverID);
    // Report tab models by tab id; kept by the window rather than process-wide.
    QHash<QUuid, std::shared_ptr<ServerReportModel>> serverReports;
    // A chat for the action: the prompts with the tab's table definitions (the write action with
    // the query scope takes the whole database of 60 objects or fewer), the tab's saved connection
    // name and database, and the rules text; replies stream from the client. Shows nothing.
    std::shared_ptr<AIChatModel> makeAIChat(AIAction action, const QString& sql,
                                            const std::optional<QString>& extra, const EditorTabModel* from,
                                            const OpenAICompatibleClient& client, const AISchemaScope& scope,
                                            const std::optional<QString>& rules);
    // An answer of the assistant put into the query tab: into its editor among `editors`, else
    // appended to its text on a line of its own; the tab is selected. False, changing nothing, when
    // no query tab has that identifier.
    bool insert(const QString& text, const QUuid& tabID, TabEditors& editors);
    // The same chat shown in a tool tab, its reply started unless it is blank.
    std::shared_ptr<AIChatModel> openAIChat(AIAction action, const QString& sql,
                                            const std::optional<QString>& extra, const EditorTabModel* from,
                                            const OpenAICompatibleClient& client, const AISchemaScope& scope,
                                            const std::optional<QString>& rules);

Q_SIGNALS:
    // tabsChanged and selectedTabIDChanged are EditorTabList's.
    void groupsChanged();
    void splitOrientationChanged();
    void focusedGroupChanged();
    void sessionNoticeChanged();
    void closedTabsChanged();
    void folderRootChanged();
    void folderListingsChanged();
    void folderErrorsChanged();
    void confirmChanged();
    void confirmDestructiveChanged();
    // A local-history version of a tab's text was recorded.
    void localHistoryRecorded(const QUuid& tabID, const QString& text, LocalHistoryReason reason);
    // A schema load of the tab is wanted (after its database followed the session).
    void schemaLoadRequested(const QUuid& tabID, bool refresh);
    // The saved connections were added to, edited or deleted.
    void savedConnectionsChanged();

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
    // Keeps `text`, whose digest is `hash`, as a version and as the tab's mark.
    void keepVersion(EditorTabModel& tab, const QString& text, const QString& hash,
                     LocalHistoryReason reason);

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
    std::function<QDateTime()> m_now;
    qint64 m_nextNumber = 1;
    bool m_sessionRestored = false;
    std::optional<QString> m_sessionNotice;
    bool m_sessionSaveBlocked = false;
    // What the last save handed to the store, without the texts: those are told apart by their tab and
    // its count of text changes, so that telling an unchanged session never reads a text.
    struct SessionMark {
        std::vector<EditorTabState> records;
        std::vector<std::tuple<quintptr, quint64, qsizetype>> texts; // tab, its text changes, length
        EditorLayoutState layout;
        bool operator==(const SessionMark&) const = default;
    };
    std::pair<EditorSessionStore::Snapshot, SessionMark> sessionToSave() const;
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
