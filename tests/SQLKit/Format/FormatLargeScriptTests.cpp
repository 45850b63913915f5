// Large realistic scripts, where the formatter's slices, reused buffers and once-looked-up words come
// into play: the tokens it reads must be the lexer's, and its output the same byte for byte as the
// layout these scripts were given before those paths existed.
#include "SQLKit/Format/BlockTestScripts.h"
#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/SplitterTestScripts.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <span>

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

// One of the texts formatted in one style, and the length and SHA-1 of the output it must give.
struct KnownOutput {
    int text;
    SQLFormatStyle style;
    qsizetype length;
    const char* sha1;
};

void expectKnownOutputs(std::span<const QString> texts, std::span<const KnownOutput> cases) {
    for (const KnownOutput& c : cases) {
        FormatOptions options;
        options.style = c.style;
        const auto out = SQLFormatter::format(texts[size_t(c.text)], options);
        ASSERT_TRUE(out.has_value()) << c.text << " " << qPrintable(displayName(c.style));
        EXPECT_EQ(out->size(), c.length) << c.text << " " << qPrintable(displayName(c.style));
        EXPECT_EQ(QCryptographicHash::hash(out->toUtf8(), QCryptographicHash::Sha1).toHex().toStdString(),
                  std::string(c.sha1))
            << c.text << " " << qPrintable(displayName(c.style));
    }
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
    const KnownOutput cases[] = {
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
    expectKnownOutputs(texts, cases);
}

// The formatter proves its outputs the same as their inputs by reading them against the input's
// tokens; on these scripts that reading must hold in every style, or each would be lexed again.
TEST(FormatLargeScripts, OutputsAreProvenWithoutLexingThem) {
    const QString texts[] = {splitter_test_scripts::script(3, 8), splitter_test_scripts::script(2, 5, true),
                             block_test_scripts::script(3), block_test_scripts::script(2, true),
                             block_test_scripts::unusualStatements()};
    for (const QString& text : texts) {
        for (SQLFormatStyle style : allSQLFormatStyles) {
            FormatOptions options;
            options.style = style;
            const auto out = SQLFormatter::format(text, options);
            ASSERT_TRUE(out.has_value()) << qPrintable(displayName(style));
            EXPECT_TRUE(SQLFormatter::quicklySameMeaning(text, *out)) << qPrintable(displayName(style));
        }
    }
}

// Block bodies are cut again as they are printed, stepping over the blocks inside them: scripts of
// blocks nested several deep (TRY/CATCH, IF ... ELSE chains, CASE, CTEs, dynamic SQL, comments and
// labels) and of statements whose cut depends on what their blocks hold keep the layout they had
// when each body was read through token by token, in every style, with LF and CR LF line breaks.
TEST(FormatLargeScripts, NestedBlocksStayByteForByte) {
    namespace scripts = block_test_scripts;
    const QString texts[] = {scripts::script(3), scripts::script(2, true), scripts::unusualStatements()};
    const KnownOutput cases[] = {
        {0, SQLFormatStyle::standard, 5586, "4dd3b13e8031850ecc67136a09de3946f3f31e2c"},
        {0, SQLFormatStyle::compact, 5658, "2d15d0fe19a12a0d9981c80a8ab116408e09bf78"},
        {0, SQLFormatStyle::leadingCommas, 5586, "4dd3b13e8031850ecc67136a09de3946f3f31e2c"},
        {0, SQLFormatStyle::river, 5647, "523154fca74587b613ddf04a8ff15d93ff252c8c"},
        {0, SQLFormatStyle::indented, 6330, "7c565b8eb6352d616c4a5f845a02c7f2a878f0c6"},
        {1, SQLFormatStyle::standard, 3884, "b24f7f246236630fc4ec9e62e21f10d2fedfce6e"},
        {1, SQLFormatStyle::compact, 3932, "e3e0178bd05a58ec57a9df9de6e73c7ef720505f"},
        {1, SQLFormatStyle::leadingCommas, 3884, "b24f7f246236630fc4ec9e62e21f10d2fedfce6e"},
        {1, SQLFormatStyle::river, 3926, "45bd007c23efd6137b18be9dd0750e9c70c59a46"},
        {1, SQLFormatStyle::indented, 4412, "042b9b260a670d64347ab00a97d8e10516444f46"},
        {2, SQLFormatStyle::standard, 480, "27a1af9a0ce3589105217c3eaa6bfa90b862cf9f"},
        {2, SQLFormatStyle::compact, 480, "27a1af9a0ce3589105217c3eaa6bfa90b862cf9f"},
        {2, SQLFormatStyle::leadingCommas, 480, "27a1af9a0ce3589105217c3eaa6bfa90b862cf9f"},
        {2, SQLFormatStyle::river, 484, "c896322986f5df4c36c90d05c8df0538e8bb3967"},
        {2, SQLFormatStyle::indented, 576, "3e26a63afa2c4350fdac47e85ce1611f9c92cda7"},
    };
    expectKnownOutputs(texts, cases);
}
