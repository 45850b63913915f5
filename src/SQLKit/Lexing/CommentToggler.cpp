/*
 * Adds or removes "--" marks on the lines a selection touches. The entry points pass SelectedLines
 * a planner: plan() reads all the lines first to settle the direction and the shared indentation,
 * then returns a writer that emits the new form of one line at a time. Toggling leaves the
 * direction unset, so plan() chooses it from the lines.
 */
#include "SQLKit/Lexing/CommentToggler.h"

#include "SQLKit/Lexing/SelectedLines.h"
#include "TextKit/Unicode.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <optional>
#include <vector>

namespace orvek {
namespace {

bool isBlankLine(QStringView line) {
    return Unicode::trimmedWhitespace(line).isEmpty();
}
bool isCommented(QStringView line) {
    return Unicode::trimmedWhitespace(line).startsWith(u"--");
}

qsizetype leadingSpacesAndTabs(QStringView line) {
    qsizetype n = 0;
    while (n < line.size() && (line[n] == u' ' || line[n] == u'\t'))
        ++n;
    return n;
}

// The writer for the lines: with `add` unset, marks removed when every non-blank line is commented.
SelectedLines::LineWriter plan(const std::vector<QStringView>& lines, std::optional<bool> add) {
    bool adding;
    if (add) {
        adding = *add;
    } else {
        bool anyCode = false;
        bool allCommented = true;
        for (const QStringView line : lines) {
            if (isBlankLine(line)) continue;
            anyCode = true;
            allCommented = allCommented && isCommented(line);
        }
        // With only blank lines the choice is to add, yet the writer then copies each blank line
        // unchanged.
        adding = !anyCode || !allCommented;
    }
    if (adding) {
        // The smallest indentation of the non-blank lines, a tab counting as one unit, so
        // first(indent) fits every line that gets a mark. With indentations of 4 and 2, "    a"
        // becomes "  --   a". It stays -1 only when all lines are blank, and the writer returns
        // before using it then.
        qsizetype indent = -1;
        for (const QStringView line : lines)
            if (!isBlankLine(line))
                indent =
                    indent < 0 ? leadingSpacesAndTabs(line) : std::min(indent, leadingSpacesAndTabs(line));
        return SelectedLines::LineWriter([indent](QStringView line, QString& out) {
            if (isBlankLine(line)) {
                out += line;
                return;
            }
            out += line.first(indent);
            out += u"-- ";
            out += line.sliced(indent);
        });
    }
    return SelectedLines::LineWriter([](QStringView line, QString& out) {
        if (!isCommented(line)) {
            out += line;
            return;
        }
        // isCommented() has shown that only whitespace precedes the first "--", so this is the
        // mark itself and not a later one. One space after it goes too, which undoes the "-- "
        // added above: "  --  x" becomes "   x".
        const qsizetype at = line.indexOf(u"--");
        const qsizetype count = (at + 2 < line.size() && line[at + 2] == u' ') ? 3 : 2;
        out += line.first(at);
        out += line.sliced(at + count);
    });
}

TextEdit apply(const QString& text, TextRange selection, std::optional<bool> add) {
    return SelectedLines::apply(text, selection,
                                [add](const std::vector<QStringView>& lines) { return plan(lines, add); });
}

} // namespace

TextEdit CommentToggler::toggle(const QString& text, TextRange selection) {
    return apply(text, selection, std::nullopt);
}
TextEdit CommentToggler::comment(const QString& text, TextRange selection) {
    return apply(text, selection, true);
}
TextEdit CommentToggler::uncomment(const QString& text, TextRange selection) {
    return apply(text, selection, false);
}
PiecedEdit CommentToggler::toggleInPieces(const QString& text, TextRange selection, qsizetype pieceUnits) {
    return SelectedLines::applyInPieces(
        text, selection, [](const std::vector<QStringView>& lines) { return plan(lines, std::nullopt); },
        pieceUnits);
}

} // namespace orvek
