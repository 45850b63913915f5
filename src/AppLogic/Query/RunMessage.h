#pragma once
// One line of a query tab's Messages pane.

#include <QString>

#include <cstdint>
#include <deque>
#include <optional>

namespace orvek {

struct RunMessage {
    // info: plain text (server messages of severity 10 or less, the run's notices); error:
    // failures; rowsAffected: row counts; timing: the closing line of a run.
    enum class Kind { info, error, rowsAffected, timing };

    std::int64_t id = 0; // unique for the model's lifetime
    Kind kind = Kind::info;
    QString text;
    std::optional<int> editorLine; // 0-based

    bool operator==(const RunMessage&) const = default;
};

// A run's messages: a hostile script writes a hundred thousand, so they grow a block at a time, not
// by copying every one into an array twice the size.
using RunMessages = std::deque<RunMessage>;

struct ErrorMark {
    int line = 0;
    QString message;
    bool operator==(const ErrorMark&) const = default;
};

struct StatementTiming {
    int startLine = 0; // 0-based editor line of the piece
    std::int64_t ms = 0;
    bool operator==(const StatementTiming&) const = default;
};

// statement: the statement at the caret; script: batch by batch; singleBatch: the selection as one.
enum class RunMode { statement, script, singleBatch };

} // namespace orvek
