#pragma once
// The question asked before a trace's unsaved events go, as unsaved editor text is asked about:
// when its window closes and when the application quits. Save writes the trace as a document (its
// file, or the save panel when it has none); Don't Save lets the events go; Cancel keeps the window.

#include "OrvekUI/Modal/ModalAlert.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvek {

class TraceViewModel;

namespace TraceSavePrompt {

enum class Choice { save, discard, cancel };
enum class Moment { closing, quitting };

// "Save the trace “Shop”?" (before quitting: "… before quitting?"), the number of events that
// would be lost, and Save, Don't Save, Cancel.
ModalAlert alert(const TraceViewModel& model, Moment moment);
// Asked through Modal; anything but Save or Don't Save cancels.
Choice ask(const TraceViewModel& model, Moment moment, QWidget* window);

} // namespace TraceSavePrompt
} // namespace orvek
