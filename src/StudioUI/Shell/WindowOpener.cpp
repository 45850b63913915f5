#include "StudioUI/Shell/WindowOpener.h"

#include "AppLogic/Environment/AppError.h"
#include "AppLogic/FileOperations/OrdinaryFile.h"
#include "AppLogic/FileOperations/ReadProgress.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceDocumentReading.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "ProfilerCore/TraceFile.h"
#include "StudioUI/Shell/FileOpenProgress.h"
#include "TextKit/TimeSource.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The window opens as soon as the file's header is read, and shows the events as they are read;
// a file refused before that (unreadable, no trace, too large) only says so, opening nothing.
void readTraceDocumentAndShow(WindowOpener* opener, OpenDocuments* documents, const QString& path,
                              TraceDocumentBounds bounds, std::shared_ptr<TimeSource> time) {
    auto reading = std::make_shared<TraceDocumentReading>(path, bounds);
    TraceDocumentReading* read = reading.get();
    // Until the header is read the file is read whole: a long one shows how far it is, with Cancel.
    // The panel goes once the window opens or the read ends.
    const QFileInfo file(path);
    if (const auto size = OrdinaryFile::size(file.absoluteFilePath())) read->fileProgress()->setTotal(*size);
    QPointer<FileOpenProgress> panel = new FileOpenProgress(file.fileName(), read->fileProgress(), time);
    // Parked at once, so the reading lives as long as its entry or, once taken, its window; its
    // connections to the opener go with it.
    const QUuid id = documents->add(std::move(reading), file.completeBaseName(), path);
    QObject::connect(panel, &FileOpenProgress::cancelRequested, opener, [opener, documents, read, id, panel] {
        // Nothing more comes of the read, and the panel goes on a later turn: it is signalling now.
        read->cancel();
        QObject::disconnect(read, nullptr, opener, nullptr);
        if (panel) panel->hide();
        QTimer::singleShot(0, opener, [documents, id, panel] {
            delete panel.data();
            (void)documents->take(id);
        });
    });
    QObject::connect(read, &TraceDocumentReading::headerRead, opener, [opener, read, id, panel] {
        delete panel.data();
        // From here on the window tells the reading's end.
        QObject::disconnect(read, nullptr, opener, nullptr);
        opener->show(TraceDocumentRequest{id});
    });
    QObject::connect(
        read, &TraceDocumentReading::finished, opener, [opener, documents, read, id, path, panel] {
            delete panel.data();
            if (read->header()) return;
            const QString message = read->error() ? userMessage(*read->error()) : QString();
            // On a later turn: the reading goes with its entry, and is still signalling now.
            QTimer::singleShot(0, opener, [documents, id, message, name = QFileInfo(path).fileName()] {
                (void)documents->take(id);
                WindowOpener::alert(u"Couldn't open \u201C"_s + name + u"\u201D"_s, message);
            });
        });
    read->start();
}

} // namespace

WindowOpener::WindowOpener(WindowOpenerTargets& targets, OpenDocuments& documents, TraceDocumentBounds bounds,
                           std::shared_ptr<TimeSource> time, QObject* parent)
    : QObject(parent)
    , m_targets(targets)
    , m_documents(documents)
    , m_bounds(bounds)
    , m_time(time ? std::move(time) : TimeSource::live()) {}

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
    readTraceDocumentAndShow(this, &m_documents, path, m_bounds, m_time);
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
