#pragma once
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/SchemaCompare/CompareObject.h"
#include "SQLKit/SchemaCompare/SchemaCompareOptions.h"

#include <QString>
#include <QStringView>

namespace orvek {

// The forms in which object scripts are shown and compared under the ignore options.
namespace SchemaNormalizer {
// Whether the whole name is a constraint name the server generated, such as
// DF__Orders__Status__5AEE82B9 (kind prefix in upper case, 8 to 16 hex digits at the end).
bool isSystemName(QStringView name);
// The text shown for a script: line breaks as single LFs, and the switches applied to its tokens.
QString display(QStringView script, const SchemaCompareOptions& options);
// The text whose equality decides same or different: under ignoreWhitespace, the display text's
// token stream with spacing and line breaks gone (a LF kept after each line comment).
QString comparable(QStringView script, const SchemaCompareOptions& options);
// CREATE TABLE of the table with its constraints and indexes (and optionally columns) in a fixed
// order, so catalog order does not make two tables differ.
QString tableScript(const TableDetail& table, const SchemaCompareOptions& options);
// The display text of an object: of its canonical table script when it has a table detail.
QString text(const CompareObject& object, const SchemaCompareOptions& options);
} // namespace SchemaNormalizer

} // namespace orvek
