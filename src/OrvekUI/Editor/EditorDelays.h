#pragma once
// How long the SQL editor waits before each of its background passes, apart from the editor so
// what only sets them (the window's controllers, tests) needs nothing else of it.

namespace orvek {

// The editor's delays; tests set them to zero.
struct EditorDelays {
    int statementMs = 120;
    int completionMs = 150;
    int localMs = 250;  // local checks and code analysis after an edit
    int assistMs = 150; // the assist refresh after a diagnostics change
    int hintMs = 200;   // insert hints after an edit
    int flashMs = 700;  // how long a problem reached by navigation stays flashed
    // A view just shown waits this long before Scintilla goes on laying out (wrapping) the lines out
    // of view, so that work does not land in the tab switch that showed it.
    int idleResumeMs = 200;
};

} // namespace orvek
