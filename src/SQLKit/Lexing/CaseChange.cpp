/*
 * Replaces the selected text, or the word around an empty selection, with its upper- or
 * lower-cased form as a single edit. Both entry points differ only in the conversion they pass to
 * change(), which picks the range, converts it and works out the selection to leave behind.
 */
#include "SQLKit/Lexing/CaseChange.h"

#include <algorithm>

namespace orvek {
namespace {

bool isWordUnit(char16_t c) {
    return c >= 0x80 || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'#' || c == u'$';
}

template <class Convert>
TextEdit change(const QString& text, TextRange selection, Convert convert) {
    const TextRange range = selection.isEmpty() ? CaseChange::word(selection.start, text) : selection;
    // A caret that touches no word, or a selection reaching outside the text, yields an edit with
    // no new text and the selection as it came.
    if (range.isEmpty() || range.start < 0 || range.end > text.size()) return {{}, {}, selection};
    // Locale-free full case mapping; the result may be longer than the range ("ß" to "SS").
    QString converted = convert(QStringView(text).mid(range.start, range.length()).toString());
    // A caret keeps its offset, while a selection grows or shrinks with the result: "ß" selected
    // at 4 to 5 becomes "SS" at 4 to 6.
    const TextRange newSelection =
        selection.isEmpty() ? selection : TextRange{range.start, range.start + converted.size()};
    return {range, std::move(converted), newSelection};
}

} // namespace

TextRange CaseChange::word(qsizetype offset, QStringView text) {
    // Scanning both ways from here finds a word from either of its edges: in "abc d", offset 3
    // gives 0 to 3.
    const qsizetype at = std::clamp<qsizetype>(offset, 0, text.size());
    qsizetype start = at;
    while (start > 0 && isWordUnit(text[start - 1].unicode()))
        --start;
    qsizetype end = at;
    while (end < text.size() && isWordUnit(text[end].unicode()))
        ++end;
    return {start, end};
}

TextEdit CaseChange::upper(const QString& text, TextRange selection) {
    return change(text, selection, [](const QString& s) { return s.toUpper(); });
}

TextEdit CaseChange::lower(const QString& text, TextRange selection) {
    return change(text, selection, [](const QString& s) { return s.toLower(); });
}

} // namespace orvek
