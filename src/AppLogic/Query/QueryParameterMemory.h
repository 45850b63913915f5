#pragma once
// The values last given to a tab's undeclared parameters, so the next parameter sheet comes
// pre-filled. Lives and dies with its tab; never saved.

#include "SQLKit/Parameters/QueryParameter.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvek {

struct QueryParameterMemory {
    QHash<QString, QueryParameter> byName; // by lower-cased name

    // One parameter per name, in order: the remembered type, value and null flag under the name as
    // spelt now, else the inferred type with an empty value.
    std::vector<QueryParameter> prefill(const QStringList& names, const QString& sql,
                                        const std::optional<SchemaSnapshot>& schema) const;
    // Later entries win over earlier ones naming the same parameter in another letter case.
    void remember(const std::vector<QueryParameter>& parameters);

    bool operator==(const QueryParameterMemory&) const = default;
};

} // namespace orvek
