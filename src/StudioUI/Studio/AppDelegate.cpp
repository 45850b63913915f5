#include "StudioUI/Studio/AppDelegate.h"

#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/TextContrast.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Studio/StudioScenes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

AppDelegate::AppDelegate(StudioScenes& scenes, QuitFlow& quit, std::function<void()> terminate,
                         QObject* parent)
    : QObject(parent)
    , m_scenes(scenes)
    , m_quit(quit)
    , m_terminate(terminate ? std::move(terminate) : [] { QCoreApplication::quit(); }) {
    // Work after an answer asks again; the traces' stop ends the process.
    connect(
        &m_quit, &QuitFlow::quitRequested, this, [this] { requestQuit(); }, Qt::QueuedConnection);
    connect(&m_quit, &QuitFlow::quitConfirmed, this, [this] { this->terminate(); });
}

void AppDelegate::terminate() {
    m_terminate();
}

void AppDelegate::finishLaunching() {
    // Before any window shows: the quiet text every view draws (row counts, status lines, help,
    // placeholders) and selected text read well in the theme the platform chose, dark ones included.
    QApplication::setPalette(TextContrast::readablePalette(QApplication::palette()));
    m_scenes.showEditorWindow();
    // The activity monitor windows open when the application last ended come back.
    m_scenes.restoreMonitorWindows();
}

void AppDelegate::open(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        const QUrl url(argument);
        if (url.scheme().compare(u"orvek"_s, Qt::CaseInsensitive) == 0) {
            m_scenes.opener().handle(url);
            continue;
        }
        // Trace documents (by extension, any letter case) open in their own windows; every other
        // file goes to the editor window.
        m_scenes.opener().openFile(url.isLocalFile() ? url.toLocalFile() : argument);
    }
}

TerminateReply AppDelegate::requestQuit() {
    const TerminateReply reply = m_quit.shouldTerminate();
    if (reply == TerminateReply::now) terminate();
    return reply;
}

void AppDelegate::commitData(QSessionManager& manager) {
    if (!manager.allowsInteraction()) return;
    const TerminateReply reply = requestQuit();
    manager.release();
    if (reply == TerminateReply::cancel) manager.cancel();
}

} // namespace orvek
