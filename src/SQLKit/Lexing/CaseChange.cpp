#include "SQLKit/Lexing/CaseChange.h"

#include <algorithm>

namespace orvek {
namespace {

bool isWordUnit(char16_t c) {
    return c >= 0x80 || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'#' || c == u'$';
}

template <class Convert>
TextWithSelection change(const QString& text, TextRange selection, Convert convert) {
    const TextRange range = selection.isEmpty() ? CaseChange::word(selection.start, text) : selection;
    if (range.isEmpty() || range.start < 0 || range.end > text.size()) return {text, selection};
    // Locale-free full case mapping; the result may be longer than the range ("ß" to "SS").
    const QString converted = convert(QStringView(text).mid(range.start, range.length()).toString());
    QString result = text;
    result.replace(range.start, range.length(), converted);
    const TextRange newSelection =
        selection.isEmpty() ? selection : TextRange{range.start, range.start + converted.size()};
    return {std::move(result), newSelection};
}

} // namespace

TextRange CaseChange::word(qsizetype offset, QStringView text) {
    const qsizetype at = std::clamp<qsizetype>(offset, 0, text.size());
    qsizetype start = at;
    while (start > 0 && isWordUnit(text[start - 1].unicode()))
        --start;
    qsizetype end = at;
    while (end < text.size() && isWordUnit(text[end].unicode()))
        ++end;
    return {start, end};
}

TextWithSelection CaseChange::upper(const QString& text, TextRange selection) {
    return change(text, selection, [](const QString& s) { return s.toUpper(); });
}

TextWithSelection CaseChange::lower(const QString& text, TextRange selection) {
    return change(text, selection, [](const QString& s) { return s.toLower(); });
}

} // namespace orvek
