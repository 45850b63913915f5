#include "FormatTestText.h"
#include "SQLKit/Format/KeywordCase.h"
#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Lexing/Lexer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

QString readFile(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(in.readAll());
}

// A token as the server reads it: whitespace and line breaks dropped, comments kept (trimmed of
// blanks at their ends), words up to letter case.
struct Significant {
    TokenKind kind;
    QString text;
    bool operator==(const Significant&) const = default;
};

std::vector<Significant> significant(const QString& text) {
    std::vector<Significant> out;
    for (const Token& t : Lexer::tokenize(text)) {
        if (t.kind == TokenKind::whitespace || t.kind == TokenKind::newline) continue;
        QString s = t.text(text).toString();
        if (t.kind == TokenKind::comment)
            s = s.trimmed();
        else if (t.kind == TokenKind::keyword || t.kind == TokenKind::identifier ||
                 t.kind == TokenKind::batchSeparator)
            s = s.toUpper();
        out.push_back({t.kind, s});
    }
    return out;
}

// Whether `after` holds the tokens of `before` in the same order, or else where the two part. The
// one move allowed is the list layout's: comments written after a comma may come to stand before it
// (leading commas print "a -- note" and then ", b" for "a, -- note" and "b").
std::optional<std::string> difference(const std::vector<Significant>& before,
                                      const std::vector<Significant>& after) {
    size_t i = 0, j = 0;
    while (i < before.size() && j < after.size()) {
        if (before[i] == after[j]) {
            ++i;
            ++j;
            continue;
        }
        size_t comments = 0;
        if (before[i].text == u"," && before[i].kind == TokenKind::punctuation) {
            while (i + 1 + comments < before.size() && before[i + 1 + comments].kind == TokenKind::comment)
                ++comments;
        }
        bool moved = comments > 0 && j + comments < after.size() && after[j + comments] == before[i];
        for (size_t c = 0; moved && c < comments; ++c)
            moved = after[j + c] == before[i + 1 + c];
        if (!moved)
            return "token " + std::to_string(i) + ": '" + before[i].text.toStdString() + "' became '" +
                   after[j].text.toStdString() + "'";
        i += comments + 1;
        j += comments + 1;
    }
    if (i < before.size() || j < after.size())
        return "lengths " + std::to_string(before.size()) + " and " + std::to_string(after.size());
    return std::nullopt;
}

// Two words that make one keyword (or a keyword and the name it takes), the second "" for any
// token: a line must not end between them.
struct Phrase {
    const char* first;
    const char* second;
};
constexpr Phrase phrases[] = {
    {"WITHIN", "GROUP"},
    {"GROUP", "BY"},
    {"ORDER", "BY"},
    {"PARTITION", "BY"},
    {"UNION", "ALL"},
    {"INNER", "JOIN"},
    {"LEFT", "JOIN"},
    {"LEFT", "OUTER"},
    {"RIGHT", "JOIN"},
    {"RIGHT", "OUTER"},
    {"FULL", "JOIN"},
    {"FULL", "OUTER"},
    {"OUTER", "JOIN"},
    {"OUTER", "APPLY"},
    {"CROSS", "JOIN"},
    {"CROSS", "APPLY"},
    {"INSERT", "INTO"},
    {"DELETE", "FROM"},
    {"MERGE", "INTO"},
    {"IS", "NOT"},
    {"IS", "NULL"},
    {"NOT", "NULL"},
    {"NOT", "IN"},
    {"NOT", "EXISTS"},
    {"NOT", "LIKE"},
    {"NOT", "BETWEEN"},
    {"BEGIN", "TRAN"},
    {"BEGIN", "TRANSACTION"},
    {"BEGIN", "TRY"},
    {"BEGIN", "CATCH"},
    {"END", "TRY"},
    {"END", "CATCH"},
    {"COMMIT", "TRAN"},
    {"ROLLBACK", "TRAN"},
    {"ROLLBACK", "TRANSACTION"},
    {"DROP", "TABLE"},
    {"CREATE", "TABLE"},
    {"ALTER", "TABLE"},
    {"TRUNCATE", "TABLE"},
    {"CREATE", "INDEX"},
    {"ALTER", "INDEX"},
    {"CREATE", "NONCLUSTERED"},
    {"NONCLUSTERED", "INDEX"},
    {"CLUSTERED", "INDEX"},
    {"PRIMARY", "KEY"},
    {"FOREIGN", "KEY"},
    {"WAITFOR", "DELAY"},
    {"FOR", "XML"},
    {"FOR", "JSON"},
    {"WHEN", "MATCHED"},
    {"NOT", "MATCHED"},
    {"AT", "TIME"},
    {"TIME", "ZONE"},
    {"NEXT", "VALUE"},
    {"ISOLATION", "LEVEL"},
    {"UNBOUNDED", "PRECEDING"},
    {"CURRENT", "ROW"},
    {"WITH", "TIES"},
    {"COLLATE", ""},
};

