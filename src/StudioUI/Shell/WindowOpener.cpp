#include "StudioUI/Shell/WindowOpener.h"

#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceDocumentLoader.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "ProfilerCore/TraceFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek::WindowOpener {

namespace {

// The process's one opener: windows open from the application delegate, the File menu and the
// editor alike, and requests made while the application is still launching must not be lost.
struct Opener {
    OpenDocument open;
    OpenWindow openWindow;
    OpenInEditor openInEditor;
    OpenQuery openQuery;
    std::vector<TraceDocumentRequest> queued;
    TraceDocumentBounds traceBounds = TraceDocumentBounds::forThisComputer();
};

Opener& opener() {
    static Opener o;
    return o;
}

QCoro::Task<> loadTraceDocumentAndShow(QString path) {
    // The window opens once the events are in their store, made off the main thread.
    QCoro::Task<std::expected<TraceDocumentLoader::PreparedDocument, AppError>> loading =
        TraceDocumentLoader::loadForWindow(path, opener().traceBounds, TraceViewModel::maxRowsSetting());
    std::expected<TraceDocumentLoader::PreparedDocument, AppError> loaded = co_await std::move(loading);
    const QFileInfo file(path);
    if (!loaded) {
        alert(u"Couldn't open \u201C"_s + file.fileName() + u"\u201D"_s, userMessage(loaded.error()));
        co_return;
    }
    // The title is the file's name without the trace extension; a plain Save writes back to it.
    const QUuid id = OpenDocuments::shared().add(std::move(loaded->document), std::move(loaded->store),
                                                 file.completeBaseName(), path);
    show(TraceDocumentRequest{id});
}

} // namespace

void alert(const QString& title, const QString& message, QWidget* parent) {
    ModalAlert a;
    a.text = title;
    a.informativeText = message;
    a.buttons = {u"OK"_s};
    a.style = ModalAlert::Style::warning;
    Modal::run(a, parent);
}

void install(OpenDocument open) {
    Opener& o = opener();
    o.open = open;
    if (o.queued.empty() || !open) return;
    std::vector<TraceDocumentRequest> taken;
    taken.swap(o.queued);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [open = std::move(open), taken = std::move(taken)] {
            for (const TraceDocumentRequest& request : taken)
                open(request);
        },
        Qt::QueuedConnection);
}

void show(const TraceDocumentRequest& request) {
    Opener& o = opener();
    if (o.open)
        o.open(request);
    else
        o.queued.push_back(request);
}

void setTraceBounds(TraceDocumentBounds bounds) {
    opener().traceBounds = bounds;
}

void setOpenWindow(OpenWindow open) {
    opener().openWindow = std::move(open);
}

void openWindow(SingleWindow window) {
    if (const OpenWindow& open = opener().openWindow) open(window);
}

void setEditor(OpenInEditor files, OpenQuery query) {
    opener().openInEditor = std::move(files);
    opener().openQuery = std::move(query);
}

void clear() {
    opener() = Opener{};
}

QString nameFilter() {
    return u"Trace Documents (*."_s + TraceFile::fileExtension + u")"_s;
}

bool isTraceDocument(const QString& path) {
    return QFileInfo(path).suffix().toLower() == TraceFile::fileExtension;
}

void openFile(const QString& path) {
    if (!isTraceDocument(path)) {
        if (const OpenInEditor& open = opener().openInEditor) open({path});
        return;
    }
    // Each file loads in its own task; its window opens when its own load is done.
    loadTraceDocumentAndShow(path);
}

void chooseAndOpen(QWidget* parent) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::openFiles;
    request.title = u"Open Trace"_s;
    request.nameFilters = {nameFilter()};
    for (const QString& path : Modal::choose(request, parent))
        openFile(path);
}

void handle(const QUrl& url) {
    // The link is ours in any letter case of its scheme; the parser reads it as written.
    if (url.scheme().compare(u"orvek"_s, Qt::CaseInsensitive) != 0) return;
    QUrl normal = url;
    normal.setScheme(u"orvek"_s);
    const auto link = AppURL::parse(normal);
    if (!link) return;
    if (const auto* query = std::get_if<AppURL::NewQuery>(&link->value))
        if (const OpenQuery& open = opener().openQuery) open(*query);
    // A later turn, so a link handed over during start-up finds the editor window's opener.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { openWindow(SingleWindow::editor); });
}

} // namespace orvek::WindowOpener
