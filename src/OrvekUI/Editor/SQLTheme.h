#pragma once
// The editor's font and colours. The named hues come from a light and a dark table, chosen by the
// palette's base colour; label, background and accent are palette roles (Qt 6.4 has no accent
// role, so Highlight stands in).

#include "SQLKit/Completion/CompletionItem.h"
#include "SQLKit/Lexing/TokenKind.h"
#include "SQLKit/Markup/MarkupToken.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QStringView>

#include <cstdint>

namespace orvek {

// The Scintilla styles the editor paints with: one per foreground colour.
enum class EditorStyle : std::uint8_t { plain, pink, purple, label, teal, red, blue, green };
inline constexpr int editorStyleCount = 8;

struct EditorColors {
    QColor pink, purple, teal, red, blue, green, orange, indigo, yellow;
    QColor label, secondaryLabel, background, accent;
    bool operator==(const EditorColors&) const = default;
};

namespace SQLTheme {

// The fixed-pitch system font, about 13 pixels high.
QFont font();
bool isDark(const QPalette& palette);
EditorColors colors(const QPalette& palette);
QColor color(EditorStyle style, const EditorColors& colors);

// The statement at the caret: the accent at alpha 0.07; a bracket pair: yellow at alpha 0.35.
inline constexpr int currentStatementAlpha = 18;
inline constexpr int bracketAlpha = 89;

// The gutter's numbers (11 pixels), the insert-hint chips' font (10) and the timing labels' (11).
QFont gutterFont();
QFont hintFont();
QFont timingFont();
// Information problems are stroked in this blue-grey, in both palettes.
inline QColor infoColor() {
    return QColor::fromRgbF(0.45f, 0.55f, 0.68f, 0.9f);
}
// The caret-line band: the label colour at alpha 0.045; indent guides: the separator (mid) colour.
QColor currentLine(const QPalette& palette);
QColor indentGuide(const QPalette& palette);

// The style of a T-SQL token; `text` is the token's characters.
EditorStyle style(TokenKind kind, QStringView text);
EditorStyle style(MarkupTokenKind kind);

// The completion list's badge of an item kind and its colour.
QString badge(CompletionKind kind);
QColor badgeColor(CompletionKind kind, const EditorColors& colors);

} // namespace SQLTheme
} // namespace orvek
