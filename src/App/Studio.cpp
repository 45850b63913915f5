#include "App/Studio.h"

#include "AIClient/NetworkTransport.h"
#include "App/Updater.h"
#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/DockerSupport/DockerCLI.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Settings/AliasSettings.h"
#include "AppLogic/Settings/AppDefaults.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Trace/HighlightRules.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "AppLogic/Workspace/EditorSessionStore.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "AppLogic/Workspace/FavoritesStore.h"
#include "AppLogic/Workspace/HistoryStore.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/AppPaths.h"
#include "SQLKit/DataEdit/BrowseQuery.h"
#include "StudioUI/ActivityMonitor/ActivityMonitorHost.h"
#include "StudioUI/ActivityMonitor/MonitorActions.h"
#include "StudioUI/DataTools/DependencyActions.h"
#include "StudioUI/DataTools/ERDiagramHost.h"
#include "StudioUI/DataTools/ObjectActions.h"
#include "StudioUI/DataTools/ObjectNavigationPresenter.h"
#include "StudioUI/DatabaseMaintenance/DatabaseTools.h"
#include "StudioUI/Files/FilesCommands.h"
#include "StudioUI/Hubs/AIHub.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorSidebarPane.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Hubs/FilesHub.h"
#include "StudioUI/Hubs/IndexAdviceHub.h"
#include "StudioUI/Hubs/StudioNavigator.h"
#include "StudioUI/Registry/ToolRegistry.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Studio/AppDelegate.h"
#include "StudioUI/Studio/QuitFlow.h"
#include "StudioUI/Studio/StudioScenes.h"
#include "StudioUI/Tabs/EditorFileActions.h"
#include "StudioUI/Tools/MultiQueryLaunch.h"
#include "StudioUI/Tools/SQLSearchHub.h"
#include "StudioUI/Tools/StudioTools.h"
#include "StudioUI/Tools/StudioToolsPresenter.h"
#include "StudioUI/Trace/ProfilerLauncher.h"
#include "StudioUI/Trace/TraceDocumentHost.h"
#include "StudioUI/Trace/TraceWindowHost.h"
#include "StudioUI/Window/ConnectionPickers.h"
#include "StudioUI/Window/EditorTextInput.h"
#include "StudioUI/Window/EditorWindow.h"
#include "StudioUI/Window/StudioCommands.h"
#include "StudioUI/Window/ToolsCommands.h"
#include "StudioUI/Window/TraceFileCommands.h"
#include "ToolsUI/DataCompare/DataComparePicker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

std::shared_ptr<UserDefaults> standardDefaults() {
    // The editor shares the process's one settings holder; it is never deleted through this.
    return std::shared_ptr<UserDefaults>(&AppDefaults::shared(), [](UserDefaults*) {});
}

} // namespace

