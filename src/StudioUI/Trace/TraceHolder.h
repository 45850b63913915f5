#pragma once
// A window that holds a trace of its own, as the trace windows do: the File menu's Save, Save As…
// and Export Rows in its bar act on that trace, and only while it has one. Saving and exporting
// are the trace file actions over the window; a test's window records them instead. Main thread
// only.

#include "ProfilerCore/TraceExport.h"

class QWidget;

namespace orvek {

class TraceViewModel;

class TraceHolder {
public:
    // The window of `widget` as a holder; none when it is no holder, or is gone or going.
    static TraceHolder* of(QWidget* widget);
    // Its trace; none as above, or while it has none.
    static TraceViewModel* traceOf(QWidget* widget);

    // None while the window has no trace.
    virtual TraceViewModel* heldTrace() const = 0;
    virtual void saveTrace(TraceViewModel& trace, bool saveAs, QWidget* window) = 0;
    virtual void exportTrace(TraceViewModel& trace, ExportFormat format, QWidget* window) = 0;

protected:
    ~TraceHolder() = default;
};

} // namespace orvek
