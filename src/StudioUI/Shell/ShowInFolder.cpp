/*
 * Asks the file manager over D-Bus to show a file and opens its folder when that fails. The call
 * is asynchronous, so the window stays responsive while an answer is awaited.
 */
#include "StudioUI/Shell/ShowInFolder.h"

#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// The path is made absolute because the file manager doesn't share this process's working folder.
QDBusMessage ShowInFolder::request(const QString& path) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    // A URI, so spaces and other characters outside ASCII go percent-encoded.
    call << QStringList{QString::fromLatin1(
                QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded())}
         << QString();
    return call;
}

QUrl ShowInFolder::folder(const QString& path) {
    // For "/home/me/a.sql" this is "/home/me".
    return QUrl::fromLocalFile(QFileInfo(path).absolutePath());
}

void ShowInFolder::show(const QString& path) {
    show(path, QDBusConnection::sessionBus(), [](const QUrl& url) { QDesktopServices::openUrl(url); });
}

QDBusPendingCallWatcher* ShowInFolder::show(const QString& path, QDBusConnection bus,
                                            std::function<void(const QUrl&)> openFolder) {
    const QUrl fallback = folder(path);
    if (!bus.isConnected()) {
        if (openFolder) openFolder(fallback);
        return nullptr;
    }
    // No answer within 3000 ms finishes the call as an error, so a timeout takes the same fallback
    // as a missing service.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(request(path), answerTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback, openFolder = std::move(openFolder)](QDBusPendingCallWatcher* w) {
                         if (w->isError() && openFolder) openFolder(fallback);
                         // Deleted later, since the watcher is still sending its signal here.
                         // Callers mustn't keep the returned pointer past that.
                         w->deleteLater();
                     });
    return watcher;
}

} // namespace orvek
