#pragma once
// Whether the application may quit, asked on every road out (Quit, the last window closed, the
// session ending). One kind of question per pass, in this order: open transactions (tab by tab),
// pending grid edits, files with unsaved changes, trace windows with unsaved events (window by
// window); only when nothing is left to ask are running traces stopped, at most `stopLimit` long.
// A trace answered once is not asked about again while the same quit goes on. Cancel at any
// question keeps everything, traces too. A reply of `later` means work is under way: when it
// succeeds the flow asks to quit again (`quitRequested`), when the traces have stopped it answers
// yes (`quitConfirmed`); a failure keeps the application running. Main thread only.

#include "StudioUI/Studio/OpenTraceWindows.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>
#include <vector>

class QWidget;

namespace orvek {

class EditorHub;
class TraceRegistry;
class TraceViewModel;

enum class TerminateReply { now, cancel, later };

class QuitFlow : public QObject {
    Q_OBJECT
public:
    // `windows` outlives the flow; live windows among them are asked about, others passed over.
    QuitFlow(EditorHub& hub, TraceRegistry& traces, const OpenTraceWindows& windows,
             QObject* parent = nullptr);

    std::chrono::milliseconds stopLimit{5000};

    // One pass. Never blocks on work: a question is modal, the work after it runs on.
    TerminateReply shouldTerminate();

    // The editor's share alone: a reply when it asked something that needs work or was cancelled,
    // none when nothing is left (or the user chose not to save, which also saves the session).
    std::optional<TerminateReply> editorReply();

Q_SIGNALS:
    // Work after an answer succeeded: take another pass.
    void quitRequested();
    // The traces have stopped or the limit passed: the process may end.
    void quitConfirmed();

private:
    QWidget* window() const;
    std::optional<TerminateReply> traceReply();
    bool answered(const TraceViewModel* model) const;

    EditorHub& m_hub;
    TraceRegistry& m_traces;
    const OpenTraceWindows& m_windows;
    bool m_stopping = false;
    bool m_continuing = false; // the next pass goes on with a quit whose work succeeded
    std::vector<QPointer<TraceViewModel>> m_tracesAnswered;
};

} // namespace orvek
