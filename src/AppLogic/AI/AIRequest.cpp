/*
 * Builds a request in one pass: `chosenSQL` settles which part of the tab's text counts, then the
 * action decides what, if anything, joins it as extra text. The overload taking a run model copies
 * its messages and plans and hands them to the overload that works on plain values, so the choice
 * itself never touches the model. `make` returns a request even when a needed part is missing, so
 * `isUsable` has to be asked with the same action before sending.
 */
#include "AppLogic/AI/AIRequest.h"

#include "AppLogic/AI/AIPrompts.h"
#include "AppLogic/AI/AIRedaction.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include "TextKit/Unicode.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A selection holding nothing but white space still wins over the statement at the caret, so the
// result can be empty.
QString chosenSQL(const QString& text, qsizetype location, qsizetype length, qsizetype cursor) {
    if (length >= 1 && location >= 0 && location + length <= text.size())
        return Unicode::trimmedWhitespaceAndLineBreaks(QStringView(text).mid(location, length)).toString();
    // A caret outside the text is pulled to the nearer end: 12 in a text of 10 characters becomes
    // 10.
    const qsizetype caret = std::clamp<qsizetype>(cursor, 0, text.size());
    const auto tokens = Lexer::tokenize(text);
    if (const auto statement = StatementSplitter::statement(caret, text, tokens))
        return Unicode::trimmedWhitespaceAndLineBreaks(
                   QStringView(text).mid(statement->range.start, statement->range.length()))
            .toString();
    return Unicode::trimmedWhitespaceAndLineBreaks(text).toString();
}

bool isSpaceSlashOrStar(QChar c) {
    return c == u' ' || c == u'/' || c == u'*';
}

// The comment lines of the selection as one sentence: comment markers go, SQL lines stay.
QString description(const QString& sql) {
    QStringList kept;
    for (const QString& line : sql.split(u'\n', Qt::SkipEmptyParts)) {
        QStringView part = Unicode::trimmedWhitespace(line);
        if (part.startsWith(u"--")) part = part.mid(2);
        while (!part.isEmpty() && isSpaceSlashOrStar(part.front()))
            part = part.mid(1);
        while (!part.isEmpty() && isSpaceSlashOrStar(part.back()))
            part.chop(1);
        if (!part.isEmpty()) kept.append(part.toString());
    }
    return kept.join(u' ');
}

} // namespace

AIRequest AIRequest::make(AIAction action, const QString& text, qsizetype selectionLocation,
                          qsizetype selectionLength, qsizetype cursor, const QueryRunModel* run) {
    std::optional<Run> input;
    if (run) input = Run{run->messages(), run->planDocuments()};
    return make(action, text, selectionLocation, selectionLength, cursor, input);
}

AIRequest AIRequest::make(AIAction action, const QString& text, qsizetype selectionLocation,
                          qsizetype selectionLength, qsizetype cursor, const std::optional<Run>& run) {
    const QString sql = chosenSQL(text, selectionLocation, selectionLength, cursor);
    switch (action) {
    case AIAction::explain:
    case AIAction::chat:
        return {sql, std::nullopt};
    case AIAction::optimize:
        return {sql, run ? AIPrompts::planSummary(run->planDocuments, 8) : std::nullopt};
    case AIAction::reviewPlan:
        // With no plan in the run the request falls back to the bare SQL, which `isUsable` rejects
        // for this action.
        if (run && !run->planDocuments.empty()) return plan(run->planDocuments);
        return {sql, std::nullopt};
    case AIAction::fixError: {
        if (!run) return {sql, std::nullopt};
        QStringList errors;
        // Server errors can quote table data, so each one is redacted before it joins the request.
        // Messages of other kinds stay out.
        for (const RunMessage& message : run->messages)
            if (message.kind == RunMessage::Kind::error) errors.append(AIRedaction::redact(message.text));
        if (errors.isEmpty()) return {sql, std::nullopt};
        return {sql, errors.join(u'\n')};
    }
    case AIAction::write:
        return {QString(), description(sql)};
    }
    return {sql, std::nullopt};
}

AIRequest AIRequest::plan(const std::vector<PlanDocument>& documents) {
    QStringList texts;
    for (const PlanDocument& document : documents)
        for (const PlanStatement& statement : document.statements) {
            // Statements without plan nodes add no text here, yet the summary below still receives
            // the whole documents.
            if (!statement.nodes) continue;
            const QString text = statement.text();
            const QStringView trimmed = Unicode::trimmedWhitespaceAndLineBreaks(text);
            if (!trimmed.isEmpty()) texts.append(trimmed.toString());
        }
    return {texts.join(u"\n\n"_s), AIPrompts::planSummary(documents, 12)};
}

bool AIRequest::isUsable(AIAction action) const {
    // An empty extra counts as none; `description` yields an empty string when the chosen lines
    // hold no words.
    const bool hasExtra = extra && !extra->isEmpty();
    switch (action) {
    case AIAction::explain:
    case AIAction::optimize:
        return !sql.isEmpty();
    case AIAction::reviewPlan:
    case AIAction::write:
        return hasExtra;
    case AIAction::fixError:
        return !sql.isEmpty() && hasExtra;
    case AIAction::chat:
        return true;
    }
    return false;
}

} // namespace orvek
