#pragma once
// Conversions and text matching the tool models share.

#include "SQLClient/SQLValue.h"

#include <QString>

#include <optional>

namespace orvek::ToolValues {

// An integer or a double as a double; a text (trimmed of spaces and tabs) parsed whole in the C
// locale; anything else none.
std::optional<double> doubleValue(const SQLValue& value);

} // namespace orvek::ToolValues
