#include "SQLKit/Lexing/TokenKind.h"

namespace orvek {

QString tokenKindName(TokenKind kind) {
    switch (kind) {
    case TokenKind::keyword:
        return QStringLiteral("keyword");
    case TokenKind::identifier:
        return QStringLiteral("identifier");
    case TokenKind::quotedIdentifier:
        return QStringLiteral("quotedIdentifier");
    case TokenKind::variable:
        return QStringLiteral("variable");
    case TokenKind::string:
        return QStringLiteral("string");
    case TokenKind::number:
        return QStringLiteral("number");
    case TokenKind::comment:
        return QStringLiteral("comment");
    case TokenKind::operatorSymbol:
        return QStringLiteral("operator");
    case TokenKind::punctuation:
        return QStringLiteral("punctuation");
    case TokenKind::whitespace:
        return QStringLiteral("whitespace");
    case TokenKind::newline:
        return QStringLiteral("newline");
    case TokenKind::batchSeparator:
        return QStringLiteral("batchSeparator");
    }
    return QString();
}

} // namespace orvek
