#pragma once
// The editor window as its menus see it: whether it is the window commands act on, the state the
// items follow, and the commands. A bindable command is performed by its KeyCommand, so an item and
// its chord name one command; the few items no chord can be bound to have operations of their own.
// Main thread only.

#include "Keymaps/KeyCommand.h"

namespace orvek {

class EditorCommandTarget {
public:
    // The window is in front; the items that need it are disabled otherwise.
    virtual bool takesCommands() const = 0;
    // The selected tab's query is running ("Cancel Query").
    virtual bool isRunning() const = 0;
    // The selected tab holds XML or JSON ("Validate XML or JSON").
    virtual bool canValidate() const = 0;

    // Performs a command of the window's menus; false for one the window has no item for (the
    // editor's own keys, the tool windows' commands).
    virtual bool perform(KeyCommand command) = 0;
    virtual void saveSelected(bool saveAs) = 0;
    virtual void validate() = 0;
    virtual void closeSelectedTab() = 0;
    virtual void unsplit() = 0;
    virtual void localHistory() = 0;

protected:
    ~EditorCommandTarget() = default;
};

} // namespace orvek
