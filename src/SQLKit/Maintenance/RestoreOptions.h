#pragma once

#include "SQLKit/Maintenance/FileMove.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvek {

// What a restore reads, where it puts the database and how it runs.
struct RestoreOptions {
    QString source;
    int fileNumber = 1;
    QString database;
    std::vector<FileMove> moves;
    bool recovery = true;
    bool replace = false;
    std::optional<int> stats = 10;
    bool closeConnections = false;

    static RestoreOptions make(QString source, int fileNumber, QString database,
                               std::vector<FileMove> moves) {
        RestoreOptions o;
        o.source = std::move(source);
        o.fileNumber = fileNumber;
        o.database = std::move(database);
        o.moves = std::move(moves);
        return o;
    }
    bool operator==(const RestoreOptions&) const = default;
};

} // namespace orvek
