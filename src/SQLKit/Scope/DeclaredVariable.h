#pragma once
// A variable in scope: declared by DECLARE or as a routine parameter.

#include <QString>

namespace orvek {

struct DeclaredVariable {
    QString name; // with its "@", as written
    QString type; // empty when no type follows
    bool operator==(const DeclaredVariable&) const = default;
};

} // namespace orvek
