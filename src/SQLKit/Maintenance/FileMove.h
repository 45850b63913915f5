#pragma once

#include <QString>

namespace orvek {

// A database file of a restore and the path it is restored to.
struct FileMove {
    QString logicalName;
    QString physicalPath;
    bool operator==(const FileMove&) const = default;
};

} // namespace orvek
