#pragma once
#include "SQLKit/Language/MarkupLanguage.h"
#include "SQLKit/Markup/MarkupState.h"
#include "SQLKit/Markup/MarkupToken.h"
#include "SQLKit/Text/TextRange.h"
#include <QStringView>
#include <vector>

namespace orvek {

// Per-line end states of the XML or JSON lexer, so an edit re-lexes only the lines it affects. It
// works like the T-SQL LineLexCache: only LF separates lines (a line includes its LF), and the cache
// keeps no copy of the text, so every call is given the text the cache currently describes. The
// language is fixed; the editor builds a new cache when a document's language changes.
class MarkupLineCache {
public:
    MarkupLineCache()
        : MarkupLineCache(QStringView(), MarkupLanguage::xml) {}
    MarkupLineCache(QStringView text, MarkupLanguage language);

    MarkupLanguage language() const { return m_language; }
    qsizetype lineCount() const { return qsizetype(m_lineStarts.size()); }
    const std::vector<qsizetype>& lineStarts() const { return m_lineStarts; }
    const std::vector<MarkupState>& endStates() const { return m_endStates; }

    // The line holding the offset; offsets before the text give 0, past it the last line.
    qsizetype lineContaining(qsizetype offset) const;
    // The line's range, from its start to the next line's start (or `length` for the last line).
    TextRange lineRange(qsizetype line, qsizetype length) const;
    // The state the lexer is in at the start of the line.
    MarkupState startState(qsizetype line) const;
    // The tokens of every whole line the range touches, in document offsets.
    std::vector<MarkupToken> tokens(TextRange range, QStringView text) const;

    // Reports one edit: `text` is the new text, `edited` the inserted or replaced characters in
    // new-text offsets (empty for a pure deletion) and `delta` the new length minus the old one.
    // Returns the range of the new text whose tokens may have changed. Input that cannot describe
    // an edit of the cached text makes the cache rebuild itself and returns the whole text.
    TextRange update(QStringView text, TextRange edited, qsizetype delta);

    bool operator==(const MarkupLineCache&) const = default;

private:
    MarkupLanguage m_language;
    std::vector<qsizetype> m_lineStarts;
    std::vector<MarkupState> m_endStates;
};

} // namespace orvek
