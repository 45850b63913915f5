#pragma once
// The desktop every view test hands in: it opens, starts and shows nothing, and records what it was
// asked to, in order. `programsStart` and `urlsOpen` say whether the desktop takes the next ones.
// Programs are looked for only where a test puts them: `searchPath` (none: no PATH) and `home`.

#include "StudioUI/Shell/DesktopServices.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace orvek::testing {

class RecordingDesktop final : public DesktopServices {
public:
    struct Started {
        QString program;
        QStringList arguments;
        QString folder;
        bool operator==(const Started&) const = default;
    };

    bool openUrl(const QUrl& url) override {
        openedURLs.push_back(url);
        return urlsOpen;
    }
    bool startProgram(const QString& program, const QStringList& arguments, const QString& folder) override {
        started.push_back({program, arguments, folder});
        return programsStart;
    }
    std::optional<QString> programSearchPath() const override {
        ++programSearches;
        return searchPath;
    }
    QString homeFolder() const override { return home; }
    void showInFolder(const QString& path) override { shownInFolder << path; }
    void beep() override { ++beeps; }

    std::vector<QUrl> openedURLs;
    std::vector<Started> started;
    QStringList shownInFolder;
    int beeps = 0;
    bool urlsOpen = true;
    bool programsStart = true;
    std::optional<QString> searchPath;
    QString home;
    // How many times programs were looked for.
    mutable int programSearches = 0;
};

} // namespace orvek::testing
