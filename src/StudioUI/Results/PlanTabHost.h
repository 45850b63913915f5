#pragma once
// The plan pane of a plan tab (one plan file opened in a tab of its own): the tab's document with
// saving, opening another plan file, index suggestions checked on the tab's server and their
// Open Script in a new query tab, and the assistant's review while the assistant is ready. Main
// thread only.

#include "OrvekUI/Plans/PlanView.h"

namespace orvek {

class EditorHub;
class EditorTabModel;

namespace PlanTabHost {

// Whether the window's assistant can take a plan review now: turned on, set up and tested.
bool assistantReady(const EditorHub& hub);
// What the pane of the tab is given; no documents when the tab holds no plan.
PlanView::Inputs inputs(EditorHub& hub, EditorTabModel& tab);
// The pane of the tab, in `parent`.
PlanView* make(EditorHub& hub, EditorTabModel& tab, QWidget* parent);

} // namespace PlanTabHost
} // namespace orvek
