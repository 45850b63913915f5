#pragma once
// How the pane models delay work without owning timers: a scheduler takes a delay in seconds and an
// action (both on the main thread) and returns a callback that cancels the action. Tests hand in a
// fake clock; the windows use the default one.

#include <functional>

class QObject;

namespace orvek {

using PaneCancel = std::function<void()>;
using PaneScheduler = std::function<PaneCancel(double seconds, std::function<void()> action)>;

// A single-shot timer on the main thread, owned by `context`, so nothing runs after the context is gone.
PaneScheduler defaultPaneScheduler(QObject* context);

} // namespace orvek
