#include "StudioUI/Trace/TraceFileActions.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "ProfilerCore/TraceFile.h"
#include "StudioUI/Results/ResultExporter.h"
#include "StudioUI/Shell/WindowOpener.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek::TraceFileActions {

namespace {

// A title as a single file name: a slash would make the proposal a folder and a name, and a
// double quote would make the chooser's name field read it as a list of names.
QString traceFileStem(const QString& title) {
    QString stem = title;
    stem.replace(u'/', u'-');
    stem.replace(u'"', u'\'');
    stem.remove(QChar(0));
    stem = stem.trimmed();
    return stem.isEmpty() ? u"Trace"_s : stem;
}

QWidget* keyWindowOf(QWidget* window) {
    if (window) return window->window();
    return QApplication::activeWindow();
}

} // namespace

ModalFileRequest savePanel(const QString& title) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    request.title = u"Save Trace"_s;
    request.suggestedName = traceFileStem(title) + u'.' + TraceFile::fileExtension;
    request.nameFilters = {u"Trace documents (*."_s + TraceFile::fileExtension + u')'};
    request.defaultSuffix = TraceFile::fileExtension;
    return request;
}

ModalFileRequest exportPanel(const QString& title, ExportFormat format) {
    const QString extension = ExportFormats::fileExtension(format);
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    request.title = u"Export Rows"_s;
    request.suggestedName = traceFileStem(title) + u'.' + extension;
    request.nameFilters = {format == ExportFormat::json ? u"JSON files (*.json)"_s : u"CSV files (*.csv)"_s};
    request.defaultSuffix = extension;
    return request;
}

QString withExtension(const QString& path, const QString& extension) {
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0) return path;
    return path + u'.' + extension;
}

QCoro::Task<bool> saving(TraceViewModel& model, bool saveAs, QWidget* window) {
    QPointer<TraceViewModel> trace(&model);
    QPointer<QWidget> owner(keyWindowOf(window));
    QString path;
    if (!saveAs && model.filePath()) {
        path = *model.filePath();
    } else {
        const QStringList chosen = Modal::choose(savePanel(model.title()), owner);
        if (chosen.isEmpty() || !trace) co_return false;
        path = withExtension(chosen.front(), TraceFile::fileExtension);
    }
    // On success the model takes the file and its name as its title; on failure both stay.
    auto writing = trace->save(path);
    const std::expected<void, AppError> written = co_await writing;
    if (!written) {
        WindowOpener::alert(u"Couldn't save the trace"_s, userMessage(written.error()), owner);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> exporting(TraceViewModel& model, ExportFormat format, QWidget* window,
                            UserDefaults* defaults, DesktopServices* desktop) {
    QPointer<TraceViewModel> trace(&model);
    const QStringList chosen = Modal::choose(exportPanel(model.title(), format), window);
    if (chosen.isEmpty() || !trace) co_return false;
    const QString path = withExtension(chosen.front(), ExportFormats::fileExtension(format));
    // The window the export was asked from, normally the trace's own.
    QPointer<QWidget> owner(keyWindowOf(window));
    auto writing = trace->exportTo(path, format);
    const std::expected<void, AppError> written = co_await writing;
    if (!written) {
        WindowOpener::alert(u"Couldn't export the rows"_s, userMessage(written.error()), owner);
        co_return false;
    }
    auto done = ExportDoneDialog::show(path, owner, defaults, desktop);
    co_await done;
    co_return true;
}

void save(TraceViewModel& model, bool saveAs, QWidget* window) {
    [](QCoro::Task<bool> task) -> QCoro::Task<> { co_await task; }(saving(model, saveAs, window));
}

void exportRows(TraceViewModel& model, ExportFormat format, DesktopServices& desktop, QWidget* window) {
    auto exported = exporting(model, format, window, nullptr, &desktop);
    [](QCoro::Task<bool> task) -> QCoro::Task<> { co_await task; }(std::move(exported));
}

} // namespace orvek::TraceFileActions
