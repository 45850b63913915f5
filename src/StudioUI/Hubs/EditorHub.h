#pragma once
// What the editor window's views and commands share: the window model, the settings and keymap
// they read, the window their sheets attach to, and the per-tab caches (editor controllers,
// mirrors, live validators, dialect re-detections, code analysis). One per editor window; the
// caches die with it. The hub makes each cache with only what that cache uses; the accessors are for
// the window's views and actions. Main thread only.

#include "Persistence/UserDefaults.h"
#include "StudioUI/Hubs/EditorMenuGroups.h"
#include "StudioUI/Hubs/FilesActions.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace orvek {

class AIHub;
class CodeAnalysisHub;
class CodeAnalysisService;
class CompareEditorsCache;
class DialectSniffing;
class DesktopServices;
class EditorControllers;
class EditorHub;
class EditorDialect;
class EditorMirrors;
class EditorPanes;
class EditorSidebarHost;
class EditorTabList;
class EditorValidation;
class EditorWindowModel;
class ERDiagramHost;
class FilesHub;
class FileTabs;
class FormatProfileStore;
class IndexAdviceHub;
class KeymapStore;
class ObjectNavigation;
class PaneLayout;
class ProblemReports;
class SnippetSheetState;
class StudioWindows;
class TabConnections;
class TabOpener;
class TabRenameState;
class ToolTabs;
class WindowStores;

// What the composition gives the hub beside its seams; any may be none.
struct EditorHubServices {
    // The index advice of the tabs' plans, which also takes the connections plan tabs are checked
    // on; none: plans show no index advice.
    QPointer<IndexAdviceHub> indexAdvice;
    // The assistant's actions and shared state; none: no AI items, and answers are only appended.
    QPointer<AIHub> assistant;
    // The window's ER diagram tabs; none: those tabs show the placeholder.
    QPointer<ERDiagramHost> erDiagrams;
    // The formatting profiles the toolbar offers; none: the application's store.
    FormatProfileStore* formatProfiles = nullptr;
    // Where the New Snippet sheets count what they save, which the settings window's Snippets tab
    // follows; it outlives the hub. None: the hub keeps a count of its own that nothing follows.
    SnippetSheetState* snippetSaves = nullptr;
    // Where long texts' dialects are sniffed, given the hub's check pool; it outlives the hub.
    // None: on that pool, as the studio's does.
    DialectSniffing* dialectSniffing = nullptr;
    // The window's actions the Files pane runs, made for the hub they act in; none: its Open,
    // Choose Folder and Compare items do nothing.
    std::function<FilesActions(EditorHub& hub)> filesActions;
    // The window's groups of the right-click menu of the tabs' editors, made for the hub they act
    // in; none: those menus hold the editor's own items only.
    std::function<EditorMenuGroups(EditorHub& hub)> menuGroups;
};

class EditorHub : public QObject {
    Q_OBJECT
public:
    // The seams outlive the hub; the services are followed, so one that goes reads as none.
    // `defaults` none: the standard user defaults; `keys`, the keymap the menus and editors follow,
    // is required.
    EditorHub(EditorWindowModel& model, DesktopServices& desktop, StudioWindows& windows,
              CodeAnalysisService& analyses, ObjectNavigation& navigation, EditorSidebarHost& sidebar,
              std::shared_ptr<UserDefaults> defaults = nullptr, KeymapStore* keys = nullptr,
              EditorHubServices services = {}, QObject* parent = nullptr);
    ~EditorHub() override;

    EditorWindowModel& model() const { return *m_model; }
    // The same window as its narrow faces, for the views that use only a part of it (read the
    // tabs, open tabs, the panes, the file tabs, the stores, the tabs' servers, the other tab
    // kinds): they take those headers, not the whole model's.
    EditorTabList& tabList() const { return *m_tabList; }
    TabOpener& tabOpener() const { return *m_tabOpener; }
    EditorPanes& editorPanes() const { return *m_editorPanes; }
    FileTabs& fileTabs() const { return *m_fileTabs; }
    WindowStores& stores() const { return *m_stores; }
    TabConnections& tabConnections() const { return *m_tabConnections; }
    ToolTabs& toolTabs() const { return *m_toolTabs; }
    UserDefaults& defaults() const { return *m_defaults; }
    const std::shared_ptr<UserDefaults>& sharedDefaults() const { return m_defaults; }
    KeymapStore& keys() const { return *m_keys; }
    // The desktop's doors: URLs, programs, the file manager, the beep.
    DesktopServices& desktop() const { return *m_desktop; }
    // The application's other windows: the editor window itself, settings, tools, monitors, traces
    // (trace documents and the traces of tabs among them).
    StudioWindows& windows() const { return *m_windows; }
    // The object navigation every query editor the window makes gets, its split mirrors included.
    ObjectNavigation& navigation() const { return *m_navigation; }
    // The window's sidebar: made into the editor window, brought up on its Files pane when a folder
    // opens.
    EditorSidebarHost& sidebar() const { return *m_sidebar; }

