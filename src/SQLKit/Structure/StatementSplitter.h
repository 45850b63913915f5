#pragma once
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Structure/SqlWord.h"
#include "SQLKit/Text/TextRange.h"

#include <QSet>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvek {

// One batch of a script, as cut at the GO lines.
struct Batch {
    TextRange range;
    qint64 repeatCount = 1;  // the count written after GO; at least 1
    qsizetype startLine = 0; // zero-based line of range.start
    bool operator==(const Batch&) const = default;
};

struct Statement {
    TextRange range; // from its first code token to its last, a closing ";" included
    bool operator==(const Statement&) const = default;
};

// A half-open range of indices into a token list.
struct TokenSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    bool isEmpty() const { return end <= start; }
    bool operator==(const TokenSpan&) const = default;
};

struct BatchSpan {
    Batch batch;
    TokenSpan tokens; // the batch's first token up to its separator (or the list's end)
    bool operator==(const BatchSpan&) const = default;
};

// Cuts the token list of a T-SQL text into batches at GO and each batch into statements. Every
// function takes the text the tokens were lexed from, since tokens carry only their ranges.
namespace StatementSplitter {

// The upper-case words that can begin a statement. ENABLE, DISABLE, MOVE, SEND, RECEIVE, GET and ADD
// begin one only before certain words (startsNew).
const QSet<QString>& starters();

std::vector<BatchSpan> batchSpans(const std::vector<Token>& tokens, QStringView text);
std::vector<Batch> batches(const std::vector<Token>& tokens, QStringView text);
// The ranges of the batches batchSpans gives for one token list split in two, each part in text
// order: its code tokens, and the others (comments, line breaks, GO lines; whitespace, which changes
// nothing here, may be left out of both, and then also out of the list). Read from the two apart, so
// that a caller keeping its code tokens on their own need not keep them twice.
std::vector<TextRange> batchRanges(std::span<const Token> code, std::span<const Token> rest);

// The statements of the tokens in `indices`; the range is clamped to the list.
std::vector<Statement> statements(const std::vector<Token>& tokens, QStringView text, TokenSpan indices);
// The same, with each token's word already looked up: `words[i]` is sqlWord(tokens[i], text). A
// caller that cuts the same tokens again and again (nested blocks) looks them up once. A `words` of
// another length than `tokens` is ignored.
std::vector<Statement> statements(const std::vector<Token>& tokens, QStringView text, TokenSpan indices,
                                  std::span<const SqlWord> words);
// Each token's word, for the function above.
std::vector<SqlWord> words(const std::vector<Token>& tokens, QStringView text);

// The blocks of a token list (CASE ... END, and BEGIN ... END but for BEGIN TRAN and the like, where
// END CONVERSATION is no END), each with what the tokens inside it do to a cut. Made once for a list,
// it lets a cut step from a block's opener straight to its END: a caller that cuts the body of every
// nested block again (the formatter) then reads each token once rather than once per enclosing block.
struct BlockJumps {
    struct Block {
        std::int32_t end = -1;        // the END's index
        std::int32_t lastInside = -1; // the last code token before the END
        std::int32_t parenSum = 0;    // "(" less ")" inside
        std::int32_t parenLow = 0;    // the lowest running count of those inside, at most 0
        bool values = false;          // a VALUES inside
        std::int8_t waitingSet = -1;  // the last UPDATE that waits for SET (1) or SET (0) inside; -1: none
    };
    std::vector<std::int32_t> slot; // per token: its block in `blocks`, or -1 for one that opens none
    std::vector<Block> blocks;
};
// The blocks of `tokens`, whose words are `words` as words() gives them.
BlockJumps blockJumps(const std::vector<Token>& tokens, QStringView text, std::span<const SqlWord> words);
// statements() with words looked up once, stepping over the blocks of `jumps` (made for the same
// tokens): the same statements, in the time of the tokens outside the blocks. Jumps or words made
// for another list are ignored.
std::vector<Statement> statements(const std::vector<Token>& tokens, QStringView text, TokenSpan indices,
                                  std::span<const SqlWord> words, const BlockJumps& jumps);
// The same statements, each as the tokens it spans: from its first code token to just past its last.
// A caller that works on the tokens (the formatter) then need not find each statement's tokens
// again from its text.
std::vector<TokenSpan> statementSpans(const std::vector<Token>& tokens, QStringView text, TokenSpan indices,
                                      std::span<const SqlWord> words, const BlockJumps& jumps);
// The statements of the tokens inside the batch's range.
std::vector<Statement> statements(const std::vector<Token>& tokens, QStringView text, const Batch& batch);

// The simple statements of the tokens in `indices` (what code analysis reads one at a time), as token
// spans: the statements of statementSpans(), each cut further where one holds others. An IF's or
// WHILE's condition (from the IF or WHILE on) is one, and the statement it governs and an ELSE's
// statement are cut in turn; a block's statements are cut in turn, its BEGIN, END, TRY and CATCH
// belonging to none; a procedure's, function's, trigger's or view's header up to its AS is one, and
// its body is cut in turn. A lone ";" and ELSE belong to none. `words` and `jumps` as for
// statementSpans(), made for the same tokens.
std::vector<TokenSpan> simpleStatements(const std::vector<Token>& tokens, QStringView text, TokenSpan indices,
                                        std::span<const SqlWord> words, const BlockJumps& jumps);

// The statement the offset belongs to: one that holds it (its end included, the earlier one at a
// seam), else the last one before it when only blanks with at most one line feed lie between.
std::optional<Statement> statement(qsizetype offset, QStringView text, const std::vector<Token>& tokens);
std::optional<Statement> statement(qsizetype offset, QStringView text);

// Whether the starter `word` (upper case) really begins a statement: WITH before "(" or after a name
// does not (a table hint), nor ENABLE or DISABLE but before TRIGGER, MOVE or GET but before
// CONVERSATION, SEND but before ON, ADD but before SIGNATURE, COUNTER or SENSITIVITY, RECEIVE where a
// column of that name would stand.
bool startsNew(QStringView word, const Token* prev, const Token* next, QStringView text);
// Whether the starter `word` (upper case) continues the statement before it. An ALL before it ends
// its statement here: only UNION ALL (and EXCEPT ALL, INTERSECT ALL) go on, which the token before
// `prev` would tell.
bool isContinuation(QStringView word, const Token* prev, const Token* next, QStringView text);

} // namespace StatementSplitter
} // namespace orvek
