#include "App/Studio.h"

#include "App/Updater.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Settings/AliasSettings.h"
#include "AppLogic/Settings/AppDefaults.h"
#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "AppLogic/Workspace/EditorSessionStore.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/FavoritesStore.h"
#include "AppLogic/Workspace/HistoryStore.h"
#include "Persistence/AppPaths.h"
#include "StudioUI/Editor/EditorHub.h"
#include "StudioUI/Shell/AppDelegate.h"
#include "StudioUI/Shell/Modal.h"
#include "StudioUI/Shell/QuitFlow.h"
#include "StudioUI/Shell/StudioCommands.h"
#include "StudioUI/Shell/StudioScenes.h"

#include <QCloseEvent>
#include <QCoreApplication>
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

Studio::Studio(QObject* parent)
    : QObject(parent)
    , m_actualPlan(u"editorIncludeActualPlan"_s, &AppDefaults::shared(), false)
    , m_statistics(u"editorStatisticsIOTime"_s, &AppDefaults::shared(), false) {
    const QString support = AppPaths::supportDirectory();
    EditorWindowServices services;
    services.env = AppEnvironment::live();
    services.sessionStore = std::make_shared<EditorSessionStore>(support);
    services.history = std::make_shared<HistoryStore>(support);
    services.actualPlan = &m_actualPlan;
    services.statistics = &m_statistics;
    services.defaults = standardDefaults();
    services.favorites = std::make_shared<FavoritesStore>(support);
    services.snippets = std::make_shared<SnippetStore>(support);
    m_model = std::make_unique<EditorWindowModel>(std::move(services));
    m_model->restoreSession();
    m_hub = std::make_unique<EditorHub>(*m_model, standardDefaults(), &KeymapStore::shared());

    SettingsServices settings;
    settings.defaults = &AppDefaults::shared();
    settings.aliases = &AliasSettings::shared();
    settings.indexNaming = &IndexNamingSettings::shared();
    settings.keymaps = &KeymapStore::shared();
    settings.formatProfiles = &FormatProfileStore::shared();
    settings.supportDirectory = support;
    m_scenes = std::make_unique<StudioScenes>(*m_hub, settings, SettingsNavigation::shared());
    m_quit = std::make_unique<QuitFlow>(*m_hub, TraceRegistry::shared());
    m_delegate = std::make_unique<AppDelegate>(*m_scenes, *m_quit);
    m_delegate->terminate = [this] {
        m_ending = true;
        (void)m_model->saveSession(); // a failure here has nowhere left to be shown
        QCoreApplication::quit();
    };
}

Studio::~Studio() {
    m_delegate.reset();
    m_quit.reset();
    m_scenes.reset(); // the windows before the hub and the model they show
    m_hub.reset();
    m_model.reset();
}

StudioCommandHooks Studio::commandHooks() {
    StudioCommandHooks hooks;
    QPointer<Studio> self(this);
    hooks.settings = [self] {
        if (self) self->m_scenes->showSettings();
    };
    hooks.quit = [self] {
        if (self) self->m_delegate->requestQuit();
    };
    hooks.about = [self] {
        ModalAlert alert;
        alert.style = ModalAlert::Style::informational;
        alert.text = u"Orvek Riva Dovero "_s + QCoreApplication::applicationVersion();
        alert.informativeText = QObject::tr("A desktop client for Microsoft SQL Server.");
        Modal::run(alert, self ? self->m_scenes->editorWindow() : nullptr);
    };
    if (Updater::isActiveHere()) {
        hooks.checkForUpdates = [self] {
            [](QPointer<Studio> self) -> QCoro::Task<> {
                QNetworkAccessManager network;
                const QString current = QCoreApplication::applicationVersion();
                const auto outcome = co_await Updater::check(network, Updater::feed(), current);
                if (!self) co_return;
                ModalAlert alert;
                alert.style = ModalAlert::Style::informational;
                alert.text = Updater::outcomeText(outcome, current);
                Modal::run(alert, self->m_scenes->editorWindow());
            }(self);
        };
    }
    return hooks;
}

QWidget* Studio::bareEditorWindow() {
    auto* window = new QMainWindow;
    window->setWindowTitle(StudioScenes::editorTitle());
    StudioCommands::fillMenus(window->menuBar(), commandHooks());
    return window;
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
