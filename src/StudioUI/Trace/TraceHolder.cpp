#include "StudioUI/Trace/TraceHolder.h"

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

} // namespace orvek
