#pragma once
#include "SQLKit/Lexing/LexState.h"
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Text/TextRange.h"
#include <QStringView>
#include <vector>

namespace orvek {

// Per-line lexer states of one text, so that an edit re-lexes only the lines it affects and any
// line can be lexed on its own. Lines break as the editor's do, at CR LF, a lone CR or LF (a line
// includes its break). The cache keeps no copy of the text: every call is given the text the
// cache currently describes.
class LineLexCache {
public:
    LineLexCache()
        : LineLexCache(QStringView()) {}
    explicit LineLexCache(QStringView text);

    qsizetype lineCount() const { return qsizetype(m_lineStarts.size()); }
    const std::vector<qsizetype>& lineStarts() const { return m_lineStarts; }
    const std::vector<LexState>& endStates() const { return m_endStates; }

    // The line holding the offset; offsets before the text give 0, past it the last line.
    qsizetype lineContaining(qsizetype offset) const;
    // The line's range, from its start to the next line's start (or `length` for the last line).
    TextRange lineRange(qsizetype line, qsizetype length) const;
    // The state the lexer is in at the start of the line.
    LexState startState(qsizetype line) const;
    // The tokens of one line, in document offsets.
    std::vector<Token> tokens(qsizetype line, QStringView text) const;
    // The tokens of every whole line the range touches, in document offsets.
    std::vector<Token> tokens(TextRange range, QStringView text) const;

    // Reports one edit: `text` is the new text, `edited` the inserted or replaced characters in
    // new-text offsets (empty for a pure deletion) and `delta` the new length minus the old one.
    // Returns the range of the new text whose tokens may have changed. Input that cannot describe
    // an edit of the cached text makes the cache rebuild itself and returns the whole text.
    TextRange update(QStringView text, TextRange edited, qsizetype delta);

    bool operator==(const LineLexCache&) const = default;

private:
    std::vector<qsizetype> m_lineStarts;
    std::vector<LexState> m_endStates;
};

} // namespace orvek
