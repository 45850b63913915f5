#pragma once
#include <QSet>
#include <QString>
#include <QStringView>

namespace orvek {

// The fixed T-SQL word sets. Every lookup upper-cases the word (full Unicode case mapping) and
// tests exact membership of the whole word: nothing is trimmed or unquoted.
namespace Keywords {

const QSet<QString>& reserved();   // 143 reserved words
const QSet<QString>& contextual(); // 31 words that act as keywords in some positions
const QSet<QString>& functions();  // 87 built-in function names
const QSet<QString>& dataTypes();  // 34 data-type names

// Reserved or contextual: what the lexer makes a keyword token.
bool isKeyword(QStringView word);
bool isReserved(QStringView word);
bool isContextual(QStringView word);
bool isFunction(QStringView word);
bool isDataType(QStringView word);

} // namespace Keywords
} // namespace orvek
