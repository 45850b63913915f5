// The process entry: FreeTDS's environment before any thread exists, one running instance per
// user, then the studio's windows.
#include "App/DesktopEntry.h"
#include "App/SingleInstance.h"
#include "Persistence/AppIdentity.h"
#include "SQLClient/FreeTDSEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

using namespace Qt::Literals::StringLiterals;
using namespace orvek;

namespace {

QString executablePath() {
    // /proc names the binary even when started through a symbolic link or a relative path.
    const QString target = QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
    return target.isEmpty() ? QString() : target;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--desktop-entry") == 0) {
        std::fputs(DesktopEntry::text(executablePath()).toUtf8().constData(), stdout);
        return 0;
    }
    FreeTDSEnvironment::setUp();

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Orvek Riva Dovero"_s);
    QApplication::setApplicationVersion(QString::fromLatin1(ORVEK_VERSION));
    QApplication::setDesktopFileName(QString::fromLatin1(AppIdentity::bundleIdentifier));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::defaultSocketPath());
    InstanceMessage message;
    message.arguments = InstanceMessages::normalisedArguments(app.arguments().mid(1), QDir::currentPath());
    message.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    const auto role = instance.claim(message);
    if (!role) {
        std::fprintf(stderr, "%s\n", qPrintable(role.error()));
        return 1;
    }
    if (*role == SingleInstance::Role::handedOver) return 0;

    QMainWindow window;
    window.setWindowTitle(u"Orvek Riva Dovero"_s);
    window.resize(1280, 820);
    window.show();
    QObject::connect(&instance, &SingleInstance::messageReceived, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    return app.exec();
}
