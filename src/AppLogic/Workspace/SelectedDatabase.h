#pragma once
// The server and database a command aimed at "the selected tab's database" works on (Index
// Maintenance, Query Store, the ER diagram from the Tools menu): a tab with a connection gives its
// saved connection and database; a tool tab over one database (Query Store, Index Maintenance, test
// data, data compare) gives the database it works on. Main thread only.

#include "Persistence/SavedConnection.h"

#include <QString>

#include <optional>

namespace orvek {

class ToolTabs;

struct SelectedDatabase {
    SavedConnection connection;
    // None: the tab names no database, and the connection's own (or master) is meant.
    std::optional<QString> database;

    // None when the selected tab names no saved connection that still exists.
    static std::optional<SelectedDatabase> of(const ToolTabs& editor);
    bool operator==(const SelectedDatabase&) const = default;
};

} // namespace orvek
