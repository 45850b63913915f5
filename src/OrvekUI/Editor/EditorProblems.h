#pragma once
// The problems of one editor pane: its lists by source (EditorDiagnosticsState), the local checks
// and code analysis run in the background after edits, each problem's line, going to the next or
// previous problem with its flash, and the views that show them beside the text (the scroll bar's
// strip and the counter). It reads the text through its Client, the pane, and tells it when the
// problems change; what draws them over the text is the pane's. Main thread only.

#include "AppLogic/Async/SingleFlight.h"
#include "OrvekUI/Editor/EditorDelays.h"
#include "OrvekUI/Editor/EditorDiagnosticsState.h"
#include "OrvekUI/Editor/SQLEditorServices.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Text/TextRange.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QThreadPool;

namespace orvek {

class DiagnosticsStrip;
class LineLexCache;
class LongLineView;
class ProblemCounterView;
class SQLTextView;
class Utf16Positions;

class EditorProblems : public QObject, public EditorDiagnosticsState::Listener {
    Q_OBJECT
public:
    // What the problems read of the pane and ask it to do.
    class Client {
    public:
        virtual const QString& text() const = 0;
        virtual TextRange selection() const = 0;
        virtual void setSelection(TextRange range) = 0;
        // Problems are kept for T-SQL alone.
        virtual bool runsSQL() const = 0;
        virtual const EditorDelays& delays() const = 0;
        // The pool the checks run on; none: Qt's global one.
        virtual QThreadPool* checkPool() const = 0;
        virtual EditorCompletionContext completionContext() const = 0;
        // Takes in an insertion Scintilla has just made: problems move with each edit.
        virtual void takeInPendingEdit() const = 0;
        virtual const LineLexCache& lexCache() const = 0;
        // The view of long lines in front of the text, while it shows.
        virtual LongLineView* longLineView() const = 0;
        // The gutter's width follows the line count, the problems' lines among what it shows.
        virtual void updateGutterWidth() = 0;
        virtual void scheduleTooltipRefresh() = 0;
        // After the views beside the text took in a change of the problems.
        virtual void problemsChanged() = 0;

    protected:
        ~Client() = default;
    };

    EditorProblems(Client& client, SQLTextView& view, const Utf16Positions& positions);
    ~EditorProblems() override;

    // Replaces one source's problems (the window's live validation and run dispatch call this).
    void set(std::vector<SQLDiagnostic> list, SQLDiagnostic::Source source);
    // The merged problems; empty unless the language is T-SQL.
    const std::vector<SQLDiagnostic>& all() const;
    // The same list, shared: a worker or a paint reads it while a later merge makes a new one.
    std::shared_ptr<const std::vector<SQLDiagnostic>> sharedAll() const { return m_state.sharedAll(); }
    // Raised whenever the problems change or follow an edit, after taking in an edit still pending.
    quint64 revision() const;
    // Whether the pane keeps problems at all (its language is T-SQL).
    bool applies() const { return m_client.runsSQL(); }
    qsizetype lineCount() const;
    // The 0-based lines whose gutter carries the run-error icon.
    std::vector<qsizetype> runErrorLines();
    // The same lines from `first` to `last`, reading only the problems on them: what a gutter paint
    // asks for its shown lines.
    std::vector<qsizetype> runErrorLines(qsizetype first, qsizetype last);
    // Each problem with its 0-based line (LF lines); empty unless the language is T-SQL.
    std::vector<std::pair<SQLDiagnostic, qsizetype>> lines();
    // The same lines alone, entry for entry beside all(), without copying the problems: what each
    // paint of the gutter and the scroller reads.
    const std::vector<qsizetype>& lineNumbers();

    // One edit of the text, in the new text, and the change in length; settleEdits once the whole
    // change is in.
    void didEdit(TextRange edited, qsizetype delta);
    void settleEdits() { m_state.settleEdits(); }

    // Local checks and code analysis.
    bool localEnabled() const { return m_state.localEnabled; }
    void setLocalEnabled(bool on);
    void scheduleLocal(int delayMs);
    const EditorDiagnosticsState::Analyze& codeAnalysis() const { return m_state.analyze; }
    void setCodeAnalysis(EditorDiagnosticsState::Analyze analyze);
    void scheduleAnalysis(int delayMs);
    const std::function<void(const AnalysisRuleCommand&)>& onAnalysisCommand() const {
        return m_state.onAnalysisCommand;
    }
    void setOnAnalysisCommand(std::function<void(const AnalysisRuleCommand&)> handler) {
        m_state.onAnalysisCommand = std::move(handler);
    }
    // The pool the checks run on now.
    QThreadPool* checkThreads() const;
    // A longer text is not checked.
    static constexpr qsizetype maxCheckedLength = 1'000'000;

    // Moves the caret to the next or previous problem and flashes it; false (and a beep) with none.
    bool goTo(bool forward);
    // The range flashed after going to a problem, while it shows.
    std::optional<TextRange> flashedRange() const { return m_flash; }

    // The strip over the scroll bar and the counter, made with the first problems.
    DiagnosticsStrip* strip() const;
    ProblemCounterView* counter() const;
    bool viewsInstalled() const { return m_state.viewsInstalled; }
    void layoutViews();
    // The problems merged anew (also after a change of language).
    void diagnosticsChanged() override;

    EditorDiagnosticsState& state() { return m_state; }

private:
    void installViews();

    Client& m_client;
    SQLTextView& m_view;
    const Utf16Positions& m_positions;
    EditorDiagnosticsState m_state;
    std::optional<TextRange> m_flash;
    quint64 m_flashRequest = 0;
    // The background passes over the whole text, each one run at a time.
    SingleFlight m_localFlight;
    SingleFlight m_analysisFlight;
};

} // namespace orvek
