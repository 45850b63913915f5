#pragma once
// The editor window's sidebar as the studio provides it: the sidebar itself (object explorer, files,
// history), made into each editor window, and bringing it up on its Files pane. The studio
// implements it over its explorer and sidebar pane; tests hand in one that makes a placeholder or
// the sidebar they look at. Main thread only.

class QWidget;

namespace orvek {

class EditorSidebarHost {
public:
    // The sidebar of an editor window, a child of `parent`.
    virtual QWidget* makeSidebar(QWidget* parent) = 0;
    // Shows the sidebar on its Files pane, where a folder the user opens appears.
    virtual void showFiles() = 0;

protected:
    ~EditorSidebarHost() = default;
};

} // namespace orvek
