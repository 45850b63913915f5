#pragma once
// The one way the Code Analysis pane and its linters section change the code analysis settings:
// read what the file holds, change a copy, save it, tell the user through an alert when the save
// failed, and in every case run the reload hook, so the open editors read the file back. What the
// views then show is read from the file again, so a failed change is gone from them too. The
// linters section looks for the linters where the desktop looks for programs.

#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"

#include <functional>
#include <memory>

class QWidget;

namespace orvek {

class DesktopServices;

struct AnalysisSettingsAccess {
    std::shared_ptr<const CodeAnalysisSettingsStore> store;
    std::function<void()> changed;
    // Where linters are looked for (its program search path and home folder); none: the running
    // desktop's.
    const DesktopServices* desktop = nullptr;

    // The stored settings; the defaults without a store or a readable file.
    CodeAnalysisSettings load() const;
    // True when the file now holds `settings`. The alert is parented to `window`.
    bool save(const CodeAnalysisSettings& settings, QWidget* window) const;
};

} // namespace orvek
