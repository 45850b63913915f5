#include "StudioUI/Trace/TraceHolder.h"

#include "StudioUI/Trace/TraceFileActions.h"

#include <QWidget>

namespace orvek {

TraceHolder* TraceHolder::of(QWidget* widget) {
    // A window being destroyed is only a QWidget by then: it holds nothing any more.
    return widget ? dynamic_cast<TraceHolder*>(widget->window()) : nullptr;
}

TraceViewModel* TraceHolder::traceOf(QWidget* widget) {
    const TraceHolder* holder = of(widget);
    return holder ? holder->heldTrace() : nullptr;
}

void TraceHolder::saveTrace(TraceViewModel& trace, bool saveAs, QWidget* window) {
    TraceFileActions::save(trace, saveAs, window);
}

void TraceHolder::exportTrace(TraceViewModel& trace, ExportFormat format, QWidget* window) {
    TraceFileActions::exportRows(trace, format, window);
}

} // namespace orvek
