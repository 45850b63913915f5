#pragma once
#include <QString>
#include <QStringView>

#include <vector>

namespace orvek {

// Character sets and user-perceived characters, on UTF-16 text.
namespace Unicode {

// White space: the space separators (Unicode category Zs) and the tab.
bool isWhitespace(char16_t c);
// White space and line breaks: white space plus LF, VT, FF, CR, NEL (U+0085), and the line and
// paragraph separators (U+2028, U+2029).
bool isWhitespaceOrLineBreak(char16_t c);
// Line terminators of line ranges: LF, CR, NEL, LS and PS (CR LF counts as one terminator).
bool isLineTerminator(char16_t c);

// The text without the characters `trims` picks at both ends; the one trimming loop, for sets of
// their own.
QStringView trimmed(QStringView text, bool (*trims)(char16_t));
// The text without white space at both ends.
QStringView trimmedWhitespace(QStringView text);
// The text without white space and line breaks at both ends.
QStringView trimmedWhitespaceAndLineBreaks(QStringView text);
// The text without spaces and tabs at both ends.
QStringView trimmedSpacesAndTabs(QStringView text);
// Whether the text holds nothing but white space and line breaks (an empty text is blank).
bool isBlank(QStringView text);

// The grapheme boundaries of the text in order: 0, the end of each user-perceived character
// (extended grapheme cluster, ICU's rules), the last being the text's size.
std::vector<qsizetype> graphemeBoundaries(QStringView text);
// The number of user-perceived characters (extended grapheme clusters, ICU's rules).
qsizetype graphemeCount(QStringView text);
// The first `count` user-perceived characters, never cutting one apart.
QStringView graphemePrefix(QStringView text, qsizetype count);
// The last `count` user-perceived characters.
QStringView graphemeSuffix(QStringView text, qsizetype count);
// The UTF-16 offset of the grapheme boundary at or before `offset`.
qsizetype graphemeBoundaryAtOrBefore(QStringView text, qsizetype offset);

// Canonical equality: equal after normalisation to NFC ("é" precomposed equals "e" + U+0301).
bool canonicallyEqual(QStringView a, QStringView b);

// Folded for matching as people type: case folded, accents (non-spacing marks after canonical
// decomposition) removed, no locale: "Rés" and "res" fold alike.
QString foldedWithoutAccents(const QString& text);

// Code point order on UTF-16 text: a surrogate pair sorts above every other BMP character.
bool codePointLess(QStringView a, QStringView b);

} // namespace Unicode
} // namespace orvek
