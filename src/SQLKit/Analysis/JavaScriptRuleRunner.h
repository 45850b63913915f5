#pragma once
#include "SQLKit/Analysis/CustomRuleOutcome.h"
#include "SQLKit/Analysis/CustomRuleSpec.h"
#include "SQLKit/Analysis/JavaScriptRuleSession.h"
#include "SQLKit/Lexing/Token.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class AnalysisContext;

// Runs the users' JavaScript analysis rules. Each evaluation gets a fresh JavaScriptCore engine on
// a thread of its own, sees only a frozen description of the script (no host functions: no files,
// network or processes) and is stopped by the engine after its limit; the analysis waits no longer
// than the budget and switches an overrunning rule off in the session.
namespace JavaScriptRuleRunner {

// The context as the analysis hands it to the engine: the text as it stands and the tokens and
// statements as plain numbers, which the engine takes as typed arrays without parsing anything. The
// engine makes each part of the context a rule receives (the same objects the JSON form describes)
// when the rule first reads it, and ahead of the rule the parts its source names, so that a rule's
// budget is spent on the rule. Made once per analysis and shared by its rules' evaluations.
struct PackedContext {
    QString text;
    std::vector<std::uint8_t> kinds; // per token in the array: its TokenKind
    std::vector<std::int32_t> spans; // per token: offset, length
    // Per token: the first token with the same text, itself when none came before. A script repeats
    // a few spellings over and over, and the engine makes each once.
    std::vector<std::int32_t> firsts;
    // Per statement: offset, length, first token, token count, and where its kind ends in `kinds`.
    std::vector<std::int32_t> statements;
    QString statementKinds; // the statements' kinds, one after another
    QString schemaJSON;     // the schema part of the JSON form: "null" or an object
};

// The time one rule evaluation may take, as the analysis sees it.
inline constexpr std::chrono::milliseconds budget{200};

struct Evaluation {
    enum class Kind { value, failed, timedOut };
    Kind kind = Kind::failed;
    std::optional<QJsonValue> value; // value: the rule's result; none when it wasn't JSON
    QString failure;                 // failed: why
    // Expires when the evaluating thread has let go of everything it held.
    std::weak_ptr<const void> worker;
};

// Findings and problems of a validated rule result.
struct Validated {
    std::vector<AnalysisFinding> findings;
    QStringList problems;
    bool operator==(const Validated&) const = default;
};

struct StagedContext;

// A run of the rules begun before the analysis has built its context: the first rule's engine starts
// at once, on the text alone, and makes the tokens while the analysis builds its context, which it
// then hands over with `provide`. Move-only; a run dropped before it was provided lets its threads go.
class Pending {
public:
    Pending(Pending&&) noexcept = default;
    Pending& operator=(Pending&&) noexcept = default;
    ~Pending();

    // Hands the rules the statements and schema of `ctx`, made from the text the run began with.
    // Reads `ctx` here and never after; at most once.
    void provide(const AnalysisContext& ctx);
    // Waits for the outcome; call once, after `provide`.
    CustomRuleOutcome wait();

private:
    friend Pending start(const std::vector<CustomRuleSpec>&, const QString&,
                         const QHash<QString, AnalysisSeverity>&, JavaScriptRuleSession&,
                         std::chrono::nanoseconds);
    Pending() = default;
    void abandon();

    std::shared_ptr<StagedContext> m_context; // none when no rule needs one
    std::function<CustomRuleOutcome()> m_outcome;
};

CustomRuleOutcome run(const std::vector<CustomRuleSpec>& rules, const AnalysisContext& ctx,
                      const QHash<QString, AnalysisSeverity>& severities, JavaScriptRuleSession& session,
                      std::chrono::nanoseconds budget);
// The same run begun on a thread of its own over `text`, so that the caller can build the analysis
// context and do other work meanwhile; `rules` and `session` must outlive the returned run.
Pending start(const std::vector<CustomRuleSpec>& rules, const QString& text,
              const QHash<QString, AnalysisSeverity>& severities, JavaScriptRuleSession& session,
              std::chrono::nanoseconds budget);

// Evaluates one rule's source against the context JSON. Blocks for at most 3 seconds plus the budget.
Evaluation evaluate(const QString& source, const QString& contextJSON, std::chrono::nanoseconds budget);
// The same against the packed context, which the evaluation keeps alive while it runs.
Evaluation evaluate(const QString& source, std::shared_ptr<const PackedContext> context,
                    std::chrono::nanoseconds budget);

// The engine's execution time limit, engaged when the engine exports it.
bool hasEngineTimeLimit();

// Sizes the engine's heap for the rules' engines, each of which makes a whole context at once and
// is dropped after one rule. The engine reads its options from the environment once, when the first
// engine starts, and setting a variable while other threads read the environment can crash: call
// from main() before any thread starts (the application and benchmark mains do). A value already in
// the environment is kept.
void setUpEngine();

// --- the contract with rule authors
// The JSON text of the context a rule receives (before the engine slices and freezes it).
QString contextData(const AnalysisContext& ctx);
// The same context as shorter JSON: the text, one letter per token for its kind and the tokens'
// offsets and lengths, from which the engine builds the very objects the JSON form describes. It is
// several times shorter, and the engine reads it several times faster. `evaluate` takes either form;
// both are built whole and frozen before the rule runs.
QString compactContextData(const AnalysisContext& ctx);
// The same context in the packed form.
PackedContext packedContextData(const AnalysisContext& ctx);
// Its two halves: the text and its tokens (`tokens` as the lexer gives them for `text`), which need
// no analysis context, and the statements and schema.
void packTokens(const QString& text, const std::vector<Token>& tokens, PackedContext& to);
void packStatements(const AnalysisContext& ctx, PackedContext& to);
// "keyword", "identifier", ..., "batchSeparator".
QString kindName(TokenKind kind);
// Appends `text` as a JSON string literal; U+2028 and U+2029 escaped, other non-ASCII kept.
void appendString(QStringView text, QString& to);
// Checks a rule's result and turns it into findings; bad elements are dropped and summed up.
Validated validate(const std::optional<QJsonValue>& value, const CustomRuleSpec& spec, qsizetype textLength);

} // namespace JavaScriptRuleRunner
} // namespace orvek
