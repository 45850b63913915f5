#pragma once
// How a window other than the editor window gets the application's menus: its bar takes the File
// menu's opening, closing and saving group, acting on that window (and on its trace when it holds
// one), then the application's own items. The studio implements it; tests hand in one that records
// the bars. Main thread only.

class QMenuBar;
class QWidget;

namespace orvek {

class WindowMenus {
public:
    virtual void installWindowMenus(QMenuBar* bar) = 0;
    // The same for a tool window that has no bar (SQL Search, Run on Several Servers): a bar of its
    // own above its content, with the File group, Edit, View and Help.
    virtual void giveToolWindowMenus(QWidget* window) = 0;

protected:
    ~WindowMenus() = default;
};

} // namespace orvek
