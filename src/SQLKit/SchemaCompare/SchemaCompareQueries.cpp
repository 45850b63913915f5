/*
 * Holds the SQL text, a constant without parameters, that lists databases for the picker.
 */
#include "SQLKit/SchemaCompare/SchemaCompareQueries.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString SchemaCompareQueries::databases() {
    return u"SELECT name FROM sys.databases WHERE state = 0 AND HAS_DBACCESS(name) = 1 ORDER BY name"_s;
}

} // namespace orvek
