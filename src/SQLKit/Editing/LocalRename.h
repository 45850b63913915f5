#pragma once
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvek {

// Renames a table alias or a local variable everywhere in its batch.
namespace LocalRename {

enum class Kind { alias, variable };

struct Target {
    QString name; // a variable as written at the caret; an alias unquoted
    Kind kind = Kind::alias;
    std::vector<TextRange> ranges; // every occurrence, in text order
    bool operator==(const Target&) const = default;
};

std::optional<Target> target(const QString& text, qsizetype caret);
// The whole new text, or none when nothing at the caret can be renamed or the name is refused.
std::optional<QString> rename(const QString& text, qsizetype caret, QStringView newName);

} // namespace LocalRename
} // namespace orvek
