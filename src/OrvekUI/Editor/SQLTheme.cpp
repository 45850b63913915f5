/*
 * Turns the system fonts, the palette and the kinds of token or completion item into what the
 * editor draws with. Nothing is cached here: a caller builds one EditorColors with colors() and
 * passes it to color() and badgeColor(), so after a palette change it has to be built again.
 * Tokens get their colour in two steps, first a style from their kind, then that style's entry in
 * the table. Badges skip the style and read the table directly, which lets them use orange and
 * indigo, hues no EditorStyle has.
 */
#include "OrvekUI/Editor/SQLTheme.h"

#include "SQLKit/Lexing/Keywords.h"

#include <QApplication>
#include <QFontDatabase>

namespace orvek::SQLTheme {

QFont font() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Thirteen pixels at 96 dpi, the size the editor has on a 1x screen elsewhere.
    f.setPointSize(10);
    f.setWeight(QFont::Normal);
    return f;
}

// The editor's family and weight at another size. Setting a pixel size replaces the point size
// inherited from font(), so changing the 10 points there leaves this one at 11 pixels.
QFont gutterFont() {
    QFont f = font();
    f.setPixelSize(11);
    return f;
}

// Starts from the application's font, not the editor's fixed-pitch one, so a change to font() does
// not reach it.
QFont hintFont() {
    QFont f = QApplication::font();
    f.setPixelSize(10);
    return f;
}

QFont timingFont() {
    QFont f = font();
    f.setPixelSize(11);
    return f;
}

// A faint wash of the text colour, so one alpha serves both palettes: it darkens a light
// background and lightens a dark one. 0.045 comes to about 11 of 255.
QColor currentLine(const QPalette& palette) {
    QColor c = palette.color(QPalette::Text);
    c.setAlphaF(0.045f);
    return c;
}

QColor indentGuide(const QPalette& palette) {
    QColor c = palette.color(QPalette::Text);
    c.setAlphaF(0.16f);
    return c;
}

// Lightness is the mean of the largest and smallest RGB channel, from 0 to 255. A base of (30, 30,
// 30) gives 30 and counts as dark, white gives 255, and exactly 128 counts as light.
bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < 128;
}

EditorColors colors(const QPalette& palette) {
    EditorColors c;
    if (isDark(palette)) {
        c.pink = QColor(0xFF, 0x6F, 0xA8);
        c.purple = QColor(0xC7, 0x92, 0xEA);
        c.teal = QColor(0x4F, 0xD1, 0xC5);
        c.red = QColor(0xFF, 0x7B, 0x72);
        c.blue = QColor(0x79, 0xB8, 0xFF);
        c.green = QColor(0x7E, 0xC6, 0x99);
        c.orange = QColor(0xFF, 0xAB, 0x70);
        c.indigo = QColor(0xA5, 0xB4, 0xFC);
        c.yellow = QColor(0xFF, 0xD6, 0x0A);
    } else {
        c.pink = QColor(0xAD, 0x14, 0x57);
        c.purple = QColor(0x6A, 0x1B, 0x9A);
        c.teal = QColor(0x00, 0x79, 0x6B);
        c.red = QColor(0xC6, 0x28, 0x28);
        c.blue = QColor(0x15, 0x65, 0xC0);
        c.green = QColor(0x2E, 0x7D, 0x32);
        c.orange = QColor(0xE6, 0x51, 0x00);
        c.indigo = QColor(0x39, 0x49, 0xAB);
        c.yellow = QColor(0xF9, 0xA8, 0x25);
    }
    // Set for both tables alike: these follow the palette itself, so a custom text or highlight
    // colour shows up while the hues above stay fixed.
    c.label = palette.color(QPalette::Text);
    c.secondaryLabel = palette.color(QPalette::PlaceholderText);
    c.background = palette.color(QPalette::Base);
    c.accent = palette.color(QPalette::Highlight);
    return c;
}

