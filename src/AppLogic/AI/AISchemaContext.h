#pragma once
// The table definitions chosen for a request, with the counts the assistant shows.

#include <QString>

namespace orvek {

struct AISchemaContext {
    QString text;   // one definition a line, joined with "\n"
    int tables = 0; // definitions in text
    bool truncated = false;
    int available = 0; // tables and views the scope selected, before any limit

    // "No table definitions (…)", "Sends the first N of M tables" or "Sends N table(s)".
    QString summary() const;

    bool operator==(const AISchemaContext&) const = default;
};

} // namespace orvek
