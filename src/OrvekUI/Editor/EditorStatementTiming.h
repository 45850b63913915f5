#pragma once
// A statement's elapsed time, which a code editor pane draws after the statement's first line once
// a run reports it.

#include <QtGlobal>

namespace orvek {

struct EditorStatementTiming {
    qsizetype line = 0; // 0-based
    qint64 ms = 0;
    bool operator==(const EditorStatementTiming&) const = default;
};

} // namespace orvek
