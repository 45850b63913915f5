#pragma once
#include "StudioUI/Shell/DesktopServices.h"

namespace orvek {

// The running desktop's: QDesktopServices, a detached QProcess, the process's PATH and the user's
// home folder, the file manager over D-Bus and the beep every prompt's test counts.
class LiveDesktop final : public DesktopServices {
public:
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments, const QString& folder) override;
    std::optional<QString> programSearchPath() const override;
    QString homeFolder() const override;
    void showInFolder(const QString& path) override;
    void beep() override;
};

} // namespace orvek
