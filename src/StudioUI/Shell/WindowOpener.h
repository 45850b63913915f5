#pragma once
// Opening files, links and the trace document windows for code that has no window of its own,
// and the warning alert of failures that have no window either. The composition makes one opener
// over the windows it opens into (the targets) and hands it to whoever opens through it: the
// application's delegate, the server trace file window, the studio's File menus. Trace documents
// load off the main thread into their own windows; every other file goes to the editor window.
// Main thread.

#include "AppLogic/Trace/TraceDocumentBounds.h"
#include "AppLogic/Trace/TraceDocumentRequest.h"
#include "AppLogic/Urls/AppURL.h"
#include "StudioUI/Shell/SingleWindow.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QWidget;

namespace orvek {

class OpenDocuments;
class TimeSource;

// Where the opener's windows, files and links go: the application's windows.
class WindowOpenerTargets {
public:
    // The document's own window, made on first asking and brought forward after.
    virtual void showTraceDocument(const TraceDocumentRequest& request) = 0;
    // One of the single windows (the editor among them), brought forward.
    virtual void showSingleWindow(SingleWindow window) = 0;
    // The editor window's file opening: plans as plan tabs, other files as editor tabs.
    virtual void openInEditor(const QStringList& paths) = 0;
    // A link's new query tab in the editor window.
    virtual void openLinkQuery(const AppURL::NewQuery& query) = 0;

protected:
    ~WindowOpenerTargets() = default;
};

class WindowOpener : public QObject {
    Q_OBJECT
public:
    // `targets` and `documents` outlive the opener; a trace document read by openFile is parked in
    // `documents` (where its window takes it from); `bounds`: how much of a trace document openFile
    // opens.
    // `time`: the clock the reading panel of a long trace read comes up by; none: the live one.
    WindowOpener(WindowOpenerTargets& targets, OpenDocuments& documents,
                 TraceDocumentBounds bounds = TraceDocumentBounds::forThisComputer(),
                 std::shared_ptr<TimeSource> time = nullptr, QObject* parent = nullptr);

    // A warning alert: the title as its message, the message as its informative text, one OK button;
    // run modally through Modal (which answers it in test hosts).
    static void alert(const QString& title, const QString& message, QWidget* parent = nullptr);
    // The type of trace documents, as the choosers filter by it: "Trace Documents (*.orvektrace)".
    static QString nameFilter();
    // A path (or URL) whose extension, in any letter case, is the trace documents' own.
    static bool isTraceDocument(const QString& path);
    // The open chooser for trace documents (several, files only): the paths chosen, none on Cancel.
    static QStringList chooseTraces(QWidget* parent = nullptr);

    // Opens a document window for the request.
    void show(const TraceDocumentRequest& request);
    // Shows one of the single windows.
    void openWindow(SingleWindow window);
    // One file, by its extension: a trace document is read and decoded off the main thread, then
    // opens in its own document window ("Couldn't open “name.orvektrace”" with the reason when it
    // can't be read); a read that takes a while shows the reading panel until the window opens, and
    // its Cancel opens nothing. Anything else goes to the editor. Returns at once.
    void openFile(const QString& path);
    // The open chooser for trace documents, each chosen then opened as openFile does.
    void chooseAndOpen(QWidget* parent = nullptr);
    // An application link (orvek://, in any letter case): a new query opens its tab in the editor,
    // and both kinds bring the editor window forward a main-loop turn later. Anything else does
    // nothing.
    void handle(const QUrl& url);

private:
    WindowOpenerTargets& m_targets;
    OpenDocuments& m_documents;
    TraceDocumentBounds m_bounds;
    std::shared_ptr<TimeSource> m_time;
};

} // namespace orvek
