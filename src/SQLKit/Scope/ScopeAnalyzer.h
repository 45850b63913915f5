#pragma once
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Scope/AnalysisResult.h"
#include "SQLKit/Scope/CompletionContext.h"
#include "SQLKit/Scope/ContextAtCaret.h"
#include "SQLKit/Scope/DeclaredVariable.h"
#include "SQLKit/Scope/TableRef.h"
#include "SQLKit/Scope/TokenIndexRange.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace orvek {

class LineLexCache;
class TokenWalk;

// Reads the tables, CTEs and variables in scope from T-SQL tokens. Token lists are normally
// without trivia; every function takes the text the tokens were lexed from.
namespace ScopeAnalyzer {

// --- tables and CTEs

std::vector<TableRef> parseCTEs(std::span<const Token> tokens, QStringView text);
// The same over a walk already made, for callers that keep one.
std::vector<TableRef> parseCTEs(const TokenWalk& walk);
// Tables after FROM, JOIN, APPLY (and in full mode UPDATE, INTO, USING) in text order. In select
// level mode, parenthesised stretches are skipped as belonging to other query levels.
std::vector<TableRef> tableRefs(std::span<const Token> tokens, QStringView text,
                                const std::vector<TableRef>& ctes, bool selectLevel,
                                const TableRefPositions& positions = {});
// The full-mode tables of a walk already made.
std::vector<TableRef> tableRefs(const TokenWalk& walk, const std::vector<TableRef>& ctes);
// The tables of the one SELECT whose select list holds the star at index `star`.
std::vector<TableRef> selectLevelRefs(std::span<const Token> tokens, QStringView text, qsizetype star,
                                      const std::vector<TableRef>& ctes);
// The output column names of the first SELECT's select list.
QStringList selectOutputNames(std::span<const Token> tokens, QStringView text);
std::optional<qsizetype> matchingParen(std::span<const Token> tokens, QStringView text, qsizetype open);
// The index of the last part of the dotted name that starts at `start`, or -1.
qsizetype lastNamePart(std::span<const Token> tokens, QStringView text, qsizetype start);

struct NameEnding {
    QString name; // the parts' texts joined as written: dbo.[Orders]
    qsizetype start = 0;
    bool operator==(const NameEnding&) const = default;
};
std::optional<NameEnding> nameEnding(std::span<const Token> tokens, QStringView text, qsizetype end);
// The same over a walk already made, for callers that keep one.
std::optional<NameEnding> nameEnding(const TokenWalk& walk, qsizetype end);

// --- context at the caret

AnalysisResult analyze(const QString& text, qsizetype offset);
// The same result, read from the batch around the caret alone (`lines` describes `text`): the cost
// follows that batch, not the whole text.
AnalysisResult analyze(const QString& text, const LineLexCache& lines, qsizetype offset);
ContextAtCaret context(const QString& text, qsizetype offset);
// Variables declared (DECLARE, routine parameters) by the tokens that end at or before offset.
std::vector<DeclaredVariable> declaredVariables(std::span<const Token> tokens, QStringView text,
                                                qsizetype offset);
// The upper-cased clause word (SELECT, FROM, WHERE, GROUP, ORDER, HAVING, SET, ON, JOIN) governing
// the end of the list at parenthesis depth zero.
std::optional<QString> currentClause(std::span<const Token> tokens, QStringView text);
// The innermost "(" still open at the end of the list.
std::optional<qsizetype> unclosedParen(std::span<const Token> tokens, QStringView text);

} // namespace ScopeAnalyzer
} // namespace orvek
