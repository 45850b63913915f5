#pragma once
// What a streamed batch reports, one event at a time.

#include "SQLClient/ResultColumn.h"
#include "SQLClient/SQLValue.h"

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace orvek {

namespace StreamEvents {
// A result with at least one column begins.
struct ResultSet {
    std::vector<ResultColumn> columns;
    bool operator==(const ResultSet&) const = default;
};
// The next chunk of rows of the current result; each row has one value per column.
struct Rows {
    std::vector<std::vector<SQLValue>> rows;
    bool operator==(const Rows&) const = default;
};
// A server message: information, warning or error.
struct Message {
    int number = 0;
    int severity = 0;
    int line = 0;
    QString text;
    bool operator==(const Message&) const = default;
};
// A statement finished and reported a row count (never negative).
struct RowsAffected {
    std::int64_t count = 0;
    bool operator==(const RowsAffected&) const = default;
};
// The whole batch finished without failure; always the last event.
struct BatchDone {
    bool operator==(const BatchDone&) const = default;
};
} // namespace StreamEvents

using StreamEvent = std::variant<StreamEvents::ResultSet, StreamEvents::Rows, StreamEvents::Message,
                                 StreamEvents::RowsAffected, StreamEvents::BatchDone>;

} // namespace orvek
