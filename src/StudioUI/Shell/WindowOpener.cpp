#include "StudioUI/Shell/WindowOpener.h"

#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceDocumentLoader.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "ProfilerCore/TraceFile.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <expected>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QCoro::Task<> loadTraceDocumentAndShow(QPointer<WindowOpener> opener, OpenDocuments* documents, QString path,
                                       TraceDocumentBounds bounds) {
    // The window opens once the events are in their store, made off the main thread.
    QCoro::Task<std::expected<TraceDocumentLoader::PreparedDocument, AppError>> loading =
        TraceDocumentLoader::loadForWindow(path, bounds, TraceViewModel::maxRowsSetting());
    std::expected<TraceDocumentLoader::PreparedDocument, AppError> loaded = co_await std::move(loading);
    // The application ended while the file was read: nothing is left to open it in.
    if (!opener) co_return;
    const QFileInfo file(path);
    if (!loaded) {
        WindowOpener::alert(u"Couldn't open \u201C"_s + file.fileName() + u"\u201D"_s,
                            userMessage(loaded.error()));
        co_return;
    }
    // The title is the file's name without the trace extension; a plain Save writes back to it.
    const QUuid id =
        documents->add(std::move(loaded->document), std::move(loaded->store), file.completeBaseName(), path);
    opener->show(TraceDocumentRequest{id});
}

} // namespace

WindowOpener::WindowOpener(WindowOpenerTargets& targets, OpenDocuments& documents, TraceDocumentBounds bounds,
                           QObject* parent)
    : QObject(parent)
    , m_targets(targets)
    , m_documents(documents)
    , m_bounds(bounds) {}

void WindowOpener::alert(const QString& title, const QString& message, QWidget* parent) {
    ModalAlert a;
    a.text = title;
    a.informativeText = message;
    a.buttons = {u"OK"_s};
    a.style = ModalAlert::Style::warning;
    Modal::run(a, parent);
}

QString WindowOpener::nameFilter() {
    return u"Trace Documents (*."_s + TraceFile::fileExtension + u")"_s;
}

bool WindowOpener::isTraceDocument(const QString& path) {
    return QFileInfo(path).suffix().toLower() == TraceFile::fileExtension;
}

QStringList WindowOpener::chooseTraces(QWidget* parent) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::openFiles;
    request.title = u"Open Trace"_s;
    request.nameFilters = {nameFilter()};
    return Modal::choose(request, parent);
}

void WindowOpener::show(const TraceDocumentRequest& request) {
    m_targets.showTraceDocument(request);
}

void WindowOpener::openWindow(SingleWindow window) {
    m_targets.showSingleWindow(window);
}

void WindowOpener::openFile(const QString& path) {
    if (!isTraceDocument(path)) {
        m_targets.openInEditor({path});
        return;
    }
    // Each file loads in its own task; its window opens when its own load is done.
    loadTraceDocumentAndShow(this, &m_documents, path, m_bounds);
}

void WindowOpener::chooseAndOpen(QWidget* parent) {
    for (const QString& path : chooseTraces(parent))
        openFile(path);
}

void WindowOpener::handle(const QUrl& url) {
    // The link is ours in any letter case of its scheme; the parser reads it as written.
    if (url.scheme().compare(u"orvek"_s, Qt::CaseInsensitive) != 0) return;
    QUrl normal = url;
    normal.setScheme(u"orvek"_s);
    const auto link = AppURL::parse(normal);
    if (!link) return;
    if (const auto* query = std::get_if<AppURL::NewQuery>(&link->value)) m_targets.openLinkQuery(*query);
    // A later turn, so a link handed over during start-up finds the editor window made.
    QTimer::singleShot(0, this, [this] { openWindow(SingleWindow::editor()); });
}

} // namespace orvek
