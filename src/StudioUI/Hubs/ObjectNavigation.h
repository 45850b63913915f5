#pragma once
// The object navigation of the query editors: Go to Definition, Quick Documentation, Find Usages and
// Dependencies. The studio implements it over its object actions and hands it to the editor hub,
// which installs it on every query editor the window makes, split mirrors included; tests hand in
// one that records the editors or installs nothing. Main thread only.

namespace orvek {

class EditorTabModel;
class SQLEditorController;

class ObjectNavigation {
public:
    // Puts the navigation's keys and menu items on the tab's editor.
    virtual void installOn(SQLEditorController& editor, EditorTabModel& tab) = 0;

protected:
    ~ObjectNavigation() = default;
};

} // namespace orvek
