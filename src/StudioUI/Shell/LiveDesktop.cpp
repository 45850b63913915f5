#include "StudioUI/Shell/LiveDesktop.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Shell/ShowInFolder.h"

#include <QDesktopServices>
#include <QProcess>

namespace orvek {

bool LiveDesktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool LiveDesktop::startProgram(const QString& program, const QStringList& arguments, const QString& folder) {
    return QProcess::startDetached(program, arguments, folder);
}

void LiveDesktop::showInFolder(const QString& path) {
    ShowInFolder::show(path);
}

void LiveDesktop::beep() {
    Modal::beep();
}

} // namespace orvek
