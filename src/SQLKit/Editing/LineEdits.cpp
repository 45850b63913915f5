#include "SQLKit/Editing/LineEdits.h"

#include "SQLKit/Lexing/EditorText.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include "SQLKit/Text/LineEnding.h"
#include "TextKit/Unicode.h"

#include <QStringList>
#include <vector>

namespace orvek {

namespace {

// The whole lines the selection touches, broken as the editor breaks them (CR LF, CR or LF); a
// selection ending right after a line break does not touch the next line.
TextRange touched(const QString& text, TextRange selection) {
    // `lines` takes the unit before the range's end as its last: a selection into a line's text
    // touches that line, one that ends after a break does not.
    return EditorText::lines(selection, text);
}

TextRange lineAt(const QString& text, qsizetype at) {
    return EditorText::lines({at, at}, text);
}

bool isWordUnit(QChar c) {
    if (c.isSurrogate()) return false;
    return c.isLetterOrNumber() || c.isMark() || c == u'#' || c == u'@' || c == u'_';
}

} // namespace

TextEdit LineEdits::duplicate(const QString& text, TextRange sel, LineEnding ending) {
    const TextRange lines = touched(text, sel);
    const QString t = text.mid(lines.start, lines.length());
    if (!sel.isEmpty()) {
        // A selection that ends at a line start (Shift+Down from a line's start, or what a toggle
        // left selected) means those whole lines: their copy goes after them, break and all, never
        // glued onto the last one.
        if (sel.end == lines.end && EditorText::breakLength(t) > 0)
            return {{lines.end, lines.end}, t, {sel.start + lines.length(), sel.end + lines.length()}};
        const QString copy = text.mid(sel.start, sel.length());
        return {{sel.end, sel.end}, copy, {sel.end, sel.end + sel.length()}};
    }
    if (EditorText::breakLength(t) > 0)
        return {{lines.end, lines.end}, t, {sel.start + lines.length(), sel.start + lines.length()}};
    // The last line has no break: the copy goes after one in the script's ending.
    const QStringView brk = LineEndings::text(ending);
    const qsizetype caret = sel.start + lines.length() + brk.size();
    return {{lines.end, lines.end}, brk.toString() + t, {caret, caret}};
}

TextEdit LineEdits::deleteLines(const QString& text, TextRange sel) {
    const TextRange lines = touched(text, sel);
    TextRange range = lines;
    // The last line goes with the break before it, two units where that is CR LF.
    if (lines.start > 0 && lines.end == text.size() &&
        EditorText::breakLength(QStringView(text).sliced(lines.start, lines.length())) == 0)
        range.start -= EditorText::breakLength(QStringView(text).first(lines.start));
    return {range, QString(), {range.start, range.start}};
}

std::optional<TextEdit> LineEdits::moveLines(const QString& text, TextRange sel, bool up) {
    const TextRange lines = touched(text, sel);
    QString t = text.mid(lines.start, lines.length());
    // Past the last line, which has no break, the break between the two lines moves with the line
    // that had it, whatever ending it is, so that no CR is left behind.
    if (up) {
        if (lines.start < 1) return std::nullopt;
        const TextRange previous = lineAt(text, lines.start - 1);
        QString pt = text.mid(previous.start, previous.length());
        const qsizetype q = previous.length();
        if (EditorText::breakLength(t) == 0) {
            const qsizetype b = EditorText::breakLength(pt);
            t += QStringView(pt).last(b);
            pt.chop(b);
        }
        return TextEdit{{previous.start, lines.end}, t + pt, {sel.start - q, sel.end - q}};
    }
    if (lines.end >= text.size()) return std::nullopt;
    const TextRange next = lineAt(text, lines.end);
    QString nt = text.mid(next.start, next.length());
    if (EditorText::breakLength(nt) == 0) {
        const qsizetype b = EditorText::breakLength(t);
        nt += QStringView(t).last(b);
        t.chop(b);
    }
    const qsizetype shift = nt.size();
    return TextEdit{{lines.start, next.end}, nt + t, {sel.start + shift, sel.end + shift}};
}

std::optional<TextEdit> LineEdits::joinLines(const QString& text, TextRange sel) {
    TextRange lines = touched(text, sel);
    const QStringView t = QStringView(text).sliced(lines.start, lines.length());
    if (sel.isEmpty() || EditorText::line(t.size(), t) < 2) {
        if (lines.end >= text.size()) return std::nullopt;
        lines.end = lineAt(text, lines.end).end;
    }
    const QStringView j = QStringView(text).sliced(lines.start, lines.length());
    const qsizetype finalBreak = EditorText::breakLength(j);
    const QStringView body = j.chopped(finalBreak);
    QStringList kept;
    for (qsizetype from = 0;;) {
        const qsizetype at = EditorText::nextBreak(body, from);
        const QStringView trimmed = Unicode::trimmedWhitespace(body.sliced(from, at - from));
        if (!trimmed.isEmpty()) kept << trimmed.toString();
        if (at >= body.size()) break;
        from = EditorText::breakEnd(body, at);
    }
    QString indent;
    for (QChar c : j) {
        if (c != u' ' && c != u'\t') break;
        indent += c;
    }
    // The joined line keeps the break the last one had.
    const QString result = indent + kept.join(u' ') + j.last(finalBreak).toString();
    const qsizetype caret = lines.start + result.size() - finalBreak;
    return TextEdit{lines, result, {caret, caret}};
}

std::optional<TextEdit> LineEdits::blockComment(const QString& text, TextRange sel) {
    if (sel.isEmpty()) return std::nullopt;
    const QString s = text.mid(sel.start, sel.length());
    const QStringView w = Unicode::trimmedWhitespaceAndLineBreaks(s);
    QString replacement;
    if (w.startsWith(u"/*") && w.endsWith(u"*/") && w.size() > 3) {
        QStringView inner = w.mid(2, w.size() - 4);
        if (inner.startsWith(u' ')) inner = inner.mid(1);
        if (inner.endsWith(u' ')) inner.chop(1);
        replacement = inner.toString();
    } else {
        replacement = QStringLiteral("/* ") + s + QStringLiteral(" */");
    }
    return TextEdit{sel, replacement, {sel.start, sel.start + replacement.size()}};
}

TextRange LineEdits::expanded(const QString& text, TextRange sel) {
    const qsizetype length = text.size();
    const qsizetype lo = std::min(sel.start, length);
    const qsizetype hi = std::min(sel.end, length);
    std::vector<TextRange> candidates;
    qsizetype f = lo, g = std::max(lo, hi);
    while (f > 0 && isWordUnit(text[f - 1]))
        --f;
    while (g < length && isWordUnit(text[g]))
        ++g;
    if (f < g) candidates.push_back({f, g});
    const std::vector<Token> tokens = Lexer::tokenize(text);
    if (const auto s = StatementSplitter::statement(lo, text, tokens)) candidates.push_back(s->range);
    for (const Batch& b : StatementSplitter::batches(tokens, text))
        if (b.range.contains(lo) || b.range.end == lo) {
            candidates.push_back(b.range);
            break;
        }
    candidates.push_back({0, length});
    for (const TextRange& c : candidates)
        if (c.start <= sel.start && c.end >= sel.end && c != sel) return c;
    return sel;
}

} // namespace orvek
