#include "StudioUI/Shell/AppDelegate.h"

#include "AppLogic/PlanFiles/PlanFiles.h"
#include "AppLogic/Settings/AliasSettings.h"
#include "AppLogic/Urls/AppURL.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Style/TextContrast.h"
#include "StudioUI/Results/PlanTxActions.h"
#include "StudioUI/Shell/Modal.h"
#include "StudioUI/Shell/StudioScenes.h"
#include "StudioUI/Window/EditorHub.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

AppDelegate::AppDelegate(StudioScenes& scenes, QuitFlow& quit, QObject* parent)
    : QObject(parent)
    , m_scenes(scenes)
    , m_quit(quit)
    , terminate([] { QCoreApplication::quit(); }) {
    // Work after an answer asks again; the traces' stop ends the process.
    connect(
        &m_quit, &QuitFlow::quitRequested, this, [this] { requestQuit(); }, Qt::QueuedConnection);
    connect(&m_quit, &QuitFlow::quitConfirmed, this, [this] {
        if (terminate) terminate();
    });
}

void AppDelegate::finishLaunching() {
    // Before any window shows: the quiet text every view draws (row counts, status lines, help,
    // placeholders) and selected text read well in the theme the platform chose, dark ones included.
    QApplication::setPalette(TextContrast::readablePalette(QApplication::palette()));
    (void)AliasSettings::shared(); // completion's alias configuration, before any editor asks
    m_scenes.showEditorWindow();
    // The activity monitor windows open when the application last ended come back.
    m_scenes.restoreMonitorWindows();
}

void AppDelegate::open(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        const QUrl url(argument);
        if (url.scheme().compare(u"orvek"_s, Qt::CaseInsensitive) == 0) {
            openLink(url);
            continue;
        }
        openFile(url.isLocalFile() ? url.toLocalFile() : argument);
    }
}

void AppDelegate::openLink(const QUrl& url) {
    // AppURL reads the scheme as written; a link is a link in any letter case.
    QUrl normal = url;
    normal.setScheme(u"orvek"_s);
    const auto link = AppURL::parse(normal);
    if (!link) return;
    if (const auto* query = std::get_if<AppURL::NewQuery>(&link->value))
        m_scenes.hub().model().openFromLink(query->sql, query->connectionName, query->database);
    // On a later turn, so a link handed over during start-up finds the window made.
    QPointer<StudioScenes> scenes(&m_scenes);
    QTimer::singleShot(0, this, [scenes] {
        if (scenes) scenes->showEditorWindow();
    });
}

void AppDelegate::openFile(const QString& path) {
    EditorHub& hub = m_scenes.hub();
    m_scenes.showEditorWindow();
    if (PlanFiles::isPlanFile(path)) {
        PlanTxActions::open(hub, {path});
        return;
    }
    [](QPointer<EditorHub> hub, QString path) -> QCoro::Task<> {
        if (!hub) co_return;
        auto opened = co_await hub->model().openFile(path);
        if (opened || !hub) co_return;
        ModalAlert alert;
        alert.text = QObject::tr("Couldn't open the file");
        alert.informativeText = opened.error().text;
        Modal::run(alert, hub->window());
    }(&hub, path);
}

TerminateReply AppDelegate::requestQuit() {
    const TerminateReply reply = m_quit.shouldTerminate();
    if (reply == TerminateReply::now && terminate) terminate();
    return reply;
}

void AppDelegate::commitData(QSessionManager& manager) {
    if (!manager.allowsInteraction()) return;
    const TerminateReply reply = requestQuit();
    manager.release();
    if (reply == TerminateReply::cancel) manager.cancel();
}

} // namespace orvek