QColor color(EditorStyle style, const EditorColors& c) {
    switch (style) {
    case EditorStyle::plain:
    case EditorStyle::label:
        return c.label;
    case EditorStyle::pink:
        return c.pink;
    case EditorStyle::purple:
        return c.purple;
    case EditorStyle::teal:
        return c.teal;
    case EditorStyle::red:
        return c.red;
    case EditorStyle::blue:
        return c.blue;
    case EditorStyle::green:
        return c.green;
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // warn when a new style is left out.
    return c.label;
}

EditorStyle style(TokenKind kind, QStringView text) {
    switch (kind) {
    case TokenKind::keyword:
    case TokenKind::batchSeparator:
        return EditorStyle::pink;
    case TokenKind::identifier:
        // The only kind whose characters matter. The lookup sees the word alone, not its place in
        // the statement, so a column named like a function or data type turns purple too.
        return Keywords::isFunction(text) || Keywords::isDataType(text) ? EditorStyle::purple
                                                                        : EditorStyle::plain;
    case TokenKind::quotedIdentifier:
        // Not looked up as a bare identifier is: a quoted name that matches a data type keeps the
        // text colour.
        return EditorStyle::label;
    case TokenKind::variable:
        return EditorStyle::teal;
    case TokenKind::string:
        return EditorStyle::red;
    case TokenKind::number:
        return EditorStyle::blue;
    case TokenKind::comment:
        return EditorStyle::green;
    case TokenKind::operatorSymbol:
    case TokenKind::punctuation:
    case TokenKind::whitespace:
    case TokenKind::newline:
        return EditorStyle::plain;
    }
    return EditorStyle::plain;
}

EditorStyle style(MarkupTokenKind kind) {
    switch (kind) {
    case MarkupTokenKind::tag:
        return EditorStyle::pink;
    case MarkupTokenKind::attribute:
    case MarkupTokenKind::key:
        return EditorStyle::teal;
    case MarkupTokenKind::string:
        return EditorStyle::red;
    case MarkupTokenKind::comment:
        return EditorStyle::green;
    case MarkupTokenKind::number:
        return EditorStyle::blue;
    case MarkupTokenKind::literal:
        return EditorStyle::purple;
    case MarkupTokenKind::punctuation:
        return EditorStyle::plain;
    }
    return EditorStyle::plain;
}

// One character per kind. The three given by code point are ƒ (U+0192), ★ (U+2605) and § (U+00A7);
// a value outside the enumerators gives a null string.
QString badge(CompletionKind kind) {
    switch (kind) {
    case CompletionKind::keyword:
        return QStringLiteral("K");
    case CompletionKind::table:
        return QStringLiteral("T");
    case CompletionKind::view:
        return QStringLiteral("V");
    case CompletionKind::column:
        return QStringLiteral("C");
    case CompletionKind::procedure:
        return QStringLiteral("P");
    case CompletionKind::function:
        return QString(QChar(0x0192));
    case CompletionKind::variable:
        return QStringLiteral("@");
    case CompletionKind::snippet:
        return QStringLiteral("S");
    case CompletionKind::join:
        return QStringLiteral("J");
    case CompletionKind::expansion:
        return QString(QChar(0x2605));
    case CompletionKind::schema:
        return QString(QChar(0x00A7));
    }
    return {};
}

// Related kinds share a hue, so the badge's character is what tells a table from a view, or a
// procedure from a function.
QColor badgeColor(CompletionKind kind, const EditorColors& c) {
    switch (kind) {
    case CompletionKind::keyword:
        return c.pink;
    case CompletionKind::table:
    case CompletionKind::view:
        return c.blue;
    case CompletionKind::column:
        return c.teal;
    case CompletionKind::procedure:
    case CompletionKind::function:
        return c.purple;
    case CompletionKind::variable:
        return c.orange;
    case CompletionKind::snippet:
    case CompletionKind::expansion:
        return c.green;
    case CompletionKind::join:
        return c.indigo;
    case CompletionKind::schema:
        return c.secondaryLabel;
    }
    return c.label;
}

} // namespace orvek::SQLTheme
