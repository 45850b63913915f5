/*
 * Carries out the desktop services with Qt's own calls and the application's modal and folder
 * helpers, keeping no state of its own.
 */
#include "StudioUI/Shell/LiveDesktop.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Shell/ShowInFolder.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>

namespace orvek {

bool LiveDesktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool LiveDesktop::startProgram(const QString& program, const QStringList& arguments, const QString& folder) {
    // Detached, so the program can outlive the studio; true says only that it started.
    return QProcess::startDetached(program, arguments, folder);
}

std::optional<QString> LiveDesktop::programSearchPath() const {
    const QByteArray path = qgetenv("PATH");
    // An unset PATH gives no value, while one set to nothing gives an empty string.
    return path.isNull() ? std::nullopt : std::optional<QString>(QString::fromLocal8Bit(path));
}

QString LiveDesktop::homeFolder() const {
    return QDir::homePath();
}

void LiveDesktop::showInFolder(const QString& path) {
    ShowInFolder::show(path);
}

void LiveDesktop::beep() {
    Modal::beep();
}

} // namespace orvek
