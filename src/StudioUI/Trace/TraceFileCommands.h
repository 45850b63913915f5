#pragma once
// The File menu's opening, closing and saving group, in the bar of every window that isn't the
// editor window (which builds the same group around its own tabs): "Open…", "Open Folder…", "Open
// Trace…", "Open Server Trace File…", then "Close", "Close Window", "Save", "Save As…" and "Export
// Rows" ▸ "CSV…" / "JSON…". Each item acts on the window whose bar holds it: Save, Save As… and
// Export Rows on that window's trace, and only while it has one. The trace half ("Open Trace…",
// "Open Server Trace File…", "Export Rows") is also offered to the editor window's group. Main
// thread only.

#include "ProfilerCore/TraceExport.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace orvek {

class KeymapStore;
class TraceViewModel;

struct TraceFileCommandsContext {
    // "Open…": the editor's open chooser for files of any kind; "Open Folder…": its folder chooser,
    // then the editor window comes forward.
    std::function<void()> openFiles;
    std::function<void()> openFolder;
    // The trace of the window the bar belongs to; none, or none given: the window has no trace.
    std::function<TraceViewModel*()> trace;
    // Saving and exporting that trace; none: the trace file actions themselves.
    std::function<void(TraceViewModel&, bool saveAs, QWidget* window)> save;
    std::function<void(TraceViewModel&, ExportFormat, QWidget* window)> exportRows;
    // The keymap our fixed chords give way to; none: the chords as they stand.
    KeymapStore* keys = nullptr;
};

class TraceFileCommands : public QObject {
    Q_OBJECT
public:
    static QKeySequence openTraceKeys() { return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O); }
    static QKeySequence openServerFileKeys() {
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_O);
    }
    // The object name of the opening group's last item: the application's own File items follow it.
    static QString openingEndName() { return QStringLiteral("openServerTraceFileCommand"); }

    // Lives as long as `bar`, once installed.
    explicit TraceFileCommands(TraceFileCommandsContext context, QObject* parent = nullptr);

    // Puts the group at the top of the bar's File menu, made when the bar has none.
    void install(QMenuBar* bar);
    // The item of a title, "CSV…" and "JSON…" included; none when there is none.
    QAction* item(const QString& title) const;
    // Save, Save As… and Export Rows follow whether the window has a trace (also on every show of
    // the menu and whenever the window is shown, activated or given new content).
    void refresh();

    // The trace half for a File menu of its own: "Open Trace…" (the trace document chooser over
    // `window`), "Open Server Trace File…" (that single window, brought forward when open), and the
    // "Export Rows" submenu over `trace` (its items disabled while there is none).
    static QAction* makeOpenTrace(QWidget* window, QObject* parent);
    static QAction* makeOpenServerFile(QObject* parent);
    static QMenu* makeExportMenu(std::function<TraceViewModel*()> trace,
                                 std::function<void(TraceViewModel&, ExportFormat, QWidget*)> exportRows,
                                 QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* add(QMenu* menu, const QString& title, const QKeySequence& keys);
    TraceViewModel* currentTrace() const;

    TraceFileCommandsContext m_context;
    QPointer<QWidget> m_window;
    QPointer<QMenu> m_file;
    QAction* m_save = nullptr;
    QAction* m_saveAs = nullptr;
    QMenu* m_export = nullptr;
};

} // namespace orvek
