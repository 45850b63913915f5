#pragma once
#include "SQLKit/Format/FormatWord.h"
#include "SQLKit/Lexing/Token.h"
#include <QStringView>
#include <cstdint>
#include <vector>

namespace orvek {

// Which words of a text the formatter writes in keyword case: reserved keywords, context-dependent
// keywords where they act as keywords, and function, type and date-part names where they play that
// role. Everything else keeps its spelling, and the formatter's meaning check relies on that.
namespace KeywordCasing {

// One flag per code token of `tokens` (the tokens that are not comments, whitespace or line
// breaks), in order; the trivia in the list are skipped.
std::vector<bool> flags(const std::vector<Token>& tokens, QStringView source);
// The same, with the facts of each token's word given (one entry per token of `tokens`, read for
// keyword and identifier tokens only), so that a caller who has them saves the lookups.
std::vector<bool> flags(const std::vector<Token>& tokens, QStringView source,
                        const std::vector<WordFacts>& facts);
// The same flags, one per token of `tokens` (trivia never set), for a caller that reads them by the
// tokens' own indices.
std::vector<bool> tokenFlags(const std::vector<Token>& tokens, QStringView source,
                             const std::vector<WordFacts>& facts);
// tokenFlags as one byte per token (1: set), which the formatter reads back per token without the
// bit arithmetic of a vector of bool.
std::vector<std::uint8_t> tokenFlagBytes(const std::vector<Token>& tokens, QStringView source,
                                         const std::vector<WordFacts>& facts);
// tokenFlagBytes of the tokens `reading` was read from, read from its shapes and facts alone: the
// tokens and their text are not read again.
std::vector<std::uint8_t> tokenFlagBytes(const TokenReading& reading);

// Whether the context-dependent keyword `word` (upper case) acts as a keyword between its neighbours
// (code tokens, each possibly absent).
bool contextualKeywordPosition(QStringView word, const Token* prev, const Token* prev2, const Token* next,
                               QStringView source);

} // namespace KeywordCasing
} // namespace orvek
