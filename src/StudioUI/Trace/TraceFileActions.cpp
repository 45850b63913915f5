#include "StudioUI/Trace/TraceFileActions.h"

#include "AppLogic/Trace/TraceViewModel.h"

namespace orvek::TraceFileActions {

void save(TraceViewModel&, bool, QWidget*) {}

void exportRows(TraceViewModel&, ExportFormat, QWidget*) {}

} // namespace orvek::TraceFileActions