Studio::Studio(StudioOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_support(m_options.supportDirectory.isEmpty() ? AppPaths::supportDirectory()
                                                     : m_options.supportDirectory)
    , m_env(m_options.env.value_or(AppEnvironment::live()))
    , m_keys(m_options.keys ? m_options.keys : &KeymapStore::shared())
    , m_storedConnections(m_env.connectionStore)
    // Read as the settings read it, so a stored number or text means the same in the toolbar.
    , m_actualPlan(AppSettings::includeActualPlanKey(), &AppDefaults::shared(), false,
                   PersistedToggle::Reading::lenient)
    , m_statistics(u"editorStatisticsIOTime"_s, &AppDefaults::shared(), false)
    , m_docker(DockerCLI::located()) {
    makeEditorModel();
    makeExplorer();
    makeHub();
    makeTools();
    makeObjectNavigation();
    makeScenes();
    makeQuitRoad();
}

void Studio::makeEditorModel() {
    EditorWindowServices services{.env = m_env};
    services.sessionStore = std::make_shared<EditorSessionStore>(m_support);
    services.history = std::make_shared<HistoryStore>(m_support);
    services.actualPlan = &m_actualPlan;
    services.statistics = &m_statistics;
    services.defaults = standardDefaults();
    services.favorites = std::make_shared<FavoritesStore>(m_support, m_env.timeSource());
    services.snippets = std::make_shared<SnippetStore>(m_support, m_env.timeSource());
    m_model = std::make_unique<EditorWindowModel>(std::move(services));
    m_model->restoreSession();
}

void Studio::makeHub() {
    // The index advice of plan tabs and the window's ER tabs live with the hub, past the windows
    // that show them.
    auto* advice = new IndexAdviceHub(*m_model, *m_explorer, IndexNamingSettings::shared());
    ERDiagramServices er;
    er.editor = m_model.get();
    er.explorer = m_explorer;
    er.actions = m_actions.get();
    m_diagrams = new ERDiagramHost(std::move(er));
    // The assistant reads its key from the same password store as the connection form.
    // Its actions reach the window's tabs, the studio's settings window, and the window and editors
    // of the hub once made.
    m_assistant = std::make_unique<AIHub>(
        std::make_shared<AIAssistantSettings>(standardDefaults(), m_env.passwords,
                                              std::make_shared<NetworkTransport>()),
        AIHub::Services{
            .tabs = *m_model,
            .windows = *this,
            .window = [this]() -> QWidget* { return m_hub ? m_hub->window() : nullptr; },
            .editor = [this](const QUuid& id) -> SQLEditorController* {
                return m_hub ? m_hub->controllers().existing(id) : nullptr;
            },
        });
    EditorHubServices services;
    services.indexAdvice = advice;
    services.assistant = m_assistant.get();
    services.erDiagrams = m_diagrams;
    services.formatProfiles = &FormatProfileStore::shared();
    services.snippetSaves = &m_snippetSaves;
    services.dialectSniffing = &m_dialectSniffing;
    services.filesActions = &FilesCommands::windowActions;
    services.menuGroups = &EditorContextMenus::windowGroups;
    // The studio is the hub's windows, analyses, object navigation and sidebar.
    m_hub = std::make_unique<EditorHub>(*m_model, m_desktop, *this, *this, *this, *this, standardDefaults(),
                                        m_keys, std::move(services));
    advice->setParent(m_hub.get());
    m_diagrams->setParent(m_hub.get());
    if (m_options.validationDebounce) m_hub->validation().debounce = *m_options.validationDebounce;
    // Code analysis settings and trusted project folders live beside the window's other files.
    m_hub->analysis().useDirectory(m_support);
}

void Studio::makeExplorer() {
    // The process's one explorer: the studio is made once, and every window works with its servers.
    m_ownExplorer = std::make_unique<ObjectExplorerModel>(
        m_env, std::make_shared<ConnectedServersStore>(m_support), &AppDefaults::shared());
    m_explorer = m_ownExplorer.get();
    m_explorer->setServerCheckInterval(m_options.serverCheck);
    m_connections = std::make_unique<ConnectionsViewModel>(m_env, TraceRegistry::shared());
    // The editor reads the saved connections from the store; the list's changes reach its pickers.
    QObject::connect(m_connections.get(), &ConnectionsViewModel::connectionsChanged, m_model.get(),
                     &EditorWindowModel::noteSavedConnectionsChanged);
    m_sidebarPane = std::make_unique<EditorSidebarPane>(&AppDefaults::shared());
    m_navigator = std::make_unique<StudioNavigator>();
    m_actions = std::make_unique<ObjectActions>();
}

void Studio::makeTools() {
    m_tools = std::make_unique<StudioTools>(*this);
    m_launch = std::make_unique<MultiQueryLaunch>();
}

void Studio::makeObjectNavigation() {
    // The object navigation: the editor's Go to Definition, Quick Documentation, Find Usages and
    // Dependencies, the explorer's card and dependency entries, and Select Opened Object. The
    // dependency panel shows over the editor window through the navigator.
    m_objects = ObjectActions::Context{objectNavigationContext(), m_hub.get()};
    m_actions->install(ObjectActions::live(*m_objects));
    // The tools: the schema compare picker over the editor window, one SQL search per server.
    m_toolsPresenter = std::make_unique<StudioToolsPresenter>(*m_tools, *m_explorer, *m_model);
    m_searchHub = std::make_unique<SQLSearchHub>(*m_explorer);
}

void Studio::makeScenes() {
    SettingsServices settings;
    settings.defaults = &AppDefaults::shared();
    // Made here, before any editor shows: it publishes the alias configuration completion reads.
    settings.aliases = &AliasSettings::shared();
    settings.indexNaming = &IndexNamingSettings::shared();
    settings.keymaps = m_keys;
    // The schema switch regroups the explorer's tree at once, not at the next start.
    settings.explorer = m_explorer;
    settings.formatProfiles = &FormatProfileStore::shared();
    settings.supportDirectory = m_support;
    settings.time = m_env.timeSource();
    settings.snippetSaves = &m_snippetSaves;
    settings.assistant = &m_assistant->settings();
    settings.codeAnalysis = std::make_shared<const CodeAnalysisSettingsStore>(m_support, m_env.time);
    // The linters are looked for where the editor window's analyses look for them.
    settings.desktop = &m_desktop;
    // A change saved in the Code Analysis tab reaches every open editor at once.
    QPointer<EditorHub> hub(m_hub.get());
    settings.analysisChanged = [hub] {
        if (hub) hub->analysis().reloadAll();
    };
    // The opener the scenes make reads trace documents to the bound given, else this computer's,
    // and parks them where the trace windows take them from.
    m_scenes = std::make_unique<StudioScenes>(
        *m_hub, *this, settings, SettingsNavigation::shared(), OpenDocuments::shared(),
        m_options.traceDocumentBounds.value_or(TraceDocumentBounds::forThisComputer()));
}

void Studio::makeQuitRoad() {
    // Quitting asks about each trace window's unsaved events, as closing the window does.
    m_quit = std::make_unique<QuitFlow>(*m_hub, TraceRegistry::shared(), *m_scenes);
    m_delegate = std::make_unique<AppDelegate>(*m_scenes, *m_quit, [this] {
        m_ending = true;
        m_scenes->prepareToEnd();
        (void)m_model->saveSession(); // a failure here has nowhere left to be shown
        Q_EMIT ended();
        // Ends QCoreApplication::exec, as main runs it; without that loop running it does nothing.
        QCoreApplication::quit();
    });
}

Studio::~Studio() {
    m_delegate.reset();
    m_quit.reset();
    m_scenes.reset(); // the windows before the hub and the models they show
    m_toolsPresenter.reset();
    m_searchHub.reset();
    m_hub.reset();
    m_assistant.reset();
    m_model.reset();
    m_ownExplorer.reset();
}

DependencyActions::Context Studio::dependencyContext() {
    DependencyActions::Context c;
    c.explorer = m_explorer;
    c.editor = m_model.get();
    c.pane = m_sidebarPane.get();
    c.navigator = m_navigator.get();
    c.defaults = &AppDefaults::shared();
    DesktopServices* desktop = &m_desktop;
    c.beep = [desktop] { desktop->beep(); };
    return c;
}

DependencyActions::Context Studio::objectNavigationContext() {
    DependencyActions::Context c = dependencyContext();
    QPointer<EditorHub> hub(m_hub.get());
    c.definitionOpened = [hub](EditorTabModel& tab) {
        if (hub) ObjectActions::makeReadOnly(*hub, tab);
    };
    return c;
}

EditorSidebarContext Studio::sidebarContext() {
    return {.explorer = {.requests = *this,
                         .editor = m_model.get(),
                         .explorer = m_explorer,
                         .connections = m_connections.get(),
                         .navigator = m_navigator.get(),
                         .actions = m_actions.get(),
                         .tools = m_tools.get(),
                         .windows = this,
                         .analysis = this,
                         .defaults = &AppDefaults::shared(),
                         .docker = m_docker},
            .panes = m_hub->panes(),
            .pane = m_sidebarPane.get(),
            .files = &m_hub->files()};
}

void Studio::insertIntoCurrent(const QString& text) {
    EditorTextInput::insertIntoCurrent(*m_hub, text);
}

void Studio::runScript(EditorTabModel& tab, const QString& text) {
    EditorTextInput::runScript(*m_hub, tab, text);
}

void Studio::connectionEdited(const QUuid& connectionID) {
    // An edited connection's tabs check their text again against what it now reaches.
    m_hub->validation().connectionEdited(connectionID);
}

void Studio::connectionMade(const QUuid& connectionID) {
    ConnectionPickers::offerNewConnection(*m_hub, connectionID);
}

void Studio::openBrowser(const TableDetail& table, const QUuid& serverID,
                         const std::optional<QString>& database) {
    m_model->openBrowser(table, {}, serverID, database);
}

void Studio::installOn(SQLEditorController& editor, EditorTabModel& tab) {
    if (m_objects) ObjectActions::installOn(editor, tab, *m_objects);
}

QWidget* Studio::makeSidebar(QWidget* parent) {
    return new EditorSidebar(sidebarContext(), parent);
}

void Studio::showFiles() {
    // An opened folder shows in the sidebar's Files pane, the sidebar brought up over the editor.
    m_sidebarPane->setValue(u"files"_s);
    if (!m_hub->panes()) return;
    m_hub->panes()->showSidebar();
    if (!m_hub->panes()->explorerPinned()) m_hub->panes()->openExplorerOverlay();
}

StudioCommandHooks Studio::commandHooks() {
    return {.actions = *this, .updates = Updater::isActiveHere(), .keys = &m_hub->keys()};
}

void Studio::showSettingsWindow() {
    openSettings(std::nullopt);
}

void Studio::requestQuit() {
    m_delegate->requestQuit();
}

void Studio::showAbout() {
    ModalAlert alert;
    alert.style = ModalAlert::Style::informational;
    alert.text = u"Orvek Riva Dovero "_s + QCoreApplication::applicationVersion();
    alert.informativeText = QObject::tr("A desktop client for Microsoft SQL Server.");
    Modal::run(alert, m_scenes->editorWindow());
}

void Studio::checkForUpdates() {
    [](QPointer<Studio> self) -> QCoro::Task<> {
        QNetworkAccessManager network;
        const QString current = QCoreApplication::applicationVersion();
        const auto outcome = co_await Updater::check(network, Updater::feed(), current);
        if (!self) co_return;
        ModalAlert alert;
        alert.style = ModalAlert::Style::informational;
        alert.text = Updater::outcomeText(outcome, current);
        Modal::run(alert, self->m_scenes->editorWindow());
    }(this);
}

void Studio::chooseProfilerTrace(QWidget* window) {
    // The Tools menu's road too: over the window the user chose it in.
    ToolRegistry::chooseServerToTrace(*this, m_connections.get(), window ? window : promptWindow());
}

QWidget* Studio::makeEditorWindow() {
    return editorWindow();
}

QWidget* Studio::makeSingleWindow(SingleWindow kind) {
    // The editor window is this studio's own; every other window is made by its registry entry.
    if (kind == SingleWindow::editor()) return editorWindow();
    return kind.make(windowServices());
}

SingleWindowServices Studio::windowServices() {
    return {.env = m_env,
            .editor = *m_model,
            .hub = *m_hub,
            .explorer = *m_explorer,
            .windows = *this,
            .doors = *this,
            .menus = *this,
            .connections = *this,
            .storedConnections = m_storedConnections,
            .opener = m_scenes->opener(),
            .launch = *m_launch,
            .search = *m_searchHub,
            .defaults = AppDefaults::shared(),
            .dependencies = dependencyContext()};
}

void Studio::prepareSettingsWindow(QWidget* window) {
    // Ctrl+Q quits from the settings window too, as from every window with a menu bar.
    window->addAction(StudioCommands::quitAction(commandHooks(), window));
}

QWidget* Studio::makeTraceWindow(const TraceWindowRequest& request) {
    return new TraceWindowHost(request, *m_connections, traceContext());
}

QWidget* Studio::makeTraceDocumentWindow(const TraceDocumentRequest& request) {
    return new TraceDocumentHost(request, traceContext());
}

void Studio::openTraceFile(const QString& path) {
    m_scenes->opener().openFile(path);
}

void Studio::traceTab(EditorTabModel&) {
    QPointer<Studio> self(this);
    ProfilerLauncher::traceThisTab(
        *m_model,
        [self](const TraceWindowRequest& request) {
            if (self) self->openTraceWindow(request);
        },
        m_scenes->editorWindow());
}

QWidget* Studio::promptWindow() {
    return m_scenes && m_scenes->editorWindow() ? m_scenes->editorWindow() : QApplication::activeWindow();
}

QWidget* Studio::editorWindow() {
    EditorWindowOptions options;
    options.explorer = m_explorer;
    options.connections = m_connections.get();
    options.launch = m_launch.get();
    options.tick = m_options.tick;
    auto* window = new EditorWindow(*m_hub, std::move(options));
    StudioCommands::addToMenus(window->menuBar(), commandHooks());
    ToolsCommands::addToMenus(window->menuBar(), toolsHooks());
    m_toolsPresenter->attach(window);
    guardClose(window);
    new ObjectNavigationPresenter(window, *m_navigator, objectNavigationContext(), [window] {
        window->panes().showSidebar();
        if (!window->panes().explorerPinned()) window->panes().openExplorerOverlay();
    });
    return window;
}

void Studio::openWindow(SingleWindow window) {
    m_scenes->showWindow(window);
}

void Studio::openDiagram(const QUuid& serverID, const QString& database, const ERScope& scope) {
    if (m_diagrams) m_diagrams->open(serverID, database, scope);
}

void Studio::openDataGenerator(const DataTableRef& table) {
    DatabaseTools::openDataGenerator({m_model.get(), m_explorer}, table);
}

void Studio::pickDataCompareTarget(const DataTableRef& source) {
    const DatabaseToolsContext databaseTools{m_model.get(), m_explorer};
    QWidget* window = m_scenes->editorWindow();
    std::vector<DataComparePicker::Server> servers;
    for (const ExplorerServerNode& node : m_explorer->connectedServers())
        servers.push_back({node.connection.id, node.connection.name});
    auto* picker = new DataComparePicker(
        source, std::move(servers),
        [databaseTools, source](const DataTableRef& target) {
            DatabaseTools::openDataCompare(databaseTools, source, target);
        },
        window);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    picker->open();
}

void Studio::openSettings(std::optional<SettingsPane> pane) {
    m_scenes->showSettings(pane);
}

void Studio::analyzeScript() {
    m_hub->analysis().analyzeScript();
}

void Studio::analyzeFolder(const QString& folder) {
    m_hub->analysis().analyzeFolder(folder);
}

void Studio::analyzeServer(const QUuid& connectionID) {
    MonitorActions::analyzeServer(connectionID, *m_model, *m_connections,
                                  IndexNamingSettings::shared().config());
}

void Studio::openTraceWindow(const TraceWindowRequest& request) {
    m_scenes->showTraceWindow(request);
}

TraceWindowContext Studio::traceContext() {
    return {.env = m_env,
            .editor = *this,
            .windows = *this,
            .menus = *this,
            .desktop = m_desktop,
            .highlightRules = HighlightRulesNotifier::shared(),
            .documents = OpenDocuments::shared()};
}

void Studio::openQuery(std::optional<QUuid> connectionID, const QString& database, const QString& text) {
    m_model->newTab(connectionID, database.isEmpty() ? std::nullopt : std::optional<QString>(database), text);
    m_scenes->showEditorWindow();
}

void Studio::openText(const QString& text, EditorLanguage language, const QString& title) {
    // The editor window is behind the window that asked: it comes forward to show the tab.
    m_model->openText(text, language, title);
    m_scenes->showEditorWindow();
}

void Studio::chooseFiles() {
    EditorFileActions::chooseAndOpen(*m_hub);
}

void Studio::chooseFolder() {
    EditorFileActions::chooseFolder(*m_hub);
    EditorFileActions::showEditor(*m_hub);
}

std::vector<SavedConnection> Studio::savedConnections() {
    return m_connections->connections();
}

void Studio::installWindowMenus(QMenuBar* bar) {
    (new TraceFileCommands(*this, *this, &m_hub->keys(), bar))->install(bar);
    StudioCommands::addToMenus(bar, commandHooks());
}

void Studio::giveToolWindowMenus(QWidget* window) {
    // A tool window has no bar of its own: it gets one with the File group acting on it (Ctrl+W
    // closes it; nothing to save) and the application's menus.
    if (!window || !window->layout()) return;
    auto* bar = new QMenuBar(window);
    window->layout()->setMenuBar(bar);
    (new TraceFileCommands(*this, *this, &m_hub->keys(), bar))->install(bar);
    StudioCommands::fillMenus(bar, commandHooks());
}

void Studio::openActivityMonitor(const QUuid& connectionID) {
    m_scenes->showMonitorWindow(ActivityMonitorRequest{connectionID});
}

void Studio::chooseActivityMonitor(QWidget* window) {
    // The Tools menu's road too: over the window the user chose it in.
    ToolRegistry::chooseServerToMonitor(*this, m_explorer, m_model.get(), m_env, window);
}

QWidget* Studio::makeMonitorWindow(const ActivityMonitorRequest& request) {
    // The window of one saved connection: its own model and connection over this studio's
    // environment, its plans, statements and analyses into the one editor window.
    const QUuid connectionID = request.connectionID;
    ActivityMonitorHostContext context{.env = m_env};
    const MonitorActions::MonitorServices services{.explorer = m_explorer, .env = context.env};
    context.saved = [services](const QUuid& id) { return MonitorActions::saved(services, id); };
    QPointer<Studio> self(this);
    context.actions.hub = m_hub.get();
    context.actions.naming = &IndexNamingSettings::shared();
    context.actions.showEditor = [self] {
        if (self) self->m_scenes->showEditorWindow();
    };
    context.installMenus = [self](QMenuBar* bar) {
        if (self) self->installWindowMenus(bar);
    };
    return new ActivityMonitorHost(ActivityMonitorRequest{connectionID}, std::move(context));
}

ToolsCommandHooks Studio::toolsHooks() {
    return {.windows = *this,
            .analysis = *this,
            .keys = &m_hub->keys(),
            .connections = m_connections.get(),
            .editor = m_model.get(),
            .explorer = m_explorer,
            .tools = m_tools.get(),
            .launch = m_launch.get(),
            .env = m_env};
}

void Studio::guardClose(QWidget* window) {
    window->installEventFilter(this);
}

bool Studio::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || m_ending) return QObject::eventFilter(watched, event);
    // The window stays until the quit questions say yes; the yes then ends the process.
    event->ignore();
    m_delegate->requestQuit();
    return true;
}

} // namespace orvek
