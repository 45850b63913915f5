#include "SQLKit/Dialect/SQLDialectSniffer.h"
#include "SQLKit/Text/Regex.h"
#include <QtGlobal>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace orvek {

namespace {

using D = SQLDialect;

struct Marker {
    Regex regex;
    std::vector<std::pair<SQLDialect, qint64>> weights;
    qint64 cap;
    std::vector<QStringView> needles;
};

struct MarkerSpec {
    std::initializer_list<std::pair<SQLDialect, qint64>> weights;
    qint64 cap;
    const char16_t* pattern;
    // Lowercase ASCII pieces of the pattern's literal text, one of which every match holds: a text
    // holding none of them cannot match, and the marker's search is skipped.
    std::initializer_list<const char16_t*> needles;
};

// Typical constructs of each dialect, with the points one match gives, how many matches count and
// the literal pieces a match must hold.
const std::vector<Marker>& markers() {
    static const std::vector<Marker> list = [] {
        const MarkerSpec specs[] = {
            {{{D::tsql, 5}}, 3, uR"re(^[ \t]*GO([ \t]+\d+)?[ \t]*;?[ \t]*$)re", {u"go"}},
            {{{D::tsql, 4}}, 2, uR"re(\bDECLARE\s+@)re", {u"declare"}},
            {{{D::tsql, 3}}, 2, uR"re(@@[A-Za-z_]\w*)re", {u"@@"}},
            {{{D::tsql, 1}}, 6, uR"re((?<![@\w])@[A-Za-z_]\w*)re", {u"@"}},
            {{{D::tsql, 2}}, 5, uR"re(\[[A-Za-z_][^\]\n]*\])re", {u"["}},
            {{{D::tsql, 3}}, 1, uR"re(\bTOP\s*\(?\s*[\d@])re", {u"top"}},
            {{{D::tsql, 3}},
             2,
             uR"re(\b(NVARCHAR|NCHAR|NTEXT|UNIQUEIDENTIFIER|DATETIME2|DATETIMEOFFSET|SYSNAME|SMALLDATETIME)\b)re",
             {u"nvarchar", u"nchar", u"ntext", u"uniqueidentifier", u"datetime", u"sysname"}},
            {{{D::tsql, 3}}, 1, uR"re(\bVARCHAR\s*\(\s*MAX\s*\))re", {u"varchar"}},
            {{{D::tsql, 2}}, 2, uR"re(\bN'')re", {u"n''"}},
            {{{D::tsql, 4}}, 1, uR"re(\bSET\s+NOCOUNT\b)re", {u"nocount"}},
            {{{D::tsql, 3}}, 1, uR"re(\bBEGIN\s+(TRY|CATCH|TRAN)\b)re", {u"begin"}},
            {{{D::tsql, 3}},
             1,
             uR"re(\b(RAISERROR|SCOPE_IDENTITY|XACT_STATE|ERROR_NUMBER|ERROR_MESSAGE)\b)re",
             {u"raiserror", u"scope_identity", u"xact_state", u"error_"}},
            {{{D::tsql, 3}}, 1, uR"re(\bEXEC(UTE)?\s+(sp_|\[|dbo\.|@))re", {u"exec"}},
            {{{D::tsql, 3}}, 1, uR"re(\bIDENTITY\s*\()re", {u"identity"}},
            {{{D::tsql, 2}},
             1,
             uR"re(\b(GETDATE|GETUTCDATE|SYSDATETIME|DATEADD|DATEDIFF|ISNULL)\s*\()re",
             {u"getdate", u"getutcdate", u"sysdatetime", u"dateadd", u"datediff", u"isnull"}},
            {{{D::tsql, 3}}, 1, uR"re(\bdbo\.)re", {u"dbo."}},
            {{{D::tsql, 4}}, 1, uR"re(\bWITH\s*\(\s*NOLOCK)re", {u"nolock"}},
            {{{D::tsql, 5}}, 1, uR"re(\bCREATE\s+OR\s+ALTER\b)re", {u"alter"}},
            {{{D::tsql, 3}}, 1, uR"re(\bOUTPUT\s+(INSERTED|DELETED)\b)re", {u"output"}},
            {{{D::tsql, 3}}, 1, uR"re(\bOPTION\s*\(\s*(RECOMPILE|MAXRECURSION|MAXDOP))re", {u"option"}},
            {{{D::tsql, 3}}, 1, uR"re(\b(INTO|FROM|TABLE|JOIN)\s+#)re", {u"#"}},
            {{{D::tsql, 3}}, 1, uR"re(\b(CROSS|OUTER)\s+APPLY\b)re", {u"apply"}},
            {{{D::tsql, 2}}, 1, uR"re(\bPRINT\b)re", {u"print"}},
            {{{D::postgres, 5}}, 2, uR"re(\$[A-Za-z_]*\$)re", {u"$"}},
            {{{D::postgres, 8}}, 1, uR"re(\bLANGUAGE\s+plpgsql\b)re", {u"plpgsql"}},
            {{{D::postgres, 3}}, 1, uR"re(\bLANGUAGE\s+sql\b)re", {u"language"}},
            {{{D::postgres, 3}},
             3,
             uR"re(::\s*(int|int2|int4|int8|integer|bigint|smallint|text|varchar|numeric|decimal|real|float4|float8|double precision|bool|boolean|date|time|timestamp|timestamptz|interval|json|jsonb|uuid|bytea|regclass|money|inet)\b)re",
             {u"::"}},
            {{{D::postgres, 4}},
             1,
             uR"re(\bRETURNS\s+(TABLE\s*\(|SETOF\b|TRIGGER\b|VOID\b))re",
             {u"returns"}},
            {{{D::postgres, 5}}, 1, uR"re(\b(BIG|SMALL)?SERIAL\b)re", {u"serial"}},
            {{{D::postgres, 5}}, 1, uR"re(\bILIKE\b)re", {u"ilike"}},
            {{{D::postgres, 5}},
             1,
             uR"re(\b(TIMESTAMPTZ|JSONB|BYTEA)\b)re",
             {u"timestamptz", u"jsonb", u"bytea"}},
            {{{D::postgres, 5}}, 1, uR"re(\bRAISE\s+(NOTICE|EXCEPTION|WARNING|INFO)\b)re", {u"raise"}},
            {{{D::postgres, 4}}, 1, uR"re(\bRETURN\s+(QUERY|NEXT|NEW)\b)re", {u"return"}},
            {{{D::postgres, 6}}, 1, uR"re(\bCREATE\s+(EXTENSION|SEQUENCE\s+IF)\b)re", {u"create"}},
            {{{D::postgres, 3}},
             1,
             uR"re(\b(date_trunc|to_char|string_agg|array_agg|generate_series|now)\s*\()re",
             {u"date_trunc", u"to_char", u"string_agg", u"array_agg", u"generate_series", u"now"}},
            {{{D::postgres, 4}, {D::sqlite, 2}}, 1, uR"re(\bON\s+CONFLICT\b)re", {u"conflict"}},
            {{{D::postgres, 3}, {D::oracle, 1}, {D::sqlite, 1}}, 1, uR"re(\bRETURNING\b)re", {u"returning"}},
            {{{D::postgres, 3}}, 1, uR"re(\bPERFORM\b)re", {u"perform"}},
            {{{D::postgres, 2}}, 1, uR"re(\bRECORD\b)re", {u"record"}},
            {{{D::postgres, 2}, {D::oracle, 2}},
             1,
             uR"re(\bCREATE\s+OR\s+REPLACE\s+(FUNCTION|PROCEDURE|VIEW|TRIGGER)\b)re",
             {u"replace"}},
            {{{D::postgres, 2}, {D::oracle, 3}}, 1, uR"re(%(ROW)?TYPE\b)re", {u"%"}},
            {{{D::postgres, 2}, {D::oracle, 2}}, 1, uR"re(\bEXCEPTION\s+WHEN\b)re", {u"exception"}},
            {{{D::postgres, 3}, {D::oracle, 3}}, 1, uR"re(\bEND\s+LOOP\b)re", {u"loop"}},
            {{{D::postgres, 1}, {D::oracle, 1}}, 1, uR"re(:=)re", {u":="}},
            {{{D::postgres, 2}, {D::mysql, 2}, {D::sqlite, 2}}, 1, uR"re(\bLIMIT\s+\d+)re", {u"limit"}},
            {{{D::mysql, 3}}, 3, uR"re(`[^`\n]+`)re", {u"`"}},
            {{{D::mysql, 6}}, 1, uR"re(\bAUTO_INCREMENT\b)re", {u"auto_increment"}},
            {{{D::mysql, 6}}, 1, uR"re(\bENGINE\s*=\s*\w+)re", {u"engine"}},
            {{{D::mysql, 6}}, 1, uR"re(^[ \t]*DELIMITER[ \t]+\S+)re", {u"delimiter"}},
            {{{D::mysql, 4}}, 1, uR"re(\bUNSIGNED\b)re", {u"unsigned"}},
            {{{D::mysql, 4}},
             1,
             uR"re(\b(DEFAULT\s+)?CHARSET\s*=|\bCHARACTER\s+SET\s+utf8)re",
             {u"charset", u"character"}},
            {{{D::mysql, 3}}, 1, uR"re(\bLIMIT\s+\d+\s*,\s*\d+)re", {u"limit"}},
            {{{D::mysql, 6}}, 1, uR"re(\bON\s+DUPLICATE\s+KEY\s+UPDATE\b)re", {u"duplicate"}},
            {{{D::mysql, 3}}, 1, uR"re(\b(TINYINT|INT|BIGINT|SMALLINT)\s*\(\s*\d+\s*\))re", {u"int"}},
            {{{D::mysql, 5}}, 1, uR"re(\bSHOW\s+(TABLES|DATABASES|CREATE|COLUMNS)\b)re", {u"show"}},
            {{{D::mysql, 2}, {D::sqlite, 2}}, 1, uR"re(\bIFNULL\s*\()re", {u"ifnull"}},
            {{{D::sqlite, 6}}, 1, uR"re(\bAUTOINCREMENT\b)re", {u"autoincrement"}},
            {{{D::sqlite, 6}}, 1, uR"re(\bPRAGMA\b)re", {u"pragma"}},
            {{{D::sqlite, 6}}, 1, uR"re(\bWITHOUT\s+ROWID\b)re", {u"rowid"}},
            {{{D::sqlite, 2}}, 1, uR"re(\browid\b)re", {u"rowid"}},
            {{{D::sqlite, 6}}, 1, uR"re(\bsqlite_\w+)re", {u"sqlite_"}},
            {{{D::sqlite, 5}},
             1,
             uR"re(\bINSERT\s+OR\s+(REPLACE|IGNORE|ABORT|FAIL|ROLLBACK)\b)re",
             {u"insert"}},
            {{{D::sqlite, 3}}, 1, uR"re(\bINTEGER\s+PRIMARY\s+KEY\b)re", {u"primary"}},
            {{{D::sqlite, 4}}, 1, uR"re(\b(julianday|strftime)\s*\()re", {u"julianday", u"strftime"}},
            {{{D::sqlite, 6}}, 1, uR"re(\bATTACH\s+DATABASE\b)re", {u"attach"}},
            {{{D::oracle, 6}}, 1, uR"re(\bN?VARCHAR2\b)re", {u"varchar2"}},
            {{{D::oracle, 2}}, 1, uR"re(\bNUMBER\b)re", {u"number"}},
            {{{D::oracle, 4}}, 1, uR"re(\bNVL2?\s*\()re", {u"nvl"}},
            {{{D::oracle, 6}}, 1, uR"re(\bFROM\s+DUAL\b)re", {u"dual"}},
            {{{D::oracle, 4}},
             1,
             uR"re(\b(SYSDATE|SYSTIMESTAMP|ROWNUM)\b)re",
             {u"sysdate", u"systimestamp", u"rownum"}},
            {{{D::oracle, 5}}, 1, uR"re(\bDBMS_\w+)re", {u"dbms_"}},
            {{{D::oracle, 3}}, 2, uR"re(^[ \t]*/[ \t]*$)re", {u"/"}},
            {{{D::oracle, 5}}, 1, uR"re(\bEXECUTE\s+IMMEDIATE\b)re", {u"immediate"}},
            {{{D::oracle, 5}}, 1, uR"re(\bCONNECT\s+BY\b)re", {u"connect"}},
            {{{D::oracle, 6}}, 1, uR"re(\bCREATE\s+OR\s+REPLACE\s+PACKAGE\b)re", {u"package"}},
            {{{D::oracle, 4}},
             1,
             uR"re(\bPROCEDURE\s+\w+\s*\([^)]*\b(IN|OUT|IN\s+OUT)\s+\w+[^)]*\)\s*IS\b)re",
             {u"procedure"}},
        };
        Regex::Options options;
        options.caseInsensitive = true;
        options.multiline = true;
        std::vector<Marker> built;
        built.reserve(std::size(specs));
        for (const MarkerSpec& spec : specs) {
            auto regex = Regex::compile(QStringView(spec.pattern), options);
            Q_ASSERT_X(regex.has_value(), "SQLDialectSniffer", "a marker pattern does not compile");
            if (!regex) continue;
            std::vector<QStringView> needles;
            for (const char16_t* needle : spec.needles)
                needles.emplace_back(needle);
            built.push_back({std::move(*regex),
                             {spec.weights.begin(), spec.weights.end()},
                             spec.cap,
                             std::move(needles)});
        }
        return built;
    }();
    return list;
}

// Non-overlapping matches, counted up to the cap.
qint64 cappedCount(const Regex& regex, QStringView text, qint64 cap) {
    qint64 count = 0;
    qsizetype from = 0;
    while (count < cap && from <= text.size()) {
        const auto match = regex.firstMatch(text, from);
        if (!match) break;
        ++count;
        from = match->range.end > match->range.start ? match->range.end : match->range.end + 1;
    }
    return count;
}

// Whether the full case folding of a non-ASCII character holds an ASCII one.
bool foldsToAscii(char32_t point) {
    UChar source[2];
    int32_t length = 0;
    UBool error = false;
    U16_APPEND(source, length, 2, UChar32(point), error);
    if (error) return false;
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(folded, 8, source, length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return true; // unsure: let the caller take the slow way
    for (int32_t i = 0; i < n; ++i)
        if (folded[i] < 0x80) return true;
    return false;
}

// The text with ASCII capitals made small, for finding the markers' needles; none when the text
// holds a character whose case folding yields ASCII (the long s, the Kelvin sign, the ligatures
// "ﬁ" and "ﬅ", "ß" and the like), which the case-insensitive patterns match as ASCII letters
// and a plain search would miss.
std::optional<QString> asciiLowered(const QString& text) {
    QString lowered(text.size(), Qt::Uninitialized);
    const auto* from = reinterpret_cast<const char16_t*>(text.utf16());
    char16_t* to = reinterpret_cast<char16_t*>(lowered.data());
    const qsizetype n = text.size();
    char32_t lastChecked = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = from[i];
        if (c < 0x80) {
            to[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
            continue;
        }
        to[i] = c;
        char32_t point = c;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(from[i + 1]))
            point = QChar::surrogateToUcs4(c, from[i + 1]);
        if (point == lastChecked) continue;
        if (foldsToAscii(point)) return std::nullopt;
        lastChecked = point;
    }
    return lowered;
}

bool holdsAny(QStringView lowered, const std::vector<QStringView>& needles) {
    for (QStringView needle : needles)
        if (lowered.indexOf(needle) >= 0) return true;
    return false;
}

DialectGuess judge(const std::map<SQLDialect, qint64>& found) {
    std::map<SQLDialect, qint64> scores = found;
    if (scores.empty()) return {};

    const auto score = [&](SQLDialect d) {
        const auto it = scores.find(d);
        return it == scores.end() ? qint64(0) : it->second;
    };
    // Ties go to the dialect earlier in this order, T-SQL first.
    const SQLDialect order[] = {D::tsql, D::postgres, D::mysql, D::sqlite, D::oracle};
    SQLDialect best = D::tsql;
    for (SQLDialect d : order)
        if (score(d) > score(best)) best = d;
    const qint64 top = score(best);
    if (top < 3) return {D::unknown, 0, std::move(scores)};

    qint64 runnerUp = 0;
    for (SQLDialect d : order)
        if (d != best) runnerUp = std::max(runnerUp, score(d));
    const double b = double(top);
    const double confidence = std::min(b / 12.0, 1.0) * (b - double(runnerUp)) / b;
    return {best, confidence, std::move(scores)};
}

// Scores every marker over the stripped text; with `lowered`, only those whose needles it holds.
DialectGuess scored(const QString& plain, const std::optional<QString>& lowered) {
    std::map<SQLDialect, qint64> scores;
    for (const Marker& marker : markers()) {
        if (lowered && !holdsAny(*lowered, marker.needles)) continue;
        const qint64 count = cappedCount(marker.regex, plain, marker.cap);
        if (count == 0) continue;
        for (const auto& [dialect, weight] : marker.weights)
            scores[dialect] += weight * count;
    }
    return judge(scores);
}

} // namespace

