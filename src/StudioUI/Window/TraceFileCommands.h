#pragma once
// The File menu's opening, closing and saving group, in the bar of every window that isn't the
// editor window (which builds the same group around its own tabs): "Open…", "Open Folder…", "Open
// Trace…", "Open Server Trace File…", then "Close", "Close Window", "Save", "Save As…" and "Export
// Rows" ▸ "CSV…" / "JSON…". Each item acts on the window whose bar holds it: Save, Save As… and
// Export Rows on the trace of that window when it is a TraceHolder, and only while it has one. The
// trace half ("Open Trace…", "Export Rows") is also offered to the editor window's group. The
// opening items after "Open Trace…" are the tool registry's File menu items ("Open Server Trace
// File…"), as in the editor window's group. Main thread only.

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

class EditorDoors;
class KeymapStore;
class StudioWindows;
class TraceViewModel;

class TraceFileCommands : public QObject {
    Q_OBJECT
public:
    static QKeySequence openTraceKeys() { return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O); }
    // The object name of the opening group's last item: the application's own File items follow it.
    static QString openingEndName() { return QStringLiteral("openServerTraceFileCommand"); }

    // "Open…" and "Open Folder…" go to the editor's choosers; the fixed chords give way to `keys`
    // (none: the chords as they stand). Lives as long as `bar`, once installed.
    // The trace items open through `windows`.
    TraceFileCommands(EditorDoors& editor, StudioWindows& windows, KeymapStore* keys,
                      QObject* parent = nullptr);

    // Puts the group at the top of the bar's File menu, made when the bar has none.
    void install(QMenuBar* bar);
    // The item of a title, "CSV…" and "JSON…" included; none when there is none.
    QAction* item(const QString& title) const;
    // Save, Save As… and Export Rows follow whether the window has a trace (also on every show of
    // the menu and whenever the window is shown, activated or given new content).
    void refresh();

    // The trace half for a File menu of its own: "Open Trace…" (the trace document chooser over
    // `window`) and the "Export Rows" submenu over `trace` (its items disabled while there is none).
    static QAction* makeOpenTrace(StudioWindows& windows, QWidget* window, QObject* parent);
    static QMenu* makeExportMenu(std::function<TraceViewModel*()> trace,
                                 std::function<void(TraceViewModel&, ExportFormat, QWidget*)> exportRows,
                                 QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* add(QMenu* menu, const QString& title, const QKeySequence& keys);
    TraceViewModel* currentTrace() const;

    EditorDoors& m_editor;
    StudioWindows& m_windows;
    KeymapStore* m_keys = nullptr;
    QPointer<QWidget> m_window;
    QPointer<QMenu> m_file;
    QAction* m_save = nullptr;
    QAction* m_saveAs = nullptr;
    QMenu* m_export = nullptr;
};

} // namespace orvek
