#pragma once
// Exporting result sets to files: the save chooser, the file written on a worker thread while the
// window stays live (with a progress dialog and Cancel), then the export-complete dialog or the
// failure alert. A cancelled or failed export leaves the target as it was: the file is written
// beside it and renamed onto it only when complete.

#include "AppLogic/Results/ResultCopy.h"
#include "AppLogic/Results/ResultExport.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QProgressDialog;
class QWidget;

namespace orvek {

class UserDefaults;

// One worksheet; the exporter owns its rows, so a new run may replace the results meanwhile.
struct ExportSheet {
    QString name;
    std::vector<ResultColumn> columns;
    ResultRows rows;
};

// What the desktop does with a written file; tests record instead.
struct DesktopActions {
    std::function<void(const QString& path)> open;
    std::function<void(const QString& path)> showInFolder;
    // The default application, and the file manager with the file selected (ShowInFolder).
    static DesktopActions system();
};

struct ResultExportContext {
    QPointer<QWidget> window;         // alerts become sheets on it; none: application-modal
    UserDefaults* defaults = nullptr; // "exportDoneDialogSuppressed"; none: the standard store
    DesktopActions desktop = DesktopActions::system();
    // Told when an export task ends (written or not); tests wait on it.
    std::function<void(bool written)> onFinished;
    // Handed the progress dialog while the file is written (its Cancel abandons the export).
    std::function<void(QProgressDialog*)> onProgress;
};

namespace ResultExporter {
// Asks for the target, then writes and reports in a task of its own. Nothing for an empty list.
void exportSheets(ResultExport::Format format, std::vector<ExportSheet> sheets, ResultExportContext context);
// The same as a task that ends when the export has been reported.
QCoro::Task<bool> run(ResultExport::Format format, std::vector<ExportSheet> sheets,
                      ResultExportContext context);
// "Couldn’t export to “name”" with the reason.
QString failureTitle(const QString& path);
} // namespace ResultExporter

namespace ExportDoneDialog {
enum class Choice { open, showInFolder, done };
inline constexpr const char16_t* suppressedKey = u"exportDoneDialogSuppressed";
QStringList buttonTitles();
// Nothing when the user switched the dialog off.
QCoro::Task<> show(QString path, QPointer<QWidget> window, UserDefaults* defaults, DesktopActions desktop);
void perform(Choice choice, const QString& path, const DesktopActions& desktop);
} // namespace ExportDoneDialog

} // namespace orvek
