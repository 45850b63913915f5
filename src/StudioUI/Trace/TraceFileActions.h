#pragma once
// Saving a trace as a trace document and exporting its rows: the panels, the background writes
// through the trace model, the failure alerts and the export's completion dialog. Each returns at
// once and finishes in a task on the main thread.

#include "OrvekUI/Modal/ModalAlert.h"
#include "ProfilerCore/TraceExport.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvek {

class DesktopServices;
class TraceViewModel;
class UserDefaults;

namespace TraceFileActions {

// A plain Save of a trace with a file writes it there; otherwise (and always for Save As…) a save
// panel proposes "<title>.orvektrace".
void save(TraceViewModel& model, bool saveAs, QWidget* window = nullptr);
// The rows shown, with the visible columns, as CSV or JSON, to a file the user chooses.
// The completion dialog opens or reveals the file through `desktop`.
void exportRows(TraceViewModel& model, ExportFormat format, DesktopServices& desktop,
                QWidget* window = nullptr);

// The same as tasks that end once the outcome was reported: true when a file was written. The
// export's completion dialog reads its switch in `defaults` (none: the standard store) and opens
// or reveals the file through `desktop` (none: neither does anything).
QCoro::Task<bool> saving(TraceViewModel& model, bool saveAs, QWidget* window = nullptr);
QCoro::Task<bool> exporting(TraceViewModel& model, ExportFormat format, QWidget* window,
                            UserDefaults* defaults, DesktopServices* desktop);

// The save panels: the title as one file name ("/" can't be part of one), the type's extension.
ModalFileRequest savePanel(const QString& title);
ModalFileRequest exportPanel(const QString& title, ExportFormat format);
// The chosen path with the extension the panel's type calls for, added when it has another.
QString withExtension(const QString& path, const QString& extension);

} // namespace TraceFileActions
} // namespace orvek
