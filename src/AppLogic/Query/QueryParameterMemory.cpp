#include "AppLogic/Query/QueryParameterMemory.h"

#include "SQLKit/Parameters/QueryParameters.h"

namespace orvek {

std::vector<QueryParameter> QueryParameterMemory::prefill(const QStringList& names, const QString& sql,
                                                          const std::optional<SchemaSnapshot>& schema) const {
    std::vector<QueryParameter> out;
    out.reserve(std::size_t(names.size()));
    for (const QString& name : names) {
        const auto found = byName.constFind(name.toLower());
        if (found != byName.constEnd()) {
            QueryParameter p = *found;
            p.name = name;
            out.push_back(std::move(p));
        } else {
            out.push_back({name, QueryParameters::inferredType(name, sql, schema), QString(), false});
        }
    }
    return out;
}

void QueryParameterMemory::remember(const std::vector<QueryParameter>& parameters) {
    for (const QueryParameter& p : parameters)
        byName.insert(p.name.toLower(), p);
}

} // namespace orvek