// Where a line of `output` ends in an operator ("=" among them; not a select list's "*" nor a label's
// colon) or between the words of a phrase above; empty when nowhere.
std::string badLineEnd(const QString& output) {
    std::vector<Token> code; // the tokens but blanks, each with whether a line break follows it
    std::vector<bool> endsLine;
    for (const Token& t : Lexer::tokenize(output)) {
        if (t.kind == TokenKind::whitespace) continue;
        if (t.kind == TokenKind::newline) {
            if (!endsLine.empty()) endsLine.back() = true;
            continue;
        }
        code.push_back(t);
        endsLine.push_back(false);
    }
    auto text = [&](size_t i) { return code[i].text(output).toString(); };
    for (size_t i = 0; i + 1 < code.size(); ++i) {
        if (!endsLine[i] || code[i].kind == TokenKind::comment || code[i + 1].kind == TokenKind::comment)
            continue;
        const QString last = text(i);
        const QString line =
            output.mid(output.lastIndexOf(u'\n', code[i].range.start) + 1,
                       code[i].range.end - output.lastIndexOf(u'\n', code[i].range.start) - 1);
        if (code[i].kind == TokenKind::operatorSymbol) {
            const bool star =
                last == u"*" && (i == 0 || code[i - 1].kind == TokenKind::keyword || text(i - 1) == u"," ||
                                 text(i - 1) == u"(" || text(i - 1) == u".");
            if (!star && last != u":") return "operator at the end of: " + line.toStdString();
        }
        if (code[i].kind != TokenKind::keyword && code[i].kind != TokenKind::identifier) continue;
        const QString word = last.toUpper();
        const QString after = text(i + 1).toUpper();
        for (const Phrase& p : phrases)
            if (word == QLatin1StringView(p.first) && (!*p.second || after == QLatin1StringView(p.second)))
                return "line ends inside " + std::string(p.first) + " " + p.second + ": " +
                       line.toStdString();
    }
    return {};
}

