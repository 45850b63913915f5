#pragma once
// The Scintilla view behind an editor's face, for the tests that drive or read it as Scintilla
// (its undo stack, its viewport, its own setText) rather than as the widget the window shows.

#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"

namespace orvek {

inline SQLTextView* textViewOf(const SQLEditorController& editor) {
    return qobject_cast<SQLTextView*>(editor.view());
}

} // namespace orvek
