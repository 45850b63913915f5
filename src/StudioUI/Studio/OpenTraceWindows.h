#pragma once
// The trace windows open now, as the quit asks about their unsaved events: the scenes implement it
// over the windows they made; a flow with no trace windows to ask about is handed an empty list.
// Main thread only.

#include <vector>

class QWidget;

namespace orvek {

class OpenTraceWindows {
public:
    // The trace windows open now, live and documents, oldest first.
    virtual std::vector<QWidget*> traceWindows() const = 0;

protected:
    ~OpenTraceWindows() = default;
};

} // namespace orvek
