#pragma once
// The Edit menu's commands (Undo, Redo, Cut, Copy, Paste, Select All) and the interface of a widget
// that does them its own way: a list copies its rows' text, a grid its cells, the explorer its
// nodes' names. The menu items and their chords ask the focused widget (or the nearest of its
// parents) through it, so a command no widget has does nothing.

namespace orvek {

enum class EditCommand { undo, redo, cut, copy, paste, selectAll };

class EditCommandTarget {
public:
    // Does `command` when the widget has it and returns true; false when it has none.
    virtual bool performEdit(EditCommand command) = 0;

protected:
    ~EditCommandTarget() = default;
};

} // namespace orvek
