#pragma once

#include <QString>

namespace orvek {

// One column of a streamed result set.
struct ResultColumn {
    QString name;     // empty when the server sent none
    QString typeName; // the library's printable type name; empty when it has none
    bool operator==(const ResultColumn&) const = default;
};

} // namespace orvek
