#pragma once
// The application's menus as a window's view test sees them: each bar handed over gets an empty
// "File" menu, as a stand-in for the application's, and is recorded in order (null once gone), as
// is each tool window given menus.

#include "StudioUI/Shell/WindowMenus.h"

#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace orvek::testing {

class RecordingWindowMenus final : public WindowMenus {
public:
    void installWindowMenus(QMenuBar* bar) override {
        bar->addMenu(QStringLiteral("File"));
        bars.push_back(bar);
    }
    void giveToolWindowMenus(QWidget* window) override { toolWindows.push_back(window); }

    std::vector<QPointer<QMenuBar>> bars;
    std::vector<QPointer<QWidget>> toolWindows;
};

} // namespace orvek::testing
