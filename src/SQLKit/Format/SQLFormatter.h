#pragma once
#include "SQLKit/Format/FormatError.h"
#include "SQLKit/Format/FormatOptions.h"
#include "SQLKit/Lexing/Token.h"
#include <QString>
#include <QStringView>
#include <expected>
#include <vector>

namespace orvek {

// The T-SQL formatter: lays a text out again by statement, or refuses. It never returns text whose
// tokens differ from the input's in anything but layout and the case of keyword-like words.
namespace SQLFormatter {

inline constexpr int maxNesting = 150;     // parentheses, CASE and BEGIN together
inline constexpr int maxBlockNesting = 50; // BEGIN ... END blocks

std::expected<QString, FormatError> format(QStringView text, const FormatOptions& options);

// The deepest nesting of parentheses, CASE and BEGIN together (`all`) and of BEGIN blocks alone
// (`blocks`) over a text's code tokens.
struct Nesting {
    int all = 0;
    int blocks = 0;
    bool operator==(const Nesting&) const = default;
};
Nesting nesting(QStringView text);

// Whether `output` holds the same tokens as `input` up to layout, keyword case of the words the
// formatter cases, and blanks around comments. Each comment must stay in front of the code it stood
// before (one written after a comma may move before it), and a label's colon right after its name.
bool sameMeaning(QStringView input, QStringView output);

// sameMeaning proven without lexing `output`: true only when sameMeaning is; false when it is not or
// when this reading cannot tell (a token the lexer might read otherwise there), where the formatter
// falls back to lexing.
// `readFirst`: the output is read as the formatter reads it while it writes, first its first
// `readFirst` units as if no more were written yet, then the whole; the answer is the same.
bool quicklySameMeaning(QStringView input, QStringView output, qsizetype readFirst = 0);

// The tokens of `text` but blanks (whitespace and line breaks), as the formatter reads them: the same
// list as lexing the whole text and dropping the blanks, lexed a slice of lines at a time.
std::vector<Token> significantTokens(QStringView text);

} // namespace SQLFormatter
} // namespace orvek
