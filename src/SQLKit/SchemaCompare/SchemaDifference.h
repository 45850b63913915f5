#pragma once
#include "SQLKit/SchemaCompare/CompareObject.h"
#include "SQLKit/SchemaCompare/CompareStatus.h"

#include <optional>

namespace orvek {

// One entry of the difference list; at least one side is present.
struct SchemaDifference {
    CompareKey key{CompareObjectType::table, {}, {}};
    CompareStatus status = CompareStatus::same;
    std::optional<CompareObject> source; // absent exactly for onlyInTarget
    std::optional<CompareObject> target; // absent exactly for onlyInSource
    QString sourceText;                  // display texts; empty for an absent side
    QString targetText;

    const CompareKey& id() const { return key; }
    CompareObjectType type() const { return key.type(); }
    const CompareObject& object() const { return source ? *source : *target; }
    const QString& schema() const { return object().schema; }
    const QString& name() const { return object().name; }
    QString displayName() const { return object().displayName(); }

    bool operator==(const SchemaDifference&) const = default;
};

} // namespace orvek
