#pragma once

#include <QString>

namespace orvek {

// The statements the schema compare picker sends.
namespace SchemaCompareQueries {
// The databases a side of a compare may name: online and open to this login, in name order; one
// column, `name`.
QString databases();
} // namespace SchemaCompareQueries

} // namespace orvek
