#include "SQLKit/Lexing/CommentToggler.h"

#include "SQLKit/Lexing/SelectedLines.h"
#include "TextKit/Unicode.h"

#include <algorithm>
#include <optional>

namespace orvek {
namespace {

bool isBlankLine(const QString& line) {
    return Unicode::trimmedWhitespace(line).isEmpty();
}
bool isCommented(const QString& line) {
    return Unicode::trimmedWhitespace(line).startsWith(u"--");
}

qsizetype leadingSpacesAndTabs(const QString& line) {
    qsizetype n = 0;
    while (n < line.size() && (line[n] == u' ' || line[n] == u'\t'))
        ++n;
    return n;
}

TextEdit apply(const QString& text, TextRange selection, std::optional<bool> add) {
    return SelectedLines::apply(text, selection, [add](QStringList& lines) {
        bool adding;
        if (add) {
            adding = *add;
        } else {
            bool anyCode = false;
            bool allCommented = true;
            for (const QString& line : lines) {
                if (isBlankLine(line)) continue;
                anyCode = true;
                allCommented = allCommented && isCommented(line);
            }
            adding = !anyCode || !allCommented;
        }
        if (adding) {
            qsizetype indent = -1;
            for (const QString& line : lines)
                if (!isBlankLine(line))
                    indent = indent < 0 ? leadingSpacesAndTabs(line)
                                        : std::min(indent, leadingSpacesAndTabs(line));
            for (QString& line : lines)
                if (!isBlankLine(line)) line.insert(indent, QStringLiteral("-- "));
        } else {
            for (QString& line : lines) {
                if (!isCommented(line)) continue;
                const qsizetype at = line.indexOf(u"--");
                const qsizetype count = (at + 2 < line.size() && line[at + 2] == u' ') ? 3 : 2;
                line.remove(at, count);
            }
        }
    });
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

} // namespace orvek
