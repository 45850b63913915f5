#pragma once
// What a backup or restore step can fail with: the server's error or the sheet's own.

#include "AppLogic/Tools/ToolError.h"
#include "SQLClient/SQLError.h"

#include <QString>

#include <variant>

namespace orvek {

using MaintenanceError = std::variant<SQLError, ToolError>;

// The text shown for the failure: the connection layer's description or the tool's message.
inline QString failureText(const MaintenanceError& error) {
    if (const auto* sql = std::get_if<SQLError>(&error)) return sql->description();
    return std::get<ToolError>(error).message;
}

} // namespace orvek
