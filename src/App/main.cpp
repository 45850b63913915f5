// The process entry: the support folder's lock before anything touches the folder, FreeTDS's and
// the JavaScript engine's environment before any thread exists, one running instance per user, then
// the studio's windows.
#include "App/DesktopEntry.h"
#include "App/InstanceStart.h"
#include "App/SingleInstance.h"
#include "App/Studio.h"
#include "App/SupportFolderLock.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "Persistence/AppIdentity.h"
#include "Persistence/AppPaths.h"
#include "SQLClient/FreeTDSEnvironment.h"
#include "SQLClient/LibraryLocale.h"
#include "SQLKit/Analysis/JavaScriptRuleRunner.h"
#include "StudioUI/Studio/AppDelegate.h"
#include "StudioUI/Studio/StudioScenes.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QSessionManager>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

using namespace Qt::Literals::StringLiterals;
using namespace orvek;

namespace {

const char usage[] =
    "Usage: orvek [FILE | orvek://LINK]...\n"
    "\n"
    "Orvek Riva Dovero, a client and development environment for Microsoft SQL Server.\n"
    "Opens each FILE (SQL scripts, text files, trace documents *.orvektrace) and each orvek:// LINK\n"
    "in its window; while the program already runs, a new start hands them to it and ends.\n"
    "\n"
    "Options:\n"
    "  -h, --help                 print this help and exit\n"
    "  --version                  print the version and exit\n"
    "  --desktop-entry [COMMAND]  print the desktop entry that starts COMMAND (default: this\n"
    "                             program's path) and exit\n"
    "  --mime-info                print the shared MIME-info package of trace documents and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME and others) are taken as well.\n";

QString executablePath() {
    // /proc names the binary even when started through a symbolic link or a relative path.
    const QString target = QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
    return target.isEmpty() ? QString() : target;
}

// ORVEK_STARTUP_PROBE set: one line on stderr once the window shows and the event loop has gone
// idle, for the start-up benchmark, and one for each tab opened after that, for the tests that
// drive the built program.
void probeStartup(const QElapsedTimer& sinceStart, Studio& studio) {
    if (!qEnvironmentVariableIsSet("ORVEK_STARTUP_PROBE")) return;
    auto known = std::make_shared<std::vector<EditorTabModel*>>(studio.model().tabs());
    QObject::connect(&studio.model(), &EditorWindowModel::tabsChanged, &studio, [known, &studio] {
        for (EditorTabModel* tab : studio.model().tabs()) {
            if (std::find(known->begin(), known->end(), tab) != known->end()) continue;
            std::fprintf(stderr, "orvek-tab-opened %s\n", qPrintable(tab->text().section(u'\n', 0, 0)));
            std::fflush(stderr);
        }
        *known = studio.model().tabs();
    });
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [connection, elapsed = sinceStart] {
            std::fprintf(stderr, "orvek-startup-idle %lld\n", static_cast<long long>(elapsed.elapsed()));
            std::fflush(stderr);
            QObject::disconnect(*connection);
        });
}

} // namespace

int main(int argc, char** argv) {
    // Read only by the start-up probe, a measurement for the benchmark taken before any window (or
    // its time source) exists.
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The options that print and end, wherever they stand: answered before the application object,
    // so they need no display, and before the single-instance hand-over, so they never reach a
    // running window.
    const auto given = [argc, argv](std::initializer_list<const char*> names) {
        return std::any_of(argv + 1, argv + argc, [names](const char* argument) {
            return std::any_of(names.begin(), names.end(),
                               [argument](const char* name) { return std::strcmp(argument, name) == 0; });
        });
    };
    if (given({"--help", "-h"})) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (given({"--version"})) {
        std::fputs("orvek " ORVEK_VERSION "\n", stdout);
        return 0;
    }
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--desktop-entry") == 0) {
        // The installed entry names the command on the path; a build tree's names its binary.
        const QString command = argc == 3 ? QString::fromLocal8Bit(argv[2]) : executablePath();
        std::fputs(DesktopEntry::text(command).toUtf8().constData(), stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--mime-info") == 0) {
        std::fputs(DesktopEntry::mimeInfo().toUtf8().constData(), stdout);
        return 0;
    }
    // Held for the process's life: only the instance holding it reads or writes the support folder
    // (its session, settings and logins). A folder whose lock file cannot be opened is one this user
    // cannot write either, so nothing is lost by running without it.
    const auto lock = SupportFolderLock::take(AppPaths::supportDirectory());
    if (!lock)
        std::fprintf(stderr, "Running without the support folder's lock: %s\n", qPrintable(lock.error()));
    const auto folder =
        lock && !lock->held() ? SingleInstance::Folder::heldByAnother : SingleInstance::Folder::ours;

    FreeTDSEnvironment::setUp();
    JavaScriptRuleRunner::setUpEngine();

    QApplication app(argc, argv);
    LibraryLocale::pin(); // the application object took the user's locale; the libraries need "C"
    QApplication::setApplicationName(u"Orvek Riva Dovero"_s);
    QApplication::setApplicationVersion(QString::fromLatin1(ORVEK_VERSION));
    QApplication::setDesktopFileName(QString::fromLatin1(AppIdentity::bundleIdentifier));
    // The icon theme's, as installed with the program; the bundled drawing where none is (a build
    // tree, a theme without it).
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(AppIdentity::bundleIdentifier),
                                                 QIcon(u":/icons/org.orvek.RivaDovero.svg"_s)));
    // No window, no application: but only through the quit questions.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::defaultSocketPath());
    InstanceMessage message;
    message.arguments = InstanceMessages::normalisedArguments(app.arguments().mid(1), QDir::currentPath());
    message.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    switch (InstanceStart::claim(instance, message, folder)) {
    case InstanceStart::Outcome::refused:
        return 1;
    case InstanceStart::Outcome::handedOver:
        return 0;
    case InstanceStart::Outcome::primary:
        break;
    }

    Studio studio;

    AppDelegate& delegate = studio.delegate();
    QObject::connect(&instance, &SingleInstance::messageReceived, &studio,
                     [&studio, &delegate](const InstanceMessage& received) {
                         if (!received.activationToken.isEmpty())
                             qputenv("XDG_ACTIVATION_TOKEN", received.activationToken.toUtf8());
                         if (received.arguments.isEmpty()) studio.scenes().showEditorWindow();
                         delegate.open(received.arguments);
                     });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &studio,
                     [&delegate](QSessionManager& manager) { delegate.commitData(manager); });

    delegate.finishLaunching();
    delegate.open(message.arguments);
    probeStartup(sinceStart, studio);
    return app.exec();
}
