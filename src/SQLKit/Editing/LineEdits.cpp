#include "SQLKit/Editing/LineEdits.h"

#include "SQLKit/Lexing/EditorText.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include "TextKit/Unicode.h"

#include <QStringList>
#include <vector>

namespace orvek {

namespace {

// The whole lines the selection touches; a selection ending right after a line break does not
// touch the next line.
TextRange touched(const QString& text, TextRange selection) {
    const qsizetype length = text.size();
    const qsizetype lo = std::min(selection.start, length);
    qsizetype last = (!selection.isEmpty() && lo < selection.end) ? selection.end - 1 : lo;
    last = std::min(last, length);
    return EditorText::lineRange({lo, lo + std::max<qsizetype>(0, last - lo)}, text);
}

TextRange lineAt(const QString& text, qsizetype at) {
    return EditorText::lineRange({at, at}, text);
}

bool isWordUnit(QChar c) {
    if (c.isSurrogate()) return false;
    return c.isLetterOrNumber() || c.isMark() || c == u'#' || c == u'@' || c == u'_';
}

} // namespace

TextEdit LineEdits::duplicate(const QString& text, TextRange sel) {
    if (!sel.isEmpty()) {
        const QString copy = text.mid(sel.start, sel.length());
        return {{sel.end, sel.end}, copy, {sel.end, sel.end + sel.length()}};
    }
    const TextRange lines = touched(text, sel);
    const QString t = text.mid(lines.start, lines.length());
    if (t.endsWith(u'\n'))
        return {{lines.end, lines.end}, t, {sel.start + lines.length(), sel.start + lines.length()}};
    const qsizetype caret = sel.start + lines.length() + 1;
    return {{lines.end, lines.end}, u'\n' + t, {caret, caret}};
}

TextEdit LineEdits::deleteLines(const QString& text, TextRange sel) {
    const TextRange lines = touched(text, sel);
    TextRange range = lines;
    const QString t = text.mid(lines.start, lines.length());
    if (lines.start > 0 && lines.end == text.size() && !t.endsWith(u'\n')) range.start -= 1;
    return {range, QString(), {range.start, range.start}};
}

std::optional<TextEdit> LineEdits::moveLines(const QString& text, TextRange sel, bool up) {
    const TextRange lines = touched(text, sel);
    QString t = text.mid(lines.start, lines.length());
    if (up) {
        if (lines.start < 1) return std::nullopt;
        const TextRange previous = lineAt(text, lines.start - 1);
        QString pt = text.mid(previous.start, previous.length());
        const qsizetype q = previous.length();
        if (!t.endsWith(u'\n')) {
            t += u'\n';
            pt.chop(1);
        }
        return TextEdit{{previous.start, lines.end}, t + pt, {sel.start - q, sel.end - q}};
    }
    if (lines.end >= text.size()) return std::nullopt;
    const TextRange next = lineAt(text, lines.end);
    QString nt = text.mid(next.start, next.length());
    if (!nt.endsWith(u'\n')) {
        nt += u'\n';
        t.chop(1);
    }
    const qsizetype shift = nt.size();
    return TextEdit{{lines.start, next.end}, nt + t, {sel.start + shift, sel.end + shift}};
}

std::optional<TextEdit> LineEdits::joinLines(const QString& text, TextRange sel) {
    TextRange lines = touched(text, sel);
    const QString t = text.mid(lines.start, lines.length());
    if (sel.isEmpty() || t.count(u'\n') < 2) {
        if (lines.end >= text.size()) return std::nullopt;
        lines.end = lineAt(text, lines.end).end;
    }
    const QString j = text.mid(lines.start, lines.length());
    const bool endsWithLF = j.endsWith(u'\n');
    QStringList parts = j.split(u'\n');
    if (endsWithLF) parts.removeLast();
    QStringList kept;
    for (const QString& p : parts) {
        const QString trimmed = Unicode::trimmedWhitespace(p).toString();
        if (!trimmed.isEmpty()) kept << trimmed;
    }
    QString indent;
    for (QChar c : j) {
        if (c != u' ' && c != u'\t') break;
        indent += c;
    }
    const QString result = indent + kept.join(u' ') + (endsWithLF ? QStringLiteral("\n") : QString());
    const qsizetype caret = lines.start + result.size() - (endsWithLF ? 1 : 0);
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
