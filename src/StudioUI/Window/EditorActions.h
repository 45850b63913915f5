#pragma once
// The editor window's commands as one record the menus call: a running flag taken when the record
// was built and twenty operations that act on the window as it is when they are called. The key
// editor window hands it out; without one the menu items that need it are disabled.

#include <functional>

namespace orvek {

struct EditorActions {
    bool isRunning = false;
    bool canValidate = false; // the selected tab holds XML or JSON
    std::function<void()> run;
    std::function<void()> runScript;
    std::function<void()> cancel;
    std::function<void()> format;
    std::function<void()> newTab;
    std::function<void()> toggleSidebar;
    std::function<void()> toggleAIPanel;
    std::function<void()> save;
    std::function<void()> saveAs;
    std::function<void()> validate;
    std::function<void()> runSelectionOrScript;
    std::function<void()> goToLine;
    std::function<void(bool upper)> changeCase;
    std::function<void()> reopenClosedTab;
    std::function<void()> parse;
    std::function<void()> toggleResults;
    std::function<void()> closeTab;
    std::function<void()> splitRight;
    std::function<void()> unsplit;
    std::function<void()> localHistory;
};

} // namespace orvek