namespace SQLDialectSniffer {

QString stripped(QStringView text) {
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'') {
            out += u'\'';
            qsizetype j = i + 1;
            while (j < n) {
                if (text[j] == u'\n') {
                    out += u'\n';
                    ++j;
                } else if (text[j] == u'\'') {
                    if (j + 1 < n && text[j + 1] == u'\'')
                        j += 2;
                    else
                        break;
                } else {
                    ++j;
                }
            }
            out += u'\'';
            i = j + 1;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            qsizetype j = i + 2;
            while (j < n) {
                if (text[j] == u'\n') {
                    out += u'\n';
                    ++j;
                } else if (text[j] == u'*' && j + 1 < n && text[j + 1] == u'/') {
                    j += 2;
                    break;
                } else {
                    ++j;
                }
            }
            out += u' ';
            i = j;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            const qsizetype lf = text.indexOf(u'\n', i + 2);
            i = lf < 0 ? n : lf;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

DialectGuess detect(QStringView text) {
    const QString plain = stripped(text);
    return scored(plain, asciiLowered(plain));
}

DialectGuess detectWithEveryMarker(QStringView text) {
    return scored(stripped(text), std::nullopt);
}

int markerCount() {
    return int(markers().size());
}

} // namespace SQLDialectSniffer

} // namespace orvek
