#pragma once
// The problems of one editor, kept per source (local checks, server validation, the last run, code
// analysis), merged by range, and moved or dropped by every edit so markers stay on their text.
// Main thread only.

#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class DiagnosticsStrip;
class ProblemCounterView;

// A rule command the quick-fix menu offers for a rule found at the caret.
struct AnalysisRuleCommand {
    enum class Kind { disable, explain };
    Kind kind = Kind::disable;
    QString ruleID;
    bool operator==(const AnalysisRuleCommand&) const = default;
};

// An area that shows a tool tip, and its text.
struct TipArea {
    QRect rect;
    QString text;
    bool operator==(const TipArea&) const = default;
};

class EditorDiagnosticsState {
public:
    using Source = SQLDiagnostic::Source;
    // Told after each merge: the editor that owns the state, which outlives it.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void diagnosticsChanged() = 0;
    };
    using Analyze =
        std::function<std::vector<SQLDiagnostic>(const QString&, const std::optional<SchemaSnapshot>&)>;

    // Replaces one source's list: the producer's source field is overwritten and the list sorted
    // by range. An empty list onto an empty source changes nothing and notifies nobody.
    void set(std::vector<SQLDiagnostic> list, Source source);
    // Rebuilds `all` from the sources (earlier source first among equal ranges) and notifies.
    void merge();
    // Follows one edit: `edited` is the range in the new text, `delta` the change in length.
    // Scintilla reports a replacement as a deletion and an insertion, so the lists change here
    // and `settleEdits` merges and notifies once the whole change is in, only when they differ.
    void edit(TextRange edited, qsizetype delta);
    void settleEdits();

    const std::vector<SQLDiagnostic>& list(Source source) const { return bySource[size_t(source)]; }
    const std::vector<SQLDiagnostic>& all() const { return *m_all; }
    // The same list, shared: a worker reads it while a later merge makes a new one.
    std::shared_ptr<const std::vector<SQLDiagnostic>> sharedAll() const { return m_all; }

    // Range order: by start, then by end.
    static bool before(const SQLDiagnostic& a, const SQLDiagnostic& b);
    // The tip text of one problem; `ruleTitle` names a known analysis rule.
    static QString tipText(const SQLDiagnostic& d,
                           const std::function<std::optional<QString>(const QString&)>& ruleTitle);
    // The texts of the areas near a point (1 unit beside, 2 above or below), each once, in order.
    static QString tipAt(const std::vector<TipArea>& areas, QPoint point);

    std::array<std::vector<SQLDiagnostic>, 4> bySource;
    bool localEnabled = true;
    quint64 generation = 0;
    quint64 revision = 0; // raised by every merge and edit: whatever draws the problems keys on it
    bool gutterUpdatePending = false;
    quint64 localRequest = 0;    // raised to cancel the pending local check
    quint64 analysisRequest = 0; // raised to cancel the pending analysis
    quint64 assistRequest = 0;   // raised to cancel the pending assist refresh
    Analyze analyze;
    std::function<void(const AnalysisRuleCommand&)> onAnalysisCommand;
    std::vector<qsizetype> lines; // the 0-based line of each entry of all()
    bool linesStale = true;
    Listener* listener = nullptr;
    QPointer<DiagnosticsStrip> marks;
    QPointer<ProblemCounterView> counter;
    bool viewsInstalled = false;

private:
    std::shared_ptr<const std::vector<SQLDiagnostic>> m_all =
        std::make_shared<const std::vector<SQLDiagnostic>>();
    std::optional<std::array<std::vector<SQLDiagnostic>, 4>> m_beforeEdits;
};

} // namespace orvek
