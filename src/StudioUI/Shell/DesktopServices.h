#pragma once
// The desktop's doors the studio's views knock on: opening a URL in the desktop's application for
// it, starting a program (never through a shell), where programs are looked for, showing a file
// in the file manager, and the system beep. The studio hands one to every view that needs it; tests hand in
// one that records what would have opened. Main thread only.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace orvek {

class DesktopServices {
public:
    // Whether the desktop took the URL.
    virtual bool openUrl(const QUrl& url) = 0;
    // Starts `program` with `arguments` in `folder`; whether it started.
    virtual bool startProgram(const QString& program, const QStringList& arguments,
                              const QString& folder) = 0;
    // The folders programs are looked for in, as PATH lists them (none when PATH is unset), read anew
    // at each call.
    virtual std::optional<QString> programSearchPath() const = 0;
    // The user's home folder, below which the user's own tools and their settings live.
    virtual QString homeFolder() const = 0;
    virtual void showInFolder(const QString& path) = 0;
    virtual void beep() = 0;

protected:
    ~DesktopServices() = default;
};

} // namespace orvek
