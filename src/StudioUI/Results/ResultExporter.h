#pragma once
// Exporting result sets to files: the save chooser, the file written on a worker thread while the
// window stays live (with a progress dialog and Cancel), then the export-complete dialog or the
// failure alert. The file goes through ExportFile, the one road every export takes: a cancelled or
// failed export leaves the target as it was, and a replaced file keeps its mode. The rows are never
// copied whole: the main thread hands them to the worker a chunk at a time.

#include "AppLogic/Results/ResultCopy.h"
#include "AppLogic/Results/ResultExport.h"
#include "OrvekUI/Modal/ModalAlert.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace orvek {

class DesktopServices;
class UserDefaults;

// One worksheet. Its rows stay where they are: `row(i)`, for i below `rowCount`, is read on the
// main thread while the file is written, and gives null once the rows are gone (a new run replaced
// them), which ends the export with a failure instead of mixing two results.
struct ExportSheet {
    QString name;
    std::vector<ResultColumn> columns;
    std::int64_t rowCount = 0;
    std::function<const ResultRow*(std::int64_t)> row;
    // The sheet holds only the first rows of its result, since the grid keeps no more than its cap:
    // the export says so before and after. `returnedRows`: how many the query returned, when known
    // (not while the rows are still coming).
    bool cut = false;
    std::optional<std::int64_t> returnedRows;
    // The result stopped before its end (a cancel): the sheet holds only the rows that came before,
    // which is part of the result as a cut sheet is, and the export says so before and after.
    bool endedEarly = false;

    // A sheet over rows of its own.
    static ExportSheet owning(QString name, std::vector<ResultColumn> columns, ResultRows rows);
    // A sheet over rows that `owner` keeps, read through `row`. Each time `owner` emits `changed`,
    // `stillThere` says whether the rows are still the ones exported; once it says no, they are gone
    // for this export even when other rows take their place.
    template <class Owner, class Signal>
    static ExportSheet watching(QString name, std::vector<ResultColumn> columns, std::int64_t rowCount,
                                Owner* owner, Signal changed, std::function<bool()> stillThere,
                                std::function<const ResultRow*(std::int64_t)> row) {
        struct Lease {
            QMetaObject::Connection connection;
            bool replaced = false;
            ~Lease() { QObject::disconnect(connection); }
        };
        auto lease = std::make_shared<Lease>();
        lease->connection =
            QObject::connect(owner, changed, owner, [raw = lease.get(), stillThere = std::move(stillThere)] {
                if (!stillThere()) raw->replaced = true;
            });
        ExportSheet sheet;
        sheet.name = std::move(name);
        sheet.columns = std::move(columns);
        sheet.rowCount = rowCount;
        sheet.row = [lease, row = std::move(row)](std::int64_t i) -> const ResultRow* {
            return lease->replaced ? nullptr : row(i);
        };
        return sheet;
    }
    // Marks the sheet cut when its `kept` rows are fewer than the `returned` ones.
    void markCut(std::int64_t kept, std::int64_t returned) {
        cut = kept < returned;
        returnedRows = cut ? std::optional<std::int64_t>(returned) : std::nullopt;
    }
};

struct ResultExportContext {
    QPointer<QWidget> window; // alerts become sheets on it; none: application-modal
    // The last export folder and "exportDoneDialogSuppressed": the window's settings. Required.
    UserDefaults* defaults = nullptr;
    // Where "Open" and "Show in Folder" of the completion dialog go: the desktop's application
    // for the file, and the file manager with the file selected. None: the two do nothing.
    DesktopServices* desktop = nullptr;
};

namespace ResultExporter {
// Asks for the target, then writes and reports, as a task that ends when the export has been
// reported: true when the file was written, false at once for an empty list.
// While the file is written its progress dialog, a child of the context's window, is open; its
// Cancel abandons the export.
QCoro::Task<bool> run(ResultExport::Format format, std::vector<ExportSheet> sheets,
                      ResultExportContext context);
// "Couldn’t export to “name”" with the reason.
QString failureTitle(const QString& path);
// Why an export stopped when its rows went away while the file was written.
QString rowsGoneText();
// How much of the results the file holds when a sheet it writes is cut or ended early ("the first
// 100,000 of 3,000,000 rows", "the first 35 rows (the query was cancelled)"); none when it holds
// every row. CSV and JSON write the first sheet only.
struct Part {
    QString rows;     // "the first 100 of 250 rows", "350 of 500 rows"
    QStringList cuts; // several sheets: "“Result 2”: the first 100 of 250 rows", one a cut sheet
    bool capped = false;     // a sheet holds only the rows the grid kept
    bool endedEarly = false; // a sheet holds only the rows that came before its result stopped
};
std::optional<Part> part(ResultExport::Format format, const std::vector<ExportSheet>& sheets);
// The question asked before an export of part of the results; "Export" goes on, anything else stops it.
ModalAlert partPrompt(const Part& part);
} // namespace ResultExporter

namespace ExportDoneDialog {
enum class Choice { open, showInFolder, done };
inline constexpr const char16_t* suppressedKey = u"exportDoneDialogSuppressed";
QStringList buttonTitles();
// Nothing when the user switched the dialog off. An export of part of the results (`part`: what it
// holds) is never called complete, and is told even then: the switch is for the routine notice.
QCoro::Task<> show(QString path, QPointer<QWidget> window, UserDefaults* defaults, DesktopServices* desktop,
                   std::optional<ResultExporter::Part> part = std::nullopt);
// The notice's title: "Export complete", or for part of the results "Export finished: 100 of 250 rows".
QString title(const std::optional<ResultExporter::Part>& part);
void perform(Choice choice, const QString& path, DesktopServices* desktop);
} // namespace ExportDoneDialog

} // namespace orvek