QStringList scripts(const QString& folder) {
    const QDir dir(QStringLiteral(ORVEK_FIXTURES_DIR "/format/") + folder);
    QStringList out;
    for (const QString& name : dir.entryList({u"*.sql"_s}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

} // namespace

// Long procedure scripts of the shapes real installers hold (banner comments before END, comment-only
// CATCH blocks, comments after the last GO, labels and GOTO, trailing commas, commented-out list
// entries, CTE column lists, long parameter and DECLARE lists, dynamic SQL) format in every style,
// format to the same text again, and keep every significant token, comments included, in order.
TEST(FormatCorpus, ProceduresFormatInEveryStyleWithoutChange) {
    const QStringList files = scripts(u"procedures"_s) + scripts(u"families"_s);
    ASSERT_GE(files.size(), 3);
    for (const QString& path : files) {
        const QString text = readFile(path);
        ASSERT_FALSE(text.isEmpty()) << path.toStdString();
        const std::vector<Significant> before = significant(text);
        for (SQLFormatStyle style : allSQLFormatStyles) {
            FormatOptions options;
            options.style = style;
            const std::string label = (QFileInfo(path).fileName() + u" / "_s + rawValue(style)).toStdString();
            const auto once = SQLFormatter::format(text, options);
            ASSERT_TRUE(once.has_value()) << label << ": " << once.error().description().toStdString();
            const auto twice = SQLFormatter::format(*once, options);
            ASSERT_TRUE(twice.has_value()) << label << " (second pass)";
            EXPECT_EQ(twice->toStdString(), once->toStdString()) << label << " (second pass)";
            const auto changed = difference(before, significant(*once));
            EXPECT_FALSE(changed.has_value()) << label << ": " << changed.value_or("");
        }
    }
}

// The same scripts in every style and keyword case, at the default width and a narrow one, and each
// as Windows tools write it (CR LF): every output formats again to itself, keeps every token (a
// "||" one token), never ends a line in an operator, in "=" or inside a keyword of several words,
// and a CR LF script is laid out as its LF twin, line for line.
TEST(FormatCorpus, EveryStyleCaseAndLineEndingLaysOutTheSame) {
    const QStringList files = scripts(u"procedures"_s) + scripts(u"families"_s);
    for (const QString& path : files) {
        const QString text = readFile(path).replace(u"\r\n"_s, u"\n"_s);
        QString crlf = text;
        crlf.replace(u'\n', u"\r\n"_s);
        const std::vector<Significant> before = significant(text);
        for (SQLFormatStyle style : allSQLFormatStyles) {
            for (KeywordCase keywordCase : {KeywordCase::upper, KeywordCase::lower, KeywordCase::preserve}) {
                for (int width : {100, 60}) {
                    FormatOptions options;
                    options.style = style;
                    options.keywordCase = keywordCase;
                    options.maxLineWidth = width;
                    const std::string label =
                        (QFileInfo(path).fileName() + u" / "_s + rawValue(style) + u" / "_s +
                         rawValue(keywordCase) + u" / "_s + QString::number(width))
                            .toStdString();
                    const auto once = SQLFormatter::format(text, options);
                    ASSERT_TRUE(once.has_value())
                        << label << ": " << once.error().description().toStdString();
                    const auto twice = SQLFormatter::format(*once, options);
                    ASSERT_TRUE(twice.has_value()) << label << " (second pass)";
                    EXPECT_EQ(twice->toStdString(), once->toStdString()) << label << " (second pass)";
                    const auto changed = difference(before, significant(*once));
                    EXPECT_FALSE(changed.has_value()) << label << ": " << changed.value_or("");
                    EXPECT_EQ(badLineEnd(*once), "") << label;
                    const auto windows = SQLFormatter::format(crlf, options);
                    ASSERT_TRUE(windows.has_value()) << label << " (CR LF)";
                    EXPECT_EQ(QString(*windows).replace(u"\r\n"_s, u"\n"_s).toStdString(),
                              once->toStdString())
                        << label << " (CR LF)";
                }
            }
        }
    }
}

// Dynamic SQL whose string runs over several lines, with more after it on its last line: at every
// length up to and past the width, the CR LF script breaks its lines where its LF twin does.
TEST(FormatCorpus, MultiLineStringsBreakAlikeWithEitherLineEnding) {
    for (int width : {40, 60, 100}) {
        for (int length = 0; length < width; ++length) {
            const QString text = u"SET @sql = @prefix + N'SELECT "_s + QString(length, u'x') +
                                 u"\nFROM dbo.t\nWHERE id = @id' + @suffix + N' OPTION (RECOMPILE)';\n"_s;
            QString crlf = text;
            crlf.replace(u'\n', u"\r\n"_s);
            for (SQLFormatStyle style : allSQLFormatStyles) {
                FormatOptions options;
                options.style = style;
                options.maxLineWidth = width;
                const auto lf = SQLFormatter::format(text, options);
                const auto windows = SQLFormatter::format(crlf, options);
                ASSERT_TRUE(lf.has_value() && windows.has_value());
                EXPECT_EQ(QString(*windows).replace(u"\r\n"_s, u"\n"_s).toStdString(), lf->toStdString())
                    << width << " / " << length << " / " << rawValue(style).toStdString();
            }
        }
    }
}

// One golden per construct family: the family's script in all five styles, each after a
// "-- style: <name>" line. ORVEK_UPDATE_GOLDEN=1 rewrites them; read every rewritten file before
// committing it.
TEST(FormatCorpus, FamilyGoldens) {
    const QStringList files = scripts(u"families"_s);
    ASSERT_FALSE(files.isEmpty());
    const bool update = qEnvironmentVariableIntValue("ORVEK_UPDATE_GOLDEN") == 1;
    for (const QString& path : files) {
        const QString text = readFile(path);
        QString all;
        for (SQLFormatStyle style : allSQLFormatStyles) {
            FormatOptions options;
            options.style = style;
            const auto result = SQLFormatter::format(text, options);
            ASSERT_TRUE(result.has_value()) << path.toStdString() << " / " << rawValue(style).toStdString();
            all += u"-- style: "_s + rawValue(style) + u'\n' + *result;
        }
        const QFileInfo info(path);
        const QString expectedPath = info.dir().filePath(u"expected/"_s + info.fileName());
        if (update) {
            QFile out(expectedPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(all.toUtf8());
            continue;
        }
        EXPECT_EQ(all.toStdString(), readFile(expectedPath).toStdString()) << info.fileName().toStdString();
    }
}
