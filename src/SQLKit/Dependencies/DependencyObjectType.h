#pragma once

#include "SQLKit/Explorer/ExplorerItemKind.h"

#include <QString>
#include <array>
#include <optional>

namespace orvek {

// How the dependency viewer groups an object, classified from the catalog's type code.
enum class DependencyObjectType {
    table,
    view,
    procedure,
    function,
    trigger,
    synonym,
    sequence,
    type,
    other,
    unknown
};

namespace DependencyObjectTypes {
const std::array<DependencyObjectType, 10>& allCases();
std::optional<DependencyObjectType> fromRawValue(int raw);
DependencyObjectType fromCode(const std::optional<QString>& code);
std::optional<ExplorerItemKind> explorerKind(const std::optional<QString>& code);
QString title(DependencyObjectType type);
QString singular(DependencyObjectType type);
// The code trimmed of blanks (not line breaks); none when absent or blank.
std::optional<QString> trimmedCode(const std::optional<QString>& code);
} // namespace DependencyObjectTypes

} // namespace orvek
