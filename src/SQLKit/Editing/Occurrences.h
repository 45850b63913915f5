#pragma once
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Lexing/Token.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvek {

// Every occurrence of the name under the caret, by tokens alone: names are equal ignoring case
// and quoting. Also names the dotted object at an offset.
namespace Occurrences {

// The name token at the offset: the one holding it, else the one ending there.
std::optional<Token> nameToken(qsizetype offset, const std::vector<Token>& tokens, QStringView text);
// The ranges of every token that is the same name as the one at the caret, in text order. The
// cache must describe the text.
std::vector<TextRange> ranges(QStringView text, qsizetype caret, const LineLexCache& cache);
std::vector<TextRange> ranges(QStringView text, qsizetype caret);
// The dotted name at the offset as written on its line ("dbo.Orders", "o.[Order Date]").
std::optional<QString> name(qsizetype offset, QStringView text, const LineLexCache* cache = nullptr);

// An identifier, a quoted identifier, or a variable that is not "@@".
bool isNameToken(const Token& token, QStringView text);

} // namespace Occurrences
} // namespace orvek
