#pragma once
// The marks the editor window puts on an editor: diagnostics by source, the statement timings of a
// run, and whether local checks run. They live with the controller (in a child object), so they go
// when it goes; the editor's drawing reads them through here.

#include "AppLogic/Query/RunMessage.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"

#include <vector>

namespace orvek {

class SQLEditorController;

namespace EditorMarks {

void setDiagnostics(SQLEditorController& controller, std::vector<SQLDiagnostic> diagnostics,
                    SQLDiagnostic::Source source);
std::vector<SQLDiagnostic> diagnostics(const SQLEditorController& controller, SQLDiagnostic::Source source);
void setStatementTimings(SQLEditorController& controller, std::vector<StatementTiming> timings);
std::vector<StatementTiming> statementTimings(const SQLEditorController& controller);
// On unless switched off; switching off clears the local diagnostics.
void setLocalDiagnosticsEnabled(SQLEditorController& controller, bool on);
bool localDiagnosticsEnabled(const SQLEditorController& controller);

} // namespace EditorMarks
} // namespace orvek
