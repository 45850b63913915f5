#include "SQLKit/Scope/BatchWindow.h"

#include <algorithm>

namespace orvek {

namespace {

// Tokens that make a batch hold something: what the splitter counts as content.
bool isContent(TokenKind kind) {
    return kind != TokenKind::whitespace && kind != TokenKind::newline && kind != TokenKind::comment &&
           kind != TokenKind::batchSeparator;
}

} // namespace

TextRange BatchWindow::around(QStringView text, const LineLexCache& lines, qsizetype caret) {
    const qsizetype length = text.size();
    caret = std::clamp<qsizetype>(caret, 0, length);
    const qsizetype lineCount = lines.lineCount();
    const qsizetype caretLine = lines.lineContaining(caret);

    // Backwards to the latest GO before the caret that is followed by code at or before the caret:
    // the batch after it is the last one starting at or before the caret, so nothing earlier counts.
    qsizetype start = 0;
    bool content = false;
    for (qsizetype line = caretLine; line >= 0 && start == 0; --line) {
        const std::vector<Token> tokens = lines.tokens(line, text);
        for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
            if (it->range.start > caret) continue;
            if (it->kind == TokenKind::batchSeparator) {
                if (it->range.start < caret && content) {
                    start = lines.lineRange(line, length).start;
                    break;
                }
            } else if (isContent(it->kind)) {
                content = true;
            }
        }
        if (start > 0) break;
    }

    // Forwards to the first GO at or after the caret; with nothing but blanks and comments before
    // the caret, the analysis takes the text's first batch, so past that batch's end.
    const bool firstBatch = !content;
    bool seen = false;
    for (qsizetype line = caretLine; line < lineCount; ++line) {
        const std::vector<Token> tokens = lines.tokens(line, text);
        for (const Token& t : tokens) {
            if (firstBatch && t.range.start >= caret && isContent(t.kind)) seen = true;
            if (t.kind == TokenKind::batchSeparator && t.range.start >= caret && (!firstBatch || seen))
                return {start, lines.lineRange(line, length).end};
        }
    }
    return {start, length};
}

} // namespace orvek
