#include "StudioUI/Hubs/EditorHub.h"

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/ProblemsTab/ProblemReports.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Hubs/CompareEditorsCache.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorDialect.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Hubs/FilesHub.h"
#include "StudioUI/Hubs/TabRenameState.h"
#include "StudioUI/Shell/SnippetSheetState.h"

#include <QDir>
#include <QThread>

#include <utility>

namespace orvek {

EditorHub::EditorHub(EditorWindowModel& model, DesktopServices& desktop, StudioWindows& windows,
                     CodeAnalysisService& analyses, ObjectNavigation& navigation, EditorSidebarHost& sidebar,
                     std::shared_ptr<UserDefaults> defaults, KeymapStore* keys, EditorHubServices services,
                     QObject* parent)
    : QObject(parent)
    , m_model(&model)
    , m_tabList(&model)
    , m_tabOpener(&model)
    , m_editorPanes(&model)
    , m_fileTabs(&model)
    , m_stores(&model)
    , m_tabConnections(&model)
    , m_toolTabs(&model)
    , m_desktop(&desktop)
    , m_windows(&windows)
    , m_navigation(&navigation)
    , m_sidebar(&sidebar)
    , m_defaults(defaults ? std::move(defaults)
                          : std::make_shared<UserDefaults>(UserDefaults::standardPath(), model.env().time))
    , m_keys(keys)
    , m_indexAdvice(std::move(services.indexAdvice))
    , m_assistant(std::move(services.assistant))
    , m_erDiagrams(std::move(services.erDiagrams))
    , m_formatProfiles(services.formatProfiles)
    , m_ownSnippetSaves(services.snippetSaves ? nullptr : std::make_unique<SnippetSheetState>())
    , m_snippetSaves(services.snippetSaves ? services.snippetSaves : m_ownSnippetSaves.get())
    , m_checkPool(std::make_unique<QThreadPool>())
    , m_validation(std::make_unique<EditorValidation>(model, model.env().timeSource()))
    , m_problemReports(std::make_unique<ProblemReports>(model))
    , m_analysis(std::make_unique<CodeAnalysisHub>(CodeAnalysisHub::Services{
          .desktop = desktop,
          .defaults = *m_defaults,
          .fileTabs = model,
          .problemReports = *m_problemReports,
          .window = [this] { return window(); },
          .editor = [this](const QUuid& id) -> const SQLEditorController* {
              return m_controllers ? m_controllers->existing(id) : nullptr;
          },
          .time = model.env().time,
      }))
    , m_renaming(std::make_unique<TabRenameState>())
    , m_compareEditors(std::make_unique<CompareEditorsCache>(model, *m_defaults)) {
    // Half the cores: the rest stay free for the main thread and the fills of its paints, which a
    // window full of long scripts being checked at once would otherwise crowd out.
    m_checkPool->setMaxThreadCount(qMax(1, QThread::idealThreadCount() / 2));
    // Each part is handed what it uses, made after what it holds. The editors' cache comes last,
    // being wired to all the others; the parts that ask it back (the mirrors, the dialect, the
    // analysis) reach it through calls that run only once the window is made.
    // The window's menu groups, for the right-click menus of the tabs' editors.
    const EditorMenuGroups menuGroups = services.menuGroups ? services.menuGroups(*this) : EditorMenuGroups{};
    m_mirrors = std::make_unique<EditorMirrors>(EditorMirrors::Services{
        .ownEditor = [this](EditorTabModel& tab) { return m_controllers->controller(tab); },
        .panes = model,
        .validation = *m_validation,
        .navigation = navigation,
        .menuGroups = menuGroups,
    });
    m_dialect = std::make_unique<EditorDialect>(
        EditorDialect::Services{
            .time = model.env().timeSource(),
            .tabs = model,
            .checkPool = *m_checkPool,
            .mirrors = *m_mirrors,
            .ownEditor = [this](const QUuid& id) { return m_controllers ? m_controllers->own(id) : nullptr; },
            .validation = *m_validation,
            .analysis = *m_analysis,
        },
        services.dialectSniffing);
    m_controllers = std::make_unique<EditorControllers>(EditorControllers::Services{
        .checkPool = *m_checkPool,
        .keys = m_keys,
        .stores = model,
        .defaults = *m_defaults,
        .time = model.env().timeSource(),
        .navigation = navigation,
        .mirrors = *m_mirrors,
        .validation = *m_validation,
        .dialect = *m_dialect,
        .analysis = *m_analysis,
        .compareEditors = *m_compareEditors,
        .menuGroups = menuGroups,
    });
    m_files = std::make_unique<FilesHub>(
        FilesHub::Services{
            .fileTabs = model,
            .toolTabs = model,
            .desktop = desktop,
            .defaults = m_defaults,
            .time = model.env().timeSource(),
            .window = [this] { return window(); },
            .actions = services.filesActions ? services.filesActions(*this) : FilesActions{},
        },
        nullptr, &analyses);
    // No editor outlives its tab, whichever way the tab left (closing, a bulk close, a restore).
    connect(&model, &EditorWindowModel::tabsChanged, this, [this] {
        if (m_controllers) m_controllers->pruneClosed();
    });
}

EditorHub::~EditorHub() {
    // Checks not yet started are dropped; those running finish before the editors go, so none
    // outlives the window.
    m_checkPool->clear();
    m_checkPool->waitForDone();
    m_files.reset();
    // Each part goes before the parts its hooks reach, so an edit made while the window is taken
    // down (a view that changes its editor's text as it goes) finds every part it reaches still
    // there. The editors first: their hooks reach all the others, and once the cache is gone they
    // reach nothing, though a view may keep its editor a while. Then the dialect, which makes the
    // mirrors follow a verdict; the mirrors, which feed live validation; live validation last.
    m_controllers.reset();
    m_dialect.reset();
    m_mirrors.reset();
    m_validation.reset();
}

} // namespace orvek
