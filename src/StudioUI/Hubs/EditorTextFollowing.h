#pragma once
// How a tab comes to read its text from an editor's document rather than keep its own copy: a tab's
// own editor and its split mirror both hand the tab over this way, as they share one document.
// Main thread only.

namespace orvek {

class EditorTabModel;
class SQLEditorController;

namespace EditorTextFollowing {

// The tab reads its text from the editor's document from now on, or counts the editor's change
// when it does already. Also for a mirror, which shares the document.
void follow(EditorTabModel& tab, const SQLEditorController& editor);

} // namespace EditorTextFollowing

} // namespace orvek
