#pragma once
// An editor's save point, as a tab that follows the editor's text uses it: the point in the editor's
// undo history set when the tab knows the text is as saved, and whether the editor is back at it.
// With it a tab tells that an edit undone (or redone) back to the saved text left it unchanged,
// without keeping a copy of the saved text to compare with.

#include <functional>

namespace orvek {

struct EditorSavePoint {
    // Sets the save point at the editor's text as it is now.
    std::function<void()> set;
    // Whether the editor's text is at the save point last set, by its undo history.
    std::function<bool()> reached;
    explicit operator bool() const { return set && reached; }
};

} // namespace orvek
