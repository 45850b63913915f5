#pragma once
// The desktop's doors the studio's views knock on: opening a URL in the desktop's application for
// it, starting a program (never through a shell), showing a file in the file manager, and the
// system beep. The studio hands one to every view that needs it; tests hand in one that records
// what would have opened. Main thread only.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace orvek {

class DesktopServices {
public:
    // Whether the desktop took the URL.
    virtual bool openUrl(const QUrl& url) = 0;
    // Starts `program` with `arguments` in `folder`; whether it started.
    virtual bool startProgram(const QString& program, const QStringList& arguments,
                              const QString& folder) = 0;
    virtual void showInFolder(const QString& path) = 0;
    virtual void beep() = 0;

protected:
    ~DesktopServices() = default;
};

} // namespace orvek
