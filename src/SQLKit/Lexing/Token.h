#pragma once
#include "SQLKit/Lexing/TokenKind.h"
#include "SQLKit/Text/TextRange.h"
#include <QString>
#include <QStringView>

namespace orvek {

// One lexer token: its kind and its UTF-16 range in the lexed text. Tokens carry no copy of their
// characters, which keeps lexing free of allocations; ask for the text with the text the token
// was lexed from (or the document, for tokens whose range was shifted to document offsets).
struct Token {
    TokenKind kind = TokenKind::whitespace;
    TextRange range;

    QStringView text(QStringView source) const { return source.mid(range.start, range.length()); }
    // The text upper-cased with full Unicode case mapping, locale-free.
    QString upper(QStringView source) const { return text(source).toString().toUpper(); }
    bool isTrivia() const {
        return kind == TokenKind::comment || kind == TokenKind::whitespace || kind == TokenKind::newline;
    }
    // Whether the token's text equals `word` ignoring case (ASCII and full Unicode alike).
    bool is(QStringView source, QStringView word) const;
    bool operator==(const Token&) const = default;
};

} // namespace orvek
