#pragma once
// What the activity monitor and the server analysis both read from the server-state views: the
// statement a request row runs, and whether a refusal means the server-state permission is missing.

#include "SQLClient/SQLError.h"
#include "SQLClient/SQLRow.h"

#include <QString>

namespace orvek::ServerStateRows {

// The statement the row's offsets select from its batch text, trimmed.
QString statement(const SQLRow& row);
// The server refused for lack of the server-state permission (errors 297, 300 and their kin).
bool isPermissionError(const SQLError& error);

} // namespace orvek::ServerStateRows
