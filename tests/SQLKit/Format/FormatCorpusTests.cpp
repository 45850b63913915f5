#include "FormatTestText.h"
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