    // The window sheets and alerts attach to; none: the parameters sheet is not shown.
    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window) { m_window = window; }

    EditorControllers& controllers() const { return *m_controllers; }
    EditorMirrors& mirrors() const { return *m_mirrors; }
    EditorValidation& validation() const { return *m_validation; }
    EditorDialect& dialect() const { return *m_dialect; }
    CodeAnalysisHub& analysis() const { return *m_analysis; }
    // The threads the editors' background checks and dialect sniffing run on: the window's own, so
    // that they never hold up a paint's fills, which Qt spreads over its global pool.
    QThreadPool& checkPool() const { return *m_checkPool; }
    // The reports the window's Problems tabs show.
    ProblemReports& problemReports() const { return *m_problemReports; }
    // The tab whose title is being renamed in place.
    TabRenameState& renaming() const { return *m_renaming; }
    // The compare editors of the window's compare tabs.
    CompareEditorsCache& compareEditors() const { return *m_compareEditors; }
    // The window's Files pane state: its one file tree, shared by the pane, its menus and commands.
    FilesHub& files() const { return *m_files; }

    // The pane layout of the window the views are in; none: results always docked. The window
    // that lays the views out sets it once made.
    const QPointer<PaneLayout>& panes() const { return m_panes; }
    void setPanes(QPointer<PaneLayout> panes) { m_panes = std::move(panes); }
    const QPointer<IndexAdviceHub>& indexAdvice() const { return m_indexAdvice; }
    const QPointer<AIHub>& assistant() const { return m_assistant; }
    const QPointer<ERDiagramHost>& erDiagrams() const { return m_erDiagrams; }
    FormatProfileStore* formatProfiles() const { return m_formatProfiles; }
    // The count the window's New Snippet sheets bump after each save.
    SnippetSheetState& snippetSaves() const { return *m_snippetSaves; }

private:
    EditorWindowModel* m_model = nullptr;
    EditorTabList* m_tabList = nullptr;
    TabOpener* m_tabOpener = nullptr;
    EditorPanes* m_editorPanes = nullptr;
    FileTabs* m_fileTabs = nullptr;
    WindowStores* m_stores = nullptr;
    TabConnections* m_tabConnections = nullptr;
    ToolTabs* m_toolTabs = nullptr;
    DesktopServices* m_desktop = nullptr;
    StudioWindows* m_windows = nullptr;
    ObjectNavigation* m_navigation = nullptr;
    EditorSidebarHost* m_sidebar = nullptr;
    std::shared_ptr<UserDefaults> m_defaults;
    KeymapStore* m_keys = nullptr;
    QPointer<IndexAdviceHub> m_indexAdvice;
    QPointer<AIHub> m_assistant;
    QPointer<ERDiagramHost> m_erDiagrams;
    FormatProfileStore* m_formatProfiles = nullptr;
    std::unique_ptr<SnippetSheetState> m_ownSnippetSaves; // when the services give none
    SnippetSheetState* m_snippetSaves = nullptr;
    QPointer<PaneLayout> m_panes;
    QPointer<QWidget> m_window;
    std::unique_ptr<QThreadPool> m_checkPool;
    std::unique_ptr<EditorControllers> m_controllers;
    std::unique_ptr<EditorMirrors> m_mirrors;
    std::unique_ptr<EditorValidation> m_validation;
    std::unique_ptr<EditorDialect> m_dialect;
    std::unique_ptr<ProblemReports> m_problemReports;
    std::unique_ptr<CodeAnalysisHub> m_analysis;
    std::unique_ptr<TabRenameState> m_renaming;
    std::unique_ptr<CompareEditorsCache> m_compareEditors;
    std::unique_ptr<FilesHub> m_files;
};

} // namespace orvek
