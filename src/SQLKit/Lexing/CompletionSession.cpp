/*
 * Decides whether a completion list still fits the caret and, if so, returns the range from the
 * anchor's start to the caret.
 */
#include "SQLKit/Lexing/CompletionSession.h"

namespace orvek {

bool CompletionSession::isWordChar(char16_t c) {
    return c >= 0x80 || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'#' || c == u'$' || c == u'@';
}

std::optional<TextRange> CompletionSession::replaceRange(TextRange anchor, qsizetype location,
                                                         qsizetype length, QStringView text) {
    const qsizetype c = location;
    if (length != 0 || c < anchor.start || c > text.size()) return std::nullopt;
    // A caret still at the anchor's end passes without a look at the text, even when a word unit
    // follows it.
    if (c == anchor.end) return TextRange{anchor.start, c};
    for (qsizetype i = std::max<qsizetype>(anchor.start, 0); i < c; ++i)
        if (!isWordChar(text[i].unicode())) return std::nullopt;
    // A moved caret must stand at the end of its word: with "abcd", anchor 0 to 2 and caret 3, the
    // "d" closes the list.
    if (c < text.size() && isWordChar(text[c].unicode())) return std::nullopt;
    return TextRange{anchor.start, c};
}

} // namespace orvek
