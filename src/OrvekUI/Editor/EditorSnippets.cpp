/*
 * Expands snippets into the pane's text and then walks the selection through their tab stops. An
 * insertion turns the expanded snippet's relative ranges into document ranges and selects the
 * first; each later step copies the current stop's first place into its other places before moving
 * on. The stored ranges are absolute, so text changes have to be reported through noteEdit to keep
 * them valid. An index of -1 means that no stops are active.
 */
#include "OrvekUI/Editor/EditorSnippets.h"

#include "SQLKit/Snippets/SnippetEngine.h"
#include "SQLKit/Snippets/SnippetTriggers.h"

#include <QDateTime>

namespace orvek {

EditorSnippets::EditorSnippets(Client& client)
    : m_client(client) {}

bool EditorSnippets::expandBeforeCursor() {
    const TextRange sel = m_client.selection();
    if (!sel.isEmpty()) return false;
    const auto trigger = SnippetEngine::trigger(m_client.text(), sel.start);
    if (!trigger) return false;
    // The selection is empty here, so its start is the caret, and only a word that names an
    // existing snippet is replaced.
    const auto snippet = SnippetTriggers::existing(trigger->word, m_client.completionContext().snippets);
    if (!snippet) return false;
    insert(*snippet, trigger->range, QString());
    return true;
}

void EditorSnippets::insert(const Snippet& snippet, TextRange replacing, const QString& selectedText) {
    const QString& t = m_client.text();
    qsizetype lineStart = replacing.start;
    while (lineStart > 0 && t.at(lineStart - 1) != u'\n' && t.at(lineStart - 1) != u'\r')
        --lineStart;
    // The line's leading blanks go to the expansion: with four spaces before a trigger at 4..7,
    // indent is those four spaces.
    qsizetype indentEnd = lineStart;
    while (indentEnd < t.size() && (t.at(indentEnd) == u' ' || t.at(indentEnd) == u'\t'))
        ++indentEnd;
    const QString indent = t.mid(lineStart, indentEnd - lineStart);
    const ExpandedSnippet expanded = SnippetEngine::expand(
        snippet, selectedText, indent, m_client.services()->now(), m_client.snippetUser());
    const auto put = m_client.editLines(replacing, expanded.text);
    if (!put) return;
    m_tabStops.clear();
    for (const auto& stop : expanded.tabStops) {
        std::vector<TextRange> absolute;
        for (const TextRange& r : stop) {
            // Stops count from the snippet's start: with replacing.start 20, a stop at 7..11
            // becomes 27..31, which put then maps to where the edit placed it.
            const TextRange shifted = r.shifted(replacing.start);
            absolute.push_back({put->offset(shifted.start), put->offset(shifted.end)});
        }
        m_tabStops.push_back(std::move(absolute));
    }
    if (!m_tabStops.empty() && !m_tabStops.front().empty()) {
        m_tabStopIndex = 0;
        m_client.setSelection(m_tabStops.front().front());
        m_finalCursor = put->offset(replacing.start + expanded.cursor);
    } else {
        m_tabStops.clear();
        m_tabStopIndex = -1;
        const qsizetype caret = put->offset(replacing.start + expanded.cursor);
        m_client.setSelection({caret, caret});
    }
}

// Checks bounds only, not content; a range may end exactly at the text's length.
bool EditorSnippets::tabStopsFit() const {
    const qsizetype length = m_client.text().size();
    for (const auto& stop : m_tabStops)
        for (const TextRange& r : stop)
            if (r.start < 0 || r.end > length) return false;
    return true;
}

void EditorSnippets::endTabStops() {
    m_tabStopIndex = -1;
    m_tabStops.clear();
    m_finalCursor.reset();
}

bool EditorSnippets::nextTabStop() {
    if (m_tabStopIndex < 0 || m_tabStopIndex >= int(m_tabStops.size())) return false;
    if (!tabStopsFit()) {
        endTabStops();
        return false;
    }
    // Mirror the first place of the stop into its other places, last first.
    const int index = m_tabStopIndex;
    if (m_tabStops[std::size_t(index)].size() > 1) {
        const TextRange first = m_tabStops[std::size_t(index)].front();
        const QString value = m_client.text().mid(first.start, first.length());
        for (std::size_t i = m_tabStops[std::size_t(index)].size() - 1; i >= 1; --i) {
            if (m_tabStopIndex != index) break; // an edit ended the stops
            // Read anew on each pass, since an edit reported to noteEdit may have moved or resized
            // the stored ranges.
            const TextRange r = m_tabStops[std::size_t(index)][i];
            if (m_client.text().mid(r.start, r.length()) != value) m_client.editBytes(r, value);
        }
        if (m_tabStopIndex != index) return true;
    }
    ++m_tabStopIndex;
    if (m_tabStopIndex >= int(m_tabStops.size())) {
        // Copied first because endTabStops resets m_finalCursor.
        const auto final = m_finalCursor;
        endTabStops();
        if (final) {
            const qsizetype caret = qMin(*final, m_client.text().size());
            m_client.setSelection({caret, caret});
        }
        return true;
    }
    m_client.setSelection(m_tabStops[std::size_t(m_tabStopIndex)].front());
    return true;
}

// The edited range is in the new text, so its length less delta gives the length replaced.
// Replacing 3 characters at 10 with 5 gives 10..15 and delta 2: a stop starting at 12 lay inside
// the old 10..13 and ends the session, while one starting at 13 moves to 15.
void EditorSnippets::noteEdit(TextRange edited, qsizetype delta) {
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
