#include "ToolsUI/AI/ChatProse.h"

#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ChatProse {

namespace {

struct ProseStyle {
    bool strong = false;
    bool emphasis = false;
    bool strike = false;
};

bool isAsciiPunct(QChar c) {
    return c.unicode() < 128 && (c.isPunct() || c.isSymbol());
}

class ProseReader {
public:
    explicit ProseReader(std::vector<Run>& out)
        : m_out(out) {}

    void read(QStringView s, ProseStyle style) {
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c == u'\\' && i + 1 < s.size() && isAsciiPunct(s[i + 1])) {
                emit(QString(s[i + 1]), style);
                i += 2;
                continue;
            }
            if (c == u'`') {
                if (const qsizetype used = codeSpan(s, i)) {
                    i += used;
                    continue;
                }
                const qsizetype run = runLength(s, i, u'`');
                emit(s.mid(i, run).toString(), style);
                i += run;
                continue;
            }
            if (c == u'[' || (c == u'!' && i + 1 < s.size() && s[i + 1] == u'[')) {
                if (const qsizetype used = link(s, i, style)) {
                    i += used;
                    continue;
                }
            }
            if (c == u'*' || c == u'_' || c == u'~') {
                if (const qsizetype used = delimited(s, i, style)) {
                    i += used;
                    continue;
                }
                const qsizetype run = runLength(s, i, c);
                emit(s.mid(i, run).toString(), style);
                i += run;
                continue;
            }
            qsizetype j = i + 1;
            while (j < s.size() && !QStringView(u"\\`[!*_~").contains(s[j]))
                ++j;
            emit(s.mid(i, j - i).toString(), style);
            i = j;
        }
    }

private:
    static qsizetype runLength(QStringView s, qsizetype at, QChar c) {
        qsizetype n = 0;
        while (at + n < s.size() && s[at + n] == c)
            ++n;
        return n;
    }

    void emit(const QString& text, ProseStyle style, bool code = false) {
        if (text.isEmpty()) return;
        const Run run{text, style.strong, style.emphasis, code, style.strike};
        if (!m_out.empty()) {
            Run& last = m_out.back();
            if (last.strong == run.strong && last.emphasis == run.emphasis && last.code == run.code &&
                last.strike == run.strike) {
                last.text += text;
                return;
            }
        }
        m_out.push_back(run);
    }

    // A code span: a run of n grave accents up to the next run of exactly n. Its content is taken
    // as typed, one space at each end dropped when both are there.
    qsizetype codeSpan(QStringView s, qsizetype at) {
        const qsizetype n = runLength(s, at, u'`');
        qsizetype j = at + n;
        while (j < s.size()) {
            if (s[j] != u'`') {
                ++j;
                continue;
            }
            const qsizetype close = runLength(s, j, u'`');
            if (close == n) {
                QString content = s.mid(at + n, j - at - n).toString();
                if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ') &&
                    !content.trimmed().isEmpty())
                    content = content.mid(1, content.size() - 2);
                emit(content, {}, true);
                return j + n - at;
            }
            j += close;
        }
        return 0;
    }

    // [text](target) and ![text](target): the text alone, styled as the text around it.
    qsizetype link(QStringView s, qsizetype at, ProseStyle style) {
        const qsizetype open = s[at] == u'!' ? at + 1 : at;
        int depth = 0;
        qsizetype close = -1;
        for (qsizetype j = open; j < s.size(); ++j) {
            if (s[j] == u'\\') {
                ++j;
                continue;
            }
            if (s[j] == u'[') ++depth;
            if (s[j] == u']' && --depth == 0) {
                close = j;
                break;
            }
        }
        if (close < 0 || close + 1 >= s.size() || s[close + 1] != u'(') return 0;
        const qsizetype end = s.indexOf(u')', close + 2);
        if (end < 0 || s.mid(close + 2, end - close - 2).contains(u'\n')) return 0;
        read(s.mid(open + 1, close - open - 1), style);
        return end + 1 - at;
    }

    // Strong (two markers), emphasis (one), both (three), strikethrough (two tildes): an opener not
    // followed by white space, up to the next run of as many markers not preceded by it;
    // underscores only at word edges.
    qsizetype delimited(QStringView s, qsizetype at, ProseStyle style) {
        const QChar c = s[at];
        const qsizetype n = runLength(s, at, c);
        if (n > 3 || (c == u'~' && n != 2)) return 0;
        const qsizetype inner = at + n;
        if (inner >= s.size() || s[inner].isSpace()) return 0;
        if (c == u'_' && at > 0 && s[at - 1].isLetterOrNumber()) return 0;
        for (qsizetype j = inner + 1; j < s.size(); ++j) {
            if (s[j] != c) continue;
            const qsizetype close = runLength(s, j, c);
            const bool edge = c != u'_' || j + close >= s.size() || !s[j + close].isLetterOrNumber();
            if (close == n && !s[j - 1].isSpace() && edge) {
                ProseStyle inside = style;
                if (c == u'~') inside.strike = true;
                if (c != u'~' && n >= 2) inside.strong = true;
                if (c != u'~' && n != 2) inside.emphasis = true;
                read(s.mid(inner, j - inner), inside);
                return j + n - at;
            }
            j += close - 1;
        }
        return 0;
    }

    std::vector<Run>& m_out;
};

} // namespace

std::vector<Run> runs(const QString& prose) {
    std::vector<Run> out;
    ProseReader(out).read(prose, {});
    return out;
}

void fill(QTextDocument& document, const QString& prose) {
    document.clear();
    QTextCursor cursor(&document);
    const QFont base = document.defaultFont();
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const Run& run : runs(prose)) {
        QTextCharFormat format;
        if (run.code) {
            format.setFontFamilies(mono.families());
            format.setFontFixedPitch(true);
        }
        if (run.strong) format.setFontWeight(QFont::Bold);
        if (run.emphasis) format.setFontItalic(true);
        if (run.strike) format.setFontStrikeOut(true);
        cursor.insertText(run.text, format);
    }
}

} // namespace orvek::ChatProse
