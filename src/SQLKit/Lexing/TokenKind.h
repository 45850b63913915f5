#pragma once
#include <QString>
#include <cstdint>

namespace orvek {

// The class of a T-SQL token. The order is fixed: it is also the hash order.
enum class TokenKind : std::uint8_t {
    keyword,          // reserved or contextual keyword
    identifier,       // any other word, "#temp" names, function and type names included
    quotedIdentifier, // [name] or "name", delimiters included
    variable,         // @name, @@name, a lone @ or @@
    string,           // 'text' or N'text', quotes included
    number,           // 12, 1.5e3, 0xFF
    comment,          // -- line comment or /* block comment */
    operatorSymbol,   // operators and any character no other rule takes
    punctuation,      // ( ) , ; and a "." that starts no number
    whitespace,       // tabs, vertical tabs, form feeds and spaces
    newline,          // LF, CR or CR LF
    batchSeparator,   // GO at a line start, with its repeat count when one is written
};

// The case name ("keyword", ..., "operator", ..., "batchSeparator").
QString tokenKindName(TokenKind kind);

} // namespace orvek
