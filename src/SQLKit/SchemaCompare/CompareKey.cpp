/*
 * Builds the identity of a compared object and orders such identities. The constructor normalizes
 * schema and name once, which operator< relies on when it compares them without normalizing again.
 */
#include "SQLKit/SchemaCompare/CompareKey.h"

#include "SQLKit/SchemaCompare/CompareText.h"

namespace orvek {

CompareKey::CompareKey(CompareObjectType type, QStringView schema, QStringView name)
    : m_type(type)
    , m_schema(CompareText::key(schema))
    , m_name(CompareText::key(name)) {}

bool CompareKey::operator<(const CompareKey& other) const {
    if (m_type != other.m_type) return m_type < other.m_type;
    if (const int c = CompareText::compareNormalized(m_schema, other.m_schema); c != 0) return c < 0;
    return CompareText::compareNormalized(m_name, other.m_name) < 0;
}

} // namespace orvek
