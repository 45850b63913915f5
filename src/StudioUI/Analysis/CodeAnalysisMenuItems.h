#pragma once
// The code analysis items of the Query menu: "Analyze Script" (a fixed chord; the selected tab's
// text into a Problems tab), the "Code Analysis" submenu with "Enabled" (saved in the analysis
// settings), and "Code Analysis Settings…".

class QMenu;

namespace orvek {

class EditorHub;

namespace CodeAnalysisMenuItems {

void add(QMenu* menu, EditorHub& hub);

} // namespace CodeAnalysisMenuItems
} // namespace orvek
