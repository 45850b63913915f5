#pragma once
#include "SQLKit/Markup/MarkupLanguage.h"
#include "SQLKit/Markup/MarkupState.h"
#include "SQLKit/Markup/MarkupToken.h"
#include <QStringView>
#include <vector>

namespace orvek {

// Per-line end states of the XML or JSON lexer, so an edit re-lexes only the lines it affects.
// Lines are separated by LF only. The cache keeps no copy of the text: callers pass the text it
// currently describes.
struct MarkupLineCache {
    MarkupLanguage language = MarkupLanguage::xml;
    std::vector<qint64> lineStarts{0};
    std::vector<MarkupState> endStates{MarkupState::normal()};

    MarkupLineCache() = default;
    MarkupLineCache(QStringView text, MarkupLanguage language);

    qsizetype lineCount() const { return qsizetype(lineStarts.size()); }
    // The index of the line holding the offset; offsets out of range give the first or last line.
    qsizetype line(qint64 offset) const;
    // The line's range, through its LF; the last line ends at `length`. The index must be valid.
    TextRange lineRange(qsizetype line, qint64 length) const;
    // Tokens of every line the range touches, whole lines, with document offsets.
    std::vector<MarkupToken> tokens(TextRange range, QStringView text) const;
    // Reports one edit: `edited` in new-text offsets, `delta` = new length - old length. Returns the
    // range of the new text whose tokens may have changed.
    TextRange update(QStringView text, TextRange edited, qint64 delta);

    bool operator==(const MarkupLineCache&) const = default;
};

} // namespace orvek
