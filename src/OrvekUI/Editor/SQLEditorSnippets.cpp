// Snippet expansion and the tab stops of an expanded snippet.
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "SQLKit/Snippets/SnippetEngine.h"
#include "SQLKit/Snippets/SnippetTriggers.h"

#include <QDateTime>

namespace orvek {

// False leaves the text untouched: there is a selection, no trigger word before the caret, or no
// snippet of that name. The word itself is replaced, since its range goes on as `replacing`.
bool SQLEditorControllerPrivate::expandSnippetBeforeCursor() {
    const TextRange sel = selection();
    if (!sel.isEmpty()) return false;
    const auto trigger = SnippetEngine::trigger(text(), sel.start);
    if (!trigger) return false;
    const auto snippet = SnippetTriggers::existing(trigger->word, completionContext().snippets);
    if (!snippet) return false;
    insertSnippet(*snippet, trigger->range, QString());
    return true;
}

void SQLEditorControllerPrivate::insertSnippet(const Snippet& snippet, TextRange replacing,
                                               const QString& selectedText) {
    const QString& t = text();
    // The indent is read from the line where the replaced range starts. With "  sel" and a range
    // of {2, 5}, lineStart is 0, indentEnd is 2 and the indent is two spaces.
    qsizetype lineStart = replacing.start;
    while (lineStart > 0 && t.at(lineStart - 1) != u'\n' && t.at(lineStart - 1) != u'\r')
        --lineStart;
    qsizetype indentEnd = lineStart;
    while (indentEnd < t.size() && (t.at(indentEnd) == u' ' || t.at(indentEnd) == u'\t'))
        ++indentEnd;
    const QString indent = t.mid(lineStart, indentEnd - lineStart);
    const ExpandedSnippet expanded =
        SnippetEngine::expand(snippet, selectedText, indent, m_services->now(), userName);
    const auto put = editLines(replacing, expanded.text);
    if (!put) return;
    // Only after the edit went in: when it is refused, this function leaves an earlier snippet's
    // stops alone.
    m_tabStops.clear();
    for (const auto& stop : expanded.tabStops) {
        std::vector<TextRange> absolute;
        for (const TextRange& r : stop) {
            // Stops count from the start of the expanded text. With replacing.start 10, a stop at
            // {7, 12} becomes {17, 22}, which put->offset then maps to the text as inserted.
            const TextRange shifted = r.shifted(replacing.start);
            absolute.push_back({put->offset(shifted.start), put->offset(shifted.end)});
        }
        m_tabStops.push_back(std::move(absolute));
    }
    if (!m_tabStops.empty() && !m_tabStops.front().empty()) {
        m_tabStopIndex = 0;
        setSelection(m_tabStops.front().front());
        m_finalCursor = put->offset(replacing.start + expanded.cursor);
    } else {
        m_tabStops.clear();
        m_tabStopIndex = -1;
        const qsizetype caret = put->offset(replacing.start + expanded.cursor);
        setSelection({caret, caret});
    }
}

// Checks bounds only, not whether the text inside the stops is still the snippet's.
bool SQLEditorControllerPrivate::tabStopsFit() const {
    const qsizetype length = text().size();
    for (const auto& stop : m_tabStops)
        for (const TextRange& r : stop)
            if (r.start < 0 || r.end > length) return false;
    return true;
}

// An index of -1 means no snippet is active; nextTabStop also compares the index after its own
// edits to notice this call.
void SQLEditorControllerPrivate::endTabStops() {
    m_tabStopIndex = -1;
    m_tabStops.clear();
    m_finalCursor.reset();
}

bool SQLEditorControllerPrivate::nextTabStop() {
    if (m_tabStopIndex < 0 || m_tabStopIndex >= int(m_tabStops.size())) return false;
    if (!tabStopsFit()) {
        endTabStops();
        return false;
    }
    // Mirror the first place of the stop into its other places, last first.
    const int index = m_tabStopIndex;
    if (m_tabStops[std::size_t(index)].size() > 1) {
        const TextRange first = m_tabStops[std::size_t(index)].front();
        const QString value = text().mid(first.start, first.length());
        // With places in text order, going backwards keeps the offsets of those still to be
        // filled. Each range is read afresh, because an edit may have moved or cleared the stops.
        for (std::size_t i = m_tabStops[std::size_t(index)].size() - 1; i >= 1; --i) {
            if (m_tabStopIndex != index) break; // an edit ended the stops
            const TextRange r = m_tabStops[std::size_t(index)][i];
            if (text().mid(r.start, r.length()) != value) editBytes(r, value);
        }
        if (m_tabStopIndex != index) return true;
    }
    ++m_tabStopIndex;
    if (m_tabStopIndex >= int(m_tabStops.size())) {
        // Copied first, as endTabStops resets it. The clamp below is needed because tabStopsFit
        // doesn't look at the final cursor.
        const auto final = m_finalCursor;
        endTabStops();
        if (final) {
            const qsizetype caret = qMin(*final, text().size());
            setSelection({caret, caret});
        }
        return true;
    }
    setSelection(m_tabStops[std::size_t(m_tabStopIndex)].front());
    return true;
}

// `edited` is the range after the edit, so its old length is the new one less delta: one character
// at 10 replaced by five gives {10, 15}, delta 4, old length 1. A stop at {10, 11} grows to {10,
// 15}, and one at {20, 21} moves to {24, 25}. An edit that starts before a stop and reached past
// its start ends all stops.
void SQLEditorControllerPrivate::shiftTabStops(TextRange edited, qsizetype delta) {
    if (m_tabStops.empty() || delta == 0) return;
    const qsizetype location = edited.start;
    const qsizetype oldLength = qMax<qsizetype>(0, edited.length() - delta);
    bool damaged = false;
    for (auto& stop : m_tabStops) {
        for (TextRange& r : stop) {
            if (location < r.start) {
                if (r.start < location + oldLength) damaged = true;
                r = r.shifted(delta);
            } else if (location <= r.end) {
                r.end = qMax(r.start, r.end + delta);
            }
        }
    }
    if (m_finalCursor && *m_finalCursor > location) *m_finalCursor += delta;
    if (damaged || !tabStopsFit()) endTabStops();
}

} // namespace orvek
