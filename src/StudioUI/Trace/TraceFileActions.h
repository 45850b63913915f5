#pragma once
// Saving a trace as a trace document and exporting its rows: the panels, the background writes
// through the trace model, the failure alerts and the export's completion dialog. Each returns at
// once and finishes in a task on the main thread.

#include "ProfilerCore/TraceExport.h"

class QWidget;

namespace orvek {

class TraceViewModel;

namespace TraceFileActions {

// A plain Save of a trace with a file writes it there; otherwise (and always for Save As…) a save
// panel proposes "<title>.orvektrace".
void save(TraceViewModel& model, bool saveAs, QWidget* window = nullptr);
// The rows shown, with the visible columns, as CSV or JSON, to a file the user chooses.
void exportRows(TraceViewModel& model, ExportFormat format, QWidget* window = nullptr);

} // namespace TraceFileActions
} // namespace orvek
