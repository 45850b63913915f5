// Large realistic scripts, where the formatter's slices, reused buffers and once-looked-up words come
// into play: the tokens it reads must be the lexer's, and its output the same byte for byte as the
// layout these scripts were given before those paths existed.
#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/SplitterTestScripts.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

std::vector<Token> lexedWithoutBlanks(const QString& text) {
    std::vector<Token> out;
    for (const Token& t : Lexer::tokenize(text))
        if (t.kind != TokenKind::whitespace && t.kind != TokenKind::newline) out.push_back(t);
    return out;
}

QString repeatedLines(const QString& line, int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += line;
    return out;
}

} // namespace

TEST(FormatLargeScripts, SignificantTokensAreTheWholeLexingWithoutBlanks) {
    namespace scripts = splitter_test_scripts;
    const QString longComment = u"SELECT 1;\n/*"_s +
                                repeatedLines(u"  a long note -- with 'quotes' [and] \"names\"\n"_s, 3000) +
                                u"*/\nSELECT 2;\n"_s;
    const QString longString = u"SET @s = N'"_s + repeatedLines(u"line with ''doubled'' quotes\n"_s, 2500) +
                               u"';\nSELECT @s;\nGO\n"_s;
    const QString longName =
        u"SELECT ["_s + repeatedLines(u"part of one name ]] \n"_s, 2000) + u"] FROM t;\n"_s;
    const QString cases[] = {
        scripts::script(3, 8),
        scripts::script(2, 5, true),
        longComment,
        longString,
        longName,
        scripts::script(1, 3) + longComment + scripts::script(1, 2) + longString,
        // Unterminated at the end: the last slice runs to the text's end.
        scripts::script(1, 3) + u"SELECT 'never closed\n"_s + repeatedLines(u"more\n"_s, 9000),
        scripts::script(1, 3) + u"/* never closed\n"_s + repeatedLines(u"more\n"_s, 9000),
        // No line feed at all, and lone CR line breaks.
        repeatedLines(u"SELECT a, b FROM t WHERE c = N'x'; "_s, 2000),
        repeatedLines(u"SELECT a\rFROM t\r"_s, 3000),
        u""_s,
        u"GO"_s,
    };
    for (const QString& text : cases) {
        const std::vector<Token> expected = lexedWithoutBlanks(text);
        const std::vector<Token> actual = SQLFormatter::significantTokens(text);
        ASSERT_EQ(actual.size(), expected.size()) << text.size();
        EXPECT_TRUE(actual == expected) << text.size();
    }
}

// The scripts' outputs as the formatter gave them before it cut block bodies with words looked up
// once, lexed its input by slices and appended tokens in place: every style, LF and CR LF line breaks.
TEST(FormatLargeScripts, OutputStaysByteForByte) {
    namespace scripts = splitter_test_scripts;
    const QString texts[] = {scripts::script(3, 8), scripts::script(2, 5, true)};
    struct Case {
        int text;
        SQLFormatStyle style;
        qsizetype length;
        const char* sha1;
    };
    const Case cases[] = {
        {0, SQLFormatStyle::standard, 131477, "031e9b8804c87c0348847fc10ee699b80ecdc64a"},
        {0, SQLFormatStyle::compact, 130661, "db44a984879005800c634aed27d926ff9f57eb12"},
        {0, SQLFormatStyle::leadingCommas, 131927, "9d91b04f0f51eb162996e3b22db1e19f27711b14"},
        {0, SQLFormatStyle::river, 131360, "c434bf1f470e92db92cfd9cd7c0be6993f4a3d9b"},
        {0, SQLFormatStyle::indented, 133901, "ae08c16b6db04c0b30c7cfa611bba0a23374ffbb"},
        {1, SQLFormatStyle::standard, 53751, "6ad7c5377ebfa63f5aa84587e0cf9607dbc28093"},
        {1, SQLFormatStyle::compact, 53399, "8a4bc7cb982bf48d62c3d9b98166726411276b03"},
        {1, SQLFormatStyle::leadingCommas, 53943, "1835c739a293a4de5f2c82501643618ddd6443e8"},
        {1, SQLFormatStyle::river, 53709, "e207ccefac2c6ca7f9b6ef3c8e16c5024b4a1708"},
        {1, SQLFormatStyle::indented, 54815, "3d534c1a26f7853e7480ffb4631485cd1b2cd209"},
    };
    for (const Case& c : cases) {
        FormatOptions options;
        options.style = c.style;
        const auto out = SQLFormatter::format(texts[c.text], options);
        ASSERT_TRUE(out.has_value()) << c.text << " " << qPrintable(displayName(c.style));
        EXPECT_EQ(out->size(), c.length) << c.text << " " << qPrintable(displayName(c.style));
        EXPECT_EQ(QCryptographicHash::hash(out->toUtf8(), QCryptographicHash::Sha1).toHex().toStdString(),
                  std::string(c.sha1))
            << c.text << " " << qPrintable(displayName(c.style));
    }
}
