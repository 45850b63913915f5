#pragma once
#include "SQLKit/Parameters/QueryParameter.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

// The text side of parameterised runs: which variables a script uses without declaring them,
// their likely types, and the sp_executesql call that sends the script with their values.
namespace QueryParameters {

// "nvarchar(4000)": the type of a parameter whose type is unknown or unusable.
QString defaultType();
// The types offered for choice, in offer order.
const QStringList& commonTypes();

// The variables used and never declared, each once, spelled as first used, in order of first use.
// A routine definition has none.
QStringList undeclared(QStringView text);
// The type of the catalog column the variable is compared with, else the default type.
QString inferredType(QStringView name, const QString& text, const std::optional<SchemaSnapshot>& schema);
// Whether the text is one type name, optionally with a length, "max", or precision and scale.
bool isValidType(QStringView type);
// The parameter's value as a T-SQL literal for the type: NULL, a bare number or binary constant
// that matches its pattern as a whole, or else a Unicode string literal.
QString literal(const QueryParameter& parameter, QStringView type);
// The text as one sp_executesql call with the parameters it uses, or unchanged when it uses none.
QString wrap(const QString& text, const std::vector<QueryParameter>& parameters);

} // namespace QueryParameters
} // namespace orvek
