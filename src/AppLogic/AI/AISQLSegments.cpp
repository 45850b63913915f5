/*
 * Scans SQL character by character and cuts it into ranges wherever quoting or commenting begins
 * or ends. `quotedEnd` and `blockCommentEnd` find where a construct closes, and both `segments`
 * and the two argument scanners build on them. Results are positions in the caller's text, not
 * copies, so they hold only as long as that text is unchanged. The scanners keep no state between
 * calls.
 */
#include "AppLogic/AI/AISQLSegments.h"

namespace orvek::AISQLSegments {

namespace {

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

} // namespace

// A doubled quote is stepped over as a pair. In 'it''s' with `open` at 0, the quotes at 3 and 4
// are skipped and the one at 6 closes, so the result is 7.
qsizetype quotedEnd(QStringView text, qsizetype open) {
    const QChar quote = text[open];
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] != quote) continue;
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

qsizetype blockCommentEnd(QStringView text, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i + 1 < text.size(); ++i) {
        if (text[i] == u'/' && text[i + 1] == u'*') {
            ++depth;
            ++i;
        } else if (text[i] == u'*' && text[i + 1] == u'/') {
            ++i;
            if (--depth == 0) return i + 1;
        }
    }
    return -1;
}

std::optional<std::vector<Segment>> segments(QStringView text) {
    std::vector<Segment> out;
    qsizetype codeStart = 0;
    // Emits the code gathered since the last segment, and nothing when two segments touch. It must
    // run before the new segment is pushed, or the order would break.
    const auto closeCode = [&](qsizetype at) {
        if (at > codeStart) out.push_back({Segment::Kind::code, {codeStart, at}, {codeStart, at}, QChar()});
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == u'-' && next == u'-') {
            closeCode(i);
            qsizetype end = i + 2;
            // The line break is left to the following code segment, so blanking a comment cannot
            // join two lines.
            while (end < text.size() && text[end] != u'\n')
                ++end;
            out.push_back({Segment::Kind::lineComment, {i, end}, {i + 2, end}, QChar()});
            i = codeStart = end;
            continue;
        }
        if (c == u'/' && next == u'*') {
            const qsizetype end = blockCommentEnd(text, i);
            if (end < 0) return std::nullopt;
            closeCode(i);
            out.push_back({Segment::Kind::blockComment, {i, end}, {i + 2, end - 2}, QChar()});
            i = codeStart = end;
            continue;
        }
        // An N is a prefix only where no word runs into it. In COLUMN'x' the N belongs to the
        // word, so the quote after it makes the whole text unreadable as SQL.
        const bool prefixed =
            (c == u'N' || c == u'n') && next == u'\'' && (i == 0 || !isWordCharacter(text[i - 1]));
        if (c == u'\'' || c == u'"' || prefixed) {
            const qsizetype open = prefixed ? i + 1 : i;
            if (!prefixed && i > 0 && isWordCharacter(text[i - 1])) return std::nullopt;
            const qsizetype end = quotedEnd(text, open);
            if (end < 0) return std::nullopt;
            closeCode(i);
            const Segment::Kind kind = text[open] == u'"' ? Segment::Kind::doubled : Segment::Kind::single;
            // For N'abc' at 0 the range is 0 to 6 and the inner range 2 to 5, so replacing the
            // inner text keeps prefix and quotes.
            out.push_back({kind, {i, end}, {open + 1, end - 1}, text[open]});
            i = codeStart = end;
            continue;
        }
        // Within brackets "]]" stands for one "]", so the name [a]]b] ends at its last bracket.
        if (c == u'[') {
            qsizetype end = -1;
            for (qsizetype j = i + 1; j < text.size(); ++j) {
                if (text[j] != u']') continue;
                if (j + 1 < text.size() && text[j + 1] == u']') {
                    ++j;
                    continue;
                }
                end = j + 1;
                break;
            }
            if (end < 0) return std::nullopt;
            closeCode(i);
            out.push_back({Segment::Kind::bracketed, {i, end}, {i + 1, end - 1}, QChar()});
            i = codeStart = end;
            continue;
        }
        ++i;
    }
    closeCode(text.size());
    return out;
}

// Pairs are replaced from left to right, so four quotes in a row become two. Only one level of
// quoting is undone per call.
QString unquoted(QStringView inner, QChar quote) {
    QString out = inner.toString();
    out.replace(QString(2, quote), QString(quote));
    return out;
}

QString requoted(QStringView text, QChar quote) {
    QString out = text.toString();
    out.replace(QString(quote), QString(2, quote));
    return out;
}

std::vector<TextRange> positionalArguments(QStringView text, qsizetype from) {
    std::vector<TextRange> out;
    qsizetype i = from;
    const auto skipSpace = [&] {
        while (i < text.size() && text[i].isSpace())
            ++i;
    };
    for (;;) {
        skipSpace();
        if (i >= text.size()) break;
        const qsizetype start = i;
        const QChar c = text[i];
        if (c == u'\'' || c == u'"' ||
            ((c == u'N' || c == u'n') && i + 1 < text.size() && text[i + 1] == u'\'')) {
            const qsizetype end = quotedEnd(text, c == u'N' || c == u'n' ? i + 1 : i);
            if (end < 0) break;
            i = end;
        } else if (isWordCharacter(c) || c == u'-' || c == u'.') {
            while (i < text.size() && (isWordCharacter(text[i]) || text[i] == u'-' || text[i] == u'.'))
                ++i;
        } else {
            break;
        }
        const qsizetype end = i;
        skipSpace();
        // A named argument, or an expression, is not passed by position.
        if (i < text.size() && text[i] != u',' && text[i] != u';' && text[i] != u'\n' && text[i] != u'\r' &&
            !text[i].isLetter() && text[i] != u')')
            break;
        out.push_back({start, end});
        if (i >= text.size() || text[i] != u',') break;
        ++i;
    }
    return out;
}

// An empty list "()" gives one empty item. `end` is written only when the closing parenthesis is
// found, so the caller must not rely on it after an empty result.
std::vector<TextRange> listItems(QStringView text, qsizetype open, qsizetype& end) {
    std::vector<TextRange> out;
    int depth = 0;
    qsizetype itemStart = open + 1;
    const auto closeItem = [&](qsizetype at) {
        qsizetype from = itemStart;
        qsizetype to = at;
        while (from < to && text[from].isSpace())
            ++from;
        while (to > from && text[to - 1].isSpace())
            --to;
        out.push_back({from, to});
    };
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype close = quotedEnd(text, i);
            if (close < 0) return {};
            // One less than the end, because the loop's own increment moves on to the first
            // character after the literal.
            i = close - 1;
        } else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            const qsizetype close = blockCommentEnd(text, i);
            if (close < 0) return {};
            i = close - 1;
        } else if (c == u'-' && i + 1 < text.size() && text[i + 1] == u'-') {
            while (i + 1 < text.size() && text[i + 1] != u'\n')
                ++i;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // The test reads the depth before lowering it, so only the list's own parenthesis
            // matches. For "(a, f(b, c))" the items are 1 to 2 and 4 to 11, and `end` becomes 12;
            // the comma inside f is passed at depth 1.
            if (depth-- == 0) {
                closeItem(i);
                end = i + 1;
                return out;
            }
        } else if (c == u',' && depth == 0) {
            closeItem(i);
            itemStart = i + 1;
        }
    }
    return {};
}

} // namespace orvek::AISQLSegments
