#pragma once
#include "SQLKit/Lexing/LexState.h"
#include "SQLKit/Lexing/Token.h"
#include <QStringView>
#include <vector>

namespace orvek {

struct LexResult {
    std::vector<Token> tokens;
    LexState end;
    bool operator==(const LexResult&) const = default;
};

// The T-SQL lexer: one forward pass that cuts any text into a gap-free cover of tokens. It never
// fails; unterminated constructs run to the end of the text and show in the end state.
namespace Lexer {

// The tokens of a text lexed from the normal state.
std::vector<Token> tokenize(QStringView text);
// The tokens of a text lexed from `from`, and the state at its end.
LexResult tokenize(QStringView text, LexState from);
// Appends the tokens of `text` lexed from `from` to `out`, their ranges shifted by `base`, and
// returns the end state. Lets callers lex line after line into one list.
LexState tokenizeInto(QStringView text, LexState from, std::vector<Token>& out, qsizetype base = 0);
// The same but for whitespace tokens (runs of spaces and tabs; line breaks stay): for readers that
// pass over them anyway and keep the tokens of a large text, a third fewer of them.
LexState tokenizeWithoutSpacesInto(QStringView text, LexState from, std::vector<Token>& out,
                                   qsizetype base = 0);
// Only the end state of lexing `text` from `from`, without building tokens.
LexState endState(QStringView text, LexState from);

// Whether two code units form one operator: <= >= <> != !< !> += -= *= /= %= &= ^= |= :: ||
// ("||" followed by "=" is the one operator of three units, "||=").
bool isTwoCharOperator(char16_t first, char16_t second);

} // namespace Lexer
} // namespace orvek
