#pragma once
// Shows a file in the desktop's file manager with the file selected, for every place that offers
// "Show in Folder" (exports, the Files pane, local history): the freedesktop file manager interface
// (org.freedesktop.FileManager1.ShowItems) over the session bus. Where no file manager answers (no
// session bus, no such service, an error, no answer within the timeout) the folder that holds the
// file opens in the desktop's application for folders instead. Main thread only.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QUrl>

#include <functional>

class QDBusPendingCallWatcher;

namespace orvek::ShowInFolder {

// How long the file manager has to answer before the folder opens instead.
inline constexpr int answerTimeoutMs = 3000;

// The call for the file: its file URI (encoded) and an empty startup id.
QDBusMessage request(const QString& path);
// The folder that holds the file, opened when no file manager answers.
QUrl folder(const QString& path);

// On the session bus, the fallback through QDesktopServices.
void show(const QString& path);
// On `bus`, the fallback handed to `openFolder`. The call under way, which deletes itself once
// answered; none when the folder opened at once.
QDBusPendingCallWatcher* show(const QString& path, QDBusConnection bus,
                              std::function<void(const QUrl&)> openFolder);

} // namespace orvek::ShowInFolder
