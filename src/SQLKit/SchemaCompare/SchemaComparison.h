#pragma once
#include "SQLKit/SchemaCompare/CompareObject.h"
#include "SQLKit/SchemaCompare/SchemaCompareOptions.h"
#include "SQLKit/SchemaCompare/SchemaDifference.h"

#include <vector>

namespace orvek {

// Two object lists compared under the ignore options: one difference per distinct key of either
// side, in key order. Of objects of one side sharing a key, the first counts.
class SchemaComparison {
public:
    SchemaComparison(std::vector<CompareObject> source, std::vector<CompareObject> target,
                     SchemaCompareOptions options);

    const std::vector<CompareObject>& source() const { return m_source; }
    const std::vector<CompareObject>& target() const { return m_target; }
    const SchemaCompareOptions& options() const { return m_options; }
    const std::vector<SchemaDifference>& differences() const { return m_differences; }
    // Differences whose status is not `same`.
    int changedCount() const;

private:
    std::vector<CompareObject> m_source;
    std::vector<CompareObject> m_target;
    SchemaCompareOptions m_options;
    std::vector<SchemaDifference> m_differences;
};

} // namespace orvek
