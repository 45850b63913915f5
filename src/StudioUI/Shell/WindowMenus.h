#pragma once
// How a window other than the editor window gets the application's menus: its bar takes the File
// menu's opening, closing and saving group, acting on that window (and on its trace when it holds
// one), then the application's own items. The studio implements it; tests hand in one that records
// the bars. Main thread only.

class QMenuBar;

namespace orvek {

class WindowMenus {
public:
    virtual void installWindowMenus(QMenuBar* bar) = 0;

protected:
    ~WindowMenus() = default;
};

} // namespace orvek
