#pragma once
// What the system prompt carries besides its fixed text.

#include <QString>

#include <optional>

namespace orvek {

struct AIContext {
    std::optional<QString> server;   // the saved connection's name
    std::optional<QString> database; // the tab's current database
    std::optional<QString> version;  // the server's version text
    QString schema;                  // the table definitions (may be empty)
    std::optional<QString> rules;    // the team's rules text
    bool operator==(const AIContext&) const = default;
};

} // namespace orvek
