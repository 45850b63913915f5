#pragma once
// The editor window's sidebar as a view test sees it: the window's placeholder unless `make` makes
// the sidebar a test looks at; each request to show the Files pane is counted.

#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorSidebarHost.h"
#include "StudioUI/Window/EditorWindow.h"

#include <functional>

namespace orvek::testing {

class RecordingSidebars final : public EditorSidebarHost {
public:
    QWidget* makeSidebar(QWidget* parent) override {
        return make ? make(parent) : EditorWindow::placeholderSidebar(parent);
    }
    void showFiles() override { ++filesShown; }

    std::function<QWidget*(QWidget* parent)> make;
    int filesShown = 0;
};

} // namespace orvek::testing
