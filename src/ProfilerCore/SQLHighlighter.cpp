#include "ProfilerCore/SQLHighlighter.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace SQLTokenKinds {

namespace {
constexpr std::array<const char16_t*, allCases.size()> kNames{u"plain",   u"keyword", u"string",
                                                              u"comment", u"number",  u"variable"};
} // namespace

QString rawValue(SQLTokenKind kind) {
    return QString::fromUtf16(kNames[size_t(kind)]);
}

std::optional<SQLTokenKind> fromRawValue(QStringView raw) {
    for (SQLTokenKind kind : allCases)
        if (raw == QStringView(kNames[size_t(kind)])) return kind;
    return std::nullopt;
}

} // namespace SQLTokenKinds

namespace SQLHighlighter {

namespace {

char32_t codePointAt(QStringView s, qsizetype i, qsizetype* width) {
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(s[i], s[i + 1]);
    }
    *width = 1;
    return s[i].unicode();
}

bool isWordChar(char32_t c) {
    return QChar::isLetterOrNumber(c) || c == u'_' || c == u'#' || c == u'$' || QChar::isMark(c);
}

// The end of the string whose opening quote is before `i`.
qsizetype stringEnd(QStringView s, qsizetype i) {
    while (i < s.size()) {
        if (s[i] == u'\'') {
            if (i + 1 < s.size() && s[i + 1] == u'\'') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

} // namespace

const QSet<QString>& keywords() {
    static const QSet<QString> words = [] {
        const char16_t* list[] = {
            u"ADD",       u"ALL",      u"ALTER",    u"AND",      u"ANY",        u"AS",        u"ASC",
            u"BEGIN",     u"BETWEEN",  u"BREAK",    u"BY",       u"CASE",       u"CAST",      u"CATCH",
            u"CHECK",     u"CLOSE",    u"COLUMN",   u"COMMIT",   u"CONSTRAINT", u"CONTINUE",  u"CONVERT",
            u"CREATE",    u"CROSS",    u"CURSOR",   u"DATABASE", u"DEALLOCATE", u"DECLARE",   u"DEFAULT",
            u"DELETE",    u"DESC",     u"DISTINCT", u"DROP",     u"ELSE",       u"END",       u"EXCEPT",
            u"EXEC",      u"EXECUTE",  u"EXISTS",   u"FETCH",    u"FOR",        u"FOREIGN",   u"FROM",
            u"FULL",      u"FUNCTION", u"GO",       u"GOTO",     u"GROUP",      u"HAVING",    u"IDENTITY",
            u"IF",        u"IN",       u"INDEX",    u"INNER",    u"INSERT",     u"INTERSECT", u"INTO",
            u"IS",        u"JOIN",     u"KEY",      u"LEFT",     u"LIKE",       u"MERGE",     u"NOCOUNT",
            u"NOLOCK",    u"NOT",      u"NULL",     u"OF",       u"OFF",        u"OFFSET",    u"ON",
            u"OPEN",      u"OPTION",   u"OR",       u"ORDER",    u"OUTER",      u"OUTPUT",    u"OVER",
            u"PARTITION", u"PRIMARY",  u"PRINT",    u"PROC",     u"PROCEDURE",  u"RAISERROR", u"REFERENCES",
            u"RETURN",    u"RETURNS",  u"RIGHT",    u"ROLLBACK", u"ROWS",       u"SCHEMA",    u"SELECT",
            u"SET",       u"TABLE",    u"THEN",     u"THROW",    u"TOP",        u"TRAN",      u"TRANSACTION",
            u"TRIGGER",   u"TRUNCATE", u"TRY",      u"UNION",    u"UNIQUE",     u"UPDATE",    u"USE",
            u"USING",     u"VALUES",   u"VIEW",     u"WAITFOR",  u"WHEN",       u"WHERE",     u"WHILE",
            u"WITH"};
        QSet<QString> set;
        for (const char16_t* word : list)
            set.insert(QString::fromUtf16(word));
        return set;
    }();
    return words;
}

std::vector<SQLTokenRun> highlight(QStringView s) {
    std::vector<SQLTokenRun> runs;
    const qsizetype n = s.size();
    qsizetype plainStart = -1;
    const auto flush = [&](qsizetype at) {
        if (plainStart >= 0 && at > plainStart)
            runs.push_back({plainStart, at - plainStart, SQLTokenKind::plain});
        plainStart = -1;
    };
    const auto token = [&](qsizetype from, qsizetype to, SQLTokenKind kind) {
        flush(from);
        runs.push_back({from, to - from, kind});
    };
    const auto plain = [&](qsizetype from) {
        if (plainStart < 0) plainStart = from;
    };
    bool previousIsWord = false; // the character before the current one is a word character
    qsizetype i = 0;
    while (i < n) {
        qsizetype width = 1;
        const char32_t c = codePointAt(s, i, &width);
        const QChar d = i + width < n ? s[i + width] : QChar();
        qsizetype end = i + width;
        if (c == u'-' && d == u'-') {
            end = i + 2;
            while (end < n && s[end] != u'\n' && !(s[end] == u'\r' && end + 1 < n && s[end + 1] == u'\n'))
                ++end;
            token(i, end, SQLTokenKind::comment);
        } else if (c == u'/' && d == u'*') {
            const qsizetype close = s.indexOf(u"*/", i + 2);
            end = close < 0 ? n : close + 2;
            token(i, end, SQLTokenKind::comment);
        } else if (c == u'\'') {
            end = stringEnd(s, i + 1);
            token(i, end, SQLTokenKind::string);
        } else if ((c == u'N' || c == u'n') && d == u'\'') {
            end = stringEnd(s, i + 2);
            token(i, end, SQLTokenKind::string);
        } else if (c == u'@') {
            qsizetype w = 1;
            while (end < n && (isWordChar(codePointAt(s, end, &w)) || s[end] == u'@'))
                end += w;
            token(i, end, SQLTokenKind::variable);
        } else if (QChar::isNumber(c) && !previousIsWord) {
            qsizetype w = 1;
            while (end < n) {
                const char32_t e = codePointAt(s, end, &w);
                if (!QChar::isNumber(e) && e != u'.') break;
                end += w;
            }
            token(i, end, SQLTokenKind::number);
        } else if (isWordChar(c)) {
            qsizetype w = 1;
            while (end < n && isWordChar(codePointAt(s, end, &w)))
                end += w;
            const QStringView word = s.sliced(i, end - i);
            if (keywords().contains(word.toString().toUpper()))
                token(i, end, SQLTokenKind::keyword);
            else
                plain(i);
        } else {
            plain(i);
        }
        // The character before the next position: the last code point of what was just read.
        qsizetype lastWidth = 1;
        qsizetype lastAt = end - 1;
        if (lastAt > i && s[lastAt].isLowSurrogate() && s[lastAt - 1].isHighSurrogate()) --lastAt;
        previousIsWord = isWordChar(codePointAt(s, lastAt, &lastWidth));
        i = end;
    }
    flush(n);
    return runs;
}

} // namespace SQLHighlighter
} // namespace orvek
