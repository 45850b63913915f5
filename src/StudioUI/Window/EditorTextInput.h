#pragma once
// Text put into the editor window's tabs from outside their editors: the sidebar's history and
// snippets insert at the current tab's selection, the explorer's scripts replace a tab's text and
// run. Over the hub, so they work the same whichever view asks. Main thread only.

#include <QString>

namespace orvek {

class EditorHub;
class EditorTabModel;

namespace EditorTextInput {

// Into the selected tab's editor, replacing its selection as a block; without an editor, a new query
// tab with the text on the first saved connection.
void insertIntoCurrent(EditorHub& hub, const QString& text);
// The tab's text replaced by the script, which runs as a whole.
void runScript(EditorHub& hub, EditorTabModel& tab, const QString& text);

} // namespace EditorTextInput
} // namespace orvek
