#include "SQLKit/Dialect/SQLDialectSniffer.h"
#include "SQLKit/Text/Regex.h"
#include <QtGlobal>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace orvek {

namespace {

using D = SQLDialect;

struct Marker {
    Regex regex;
    std::vector<std::pair<SQLDialect, qint64>> weights;
    qint64 cap;
};

struct MarkerSpec {
    std::initializer_list<std::pair<SQLDialect, qint64>> weights;
    qint64 cap;
    const char16_t* pattern;
};

// Typical constructs of each dialect, with the points one match gives and how many matches count.
const std::vector<Marker>& markers() {
    static const std::vector<Marker> list = [] {
        const MarkerSpec specs[] = {
            {{{D::tsql, 5}}, 3, uR"re(^[ \t]*GO([ \t]+\d+)?[ \t]*;?[ \t]*$)re"},
            {{{D::tsql, 4}}, 2, uR"re(\bDECLARE\s+@)re"},
            {{{D::tsql, 3}}, 2, uR"re(@@[A-Za-z_]\w*)re"},
            {{{D::tsql, 1}}, 6, uR"re((?<![@\w])@[A-Za-z_]\w*)re"},
            {{{D::tsql, 2}}, 5, uR"re(\[[A-Za-z_][^\]\n]*\])re"},
            {{{D::tsql, 3}}, 1, uR"re(\bTOP\s*\(?\s*[\d@])re"},
            {{{D::tsql, 3}},
             2,
             uR"re(\b(NVARCHAR|NCHAR|NTEXT|UNIQUEIDENTIFIER|DATETIME2|DATETIMEOFFSET|SYSNAME|SMALLDATETIME)\b)re"},
            {{{D::tsql, 3}}, 1, uR"re(\bVARCHAR\s*\(\s*MAX\s*\))re"},
            {{{D::tsql, 2}}, 2, uR"re(\bN'')re"},
            {{{D::tsql, 4}}, 1, uR"re(\bSET\s+NOCOUNT\b)re"},
            {{{D::tsql, 3}}, 1, uR"re(\bBEGIN\s+(TRY|CATCH|TRAN)\b)re"},
            {{{D::tsql, 3}},
             1,
             uR"re(\b(RAISERROR|SCOPE_IDENTITY|XACT_STATE|ERROR_NUMBER|ERROR_MESSAGE)\b)re"},
            {{{D::tsql, 3}}, 1, uR"re(\bEXEC(UTE)?\s+(sp_|\[|dbo\.|@))re"},
            {{{D::tsql, 3}}, 1, uR"re(\bIDENTITY\s*\()re"},
            {{{D::tsql, 2}}, 1, uR"re(\b(GETDATE|GETUTCDATE|SYSDATETIME|DATEADD|DATEDIFF|ISNULL)\s*\()re"},
            {{{D::tsql, 3}}, 1, uR"re(\bdbo\.)re"},
            {{{D::tsql, 4}}, 1, uR"re(\bWITH\s*\(\s*NOLOCK)re"},
            {{{D::tsql, 5}}, 1, uR"re(\bCREATE\s+OR\s+ALTER\b)re"},
            {{{D::tsql, 3}}, 1, uR"re(\bOUTPUT\s+(INSERTED|DELETED)\b)re"},
            {{{D::tsql, 3}}, 1, uR"re(\bOPTION\s*\(\s*(RECOMPILE|MAXRECURSION|MAXDOP))re"},
            {{{D::tsql, 3}}, 1, uR"re(\b(INTO|FROM|TABLE|JOIN)\s+#)re"},
            {{{D::tsql, 3}}, 1, uR"re(\b(CROSS|OUTER)\s+APPLY\b)re"},
            {{{D::tsql, 2}}, 1, uR"re(\bPRINT\b)re"},
            {{{D::postgres, 5}}, 2, uR"re(\$[A-Za-z_]*\$)re"},
            {{{D::postgres, 8}}, 1, uR"re(\bLANGUAGE\s+plpgsql\b)re"},
            {{{D::postgres, 3}}, 1, uR"re(\bLANGUAGE\s+sql\b)re"},
            {{{D::postgres, 3}},
             3,
             uR"re(::\s*(int|int2|int4|int8|integer|bigint|smallint|text|varchar|numeric|decimal|real|float4|float8|double precision|bool|boolean|date|time|timestamp|timestamptz|interval|json|jsonb|uuid|bytea|regclass|money|inet)\b)re"},
            {{{D::postgres, 4}}, 1, uR"re(\bRETURNS\s+(TABLE\s*\(|SETOF\b|TRIGGER\b|VOID\b))re"},
            {{{D::postgres, 5}}, 1, uR"re(\b(BIG|SMALL)?SERIAL\b)re"},
            {{{D::postgres, 5}}, 1, uR"re(\bILIKE\b)re"},
            {{{D::postgres, 5}}, 1, uR"re(\b(TIMESTAMPTZ|JSONB|BYTEA)\b)re"},
            {{{D::postgres, 5}}, 1, uR"re(\bRAISE\s+(NOTICE|EXCEPTION|WARNING|INFO)\b)re"},
            {{{D::postgres, 4}}, 1, uR"re(\bRETURN\s+(QUERY|NEXT|NEW)\b)re"},
            {{{D::postgres, 6}}, 1, uR"re(\bCREATE\s+(EXTENSION|SEQUENCE\s+IF)\b)re"},
            {{{D::postgres, 3}},
             1,
             uR"re(\b(date_trunc|to_char|string_agg|array_agg|generate_series|now)\s*\()re"},
            {{{D::postgres, 4}, {D::sqlite, 2}}, 1, uR"re(\bON\s+CONFLICT\b)re"},
            {{{D::postgres, 3}, {D::oracle, 1}, {D::sqlite, 1}}, 1, uR"re(\bRETURNING\b)re"},
            {{{D::postgres, 3}}, 1, uR"re(\bPERFORM\b)re"},
            {{{D::postgres, 2}}, 1, uR"re(\bRECORD\b)re"},
            {{{D::postgres, 2}, {D::oracle, 2}},
             1,
             uR"re(\bCREATE\s+OR\s+REPLACE\s+(FUNCTION|PROCEDURE|VIEW|TRIGGER)\b)re"},
            {{{D::postgres, 2}, {D::oracle, 3}}, 1, uR"re(%(ROW)?TYPE\b)re"},
            {{{D::postgres, 2}, {D::oracle, 2}}, 1, uR"re(\bEXCEPTION\s+WHEN\b)re"},
            {{{D::postgres, 3}, {D::oracle, 3}}, 1, uR"re(\bEND\s+LOOP\b)re"},
            {{{D::postgres, 1}, {D::oracle, 1}}, 1, uR"re(:=)re"},
            {{{D::postgres, 2}, {D::mysql, 2}, {D::sqlite, 2}}, 1, uR"re(\bLIMIT\s+\d+)re"},
            {{{D::mysql, 3}}, 3, uR"re(`[^`\n]+`)re"},
            {{{D::mysql, 6}}, 1, uR"re(\bAUTO_INCREMENT\b)re"},
            {{{D::mysql, 6}}, 1, uR"re(\bENGINE\s*=\s*\w+)re"},
            {{{D::mysql, 6}}, 1, uR"re(^[ \t]*DELIMITER[ \t]+\S+)re"},
            {{{D::mysql, 4}}, 1, uR"re(\bUNSIGNED\b)re"},
            {{{D::mysql, 4}}, 1, uR"re(\b(DEFAULT\s+)?CHARSET\s*=|\bCHARACTER\s+SET\s+utf8)re"},
            {{{D::mysql, 3}}, 1, uR"re(\bLIMIT\s+\d+\s*,\s*\d+)re"},
            {{{D::mysql, 6}}, 1, uR"re(\bON\s+DUPLICATE\s+KEY\s+UPDATE\b)re"},
            {{{D::mysql, 3}}, 1, uR"re(\b(TINYINT|INT|BIGINT|SMALLINT)\s*\(\s*\d+\s*\))re"},
            {{{D::mysql, 5}}, 1, uR"re(\bSHOW\s+(TABLES|DATABASES|CREATE|COLUMNS)\b)re"},
            {{{D::mysql, 2}, {D::sqlite, 2}}, 1, uR"re(\bIFNULL\s*\()re"},
            {{{D::sqlite, 6}}, 1, uR"re(\bAUTOINCREMENT\b)re"},
            {{{D::sqlite, 6}}, 1, uR"re(\bPRAGMA\b)re"},
            {{{D::sqlite, 6}}, 1, uR"re(\bWITHOUT\s+ROWID\b)re"},
            {{{D::sqlite, 2}}, 1, uR"re(\browid\b)re"},
            {{{D::sqlite, 6}}, 1, uR"re(\bsqlite_\w+)re"},
            {{{D::sqlite, 5}}, 1, uR"re(\bINSERT\s+OR\s+(REPLACE|IGNORE|ABORT|FAIL|ROLLBACK)\b)re"},
            {{{D::sqlite, 3}}, 1, uR"re(\bINTEGER\s+PRIMARY\s+KEY\b)re"},
            {{{D::sqlite, 4}}, 1, uR"re(\b(julianday|strftime)\s*\()re"},
            {{{D::sqlite, 6}}, 1, uR"re(\bATTACH\s+DATABASE\b)re"},
            {{{D::oracle, 6}}, 1, uR"re(\bN?VARCHAR2\b)re"},
            {{{D::oracle, 2}}, 1, uR"re(\bNUMBER\b)re"},
            {{{D::oracle, 4}}, 1, uR"re(\bNVL2?\s*\()re"},
            {{{D::oracle, 6}}, 1, uR"re(\bFROM\s+DUAL\b)re"},
            {{{D::oracle, 4}}, 1, uR"re(\b(SYSDATE|SYSTIMESTAMP|ROWNUM)\b)re"},
            {{{D::oracle, 5}}, 1, uR"re(\bDBMS_\w+)re"},
            {{{D::oracle, 3}}, 2, uR"re(^[ \t]*/[ \t]*$)re"},
            {{{D::oracle, 5}}, 1, uR"re(\bEXECUTE\s+IMMEDIATE\b)re"},
            {{{D::oracle, 5}}, 1, uR"re(\bCONNECT\s+BY\b)re"},
            {{{D::oracle, 6}}, 1, uR"re(\bCREATE\s+OR\s+REPLACE\s+PACKAGE\b)re"},
            {{{D::oracle, 4}},
             1,
             uR"re(\bPROCEDURE\s+\w+\s*\([^)]*\b(IN|OUT|IN\s+OUT)\s+\w+[^)]*\)\s*IS\b)re"},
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
            built.push_back({std::move(*regex), {spec.weights.begin(), spec.weights.end()}, spec.cap});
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
    std::map<SQLDialect, qint64> scores;
    for (const Marker& marker : markers()) {
        const qint64 count = cappedCount(marker.regex, plain, marker.cap);
        if (count == 0) continue;
        for (const auto& [dialect, weight] : marker.weights)
            scores[dialect] += weight * count;
    }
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

int markerCount() {
    return int(markers().size());
}

} // namespace SQLDialectSniffer

} // namespace orvek
