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
// once, lexed its input by slices and appended tokens in place (taken again when long expressions came
// to be broken at the line width and comments on lines of their own in lists came to keep them):
// every style, LF and CR LF line breaks.
TEST(FormatLargeScripts, OutputStaysByteForByte) {
    namespace scripts = splitter_test_scripts;
    const QString texts[] = {scripts::script(3, 8), scripts::script(2, 5, true)};
    const KnownOutput cases[] = {
        {0, SQLFormatStyle::standard, 132257, "e591ddad6c4a9d5a4972dd6cd93966080133b4ee"},
        {0, SQLFormatStyle::compact, 131441, "3f0c65a22a0292422111925cf0bf6fa728a74b12"},
        {0, SQLFormatStyle::leadingCommas, 132755, "7ab24041eee2c0a4c0d4559b8ab8623d82cdc0c2"},
        {0, SQLFormatStyle::river, 132212, "494d5863ff1c645382d2061480146050820bf50a"},
        {0, SQLFormatStyle::indented, 134681, "a39926a95dcad742bc57a287bb7fa0e9c95353c9"},
        {1, SQLFormatStyle::standard, 54079, "684a357e683547026606fab64a21d2af1c3b581a"},
        {1, SQLFormatStyle::compact, 53727, "92eae42b9e04acb2581eb2bd86a4de9c7078f849"},
        {1, SQLFormatStyle::leadingCommas, 54291, "df99165b1abf0fdfe4f80534a889cb38dc5b79b1"},
        {1, SQLFormatStyle::river, 54067, "93cc153fbc279470d252d8be83f90ae3b89ad032"},
        {1, SQLFormatStyle::indented, 55143, "adaa82f4bdbbcd39ae067ad808a4ac022c168dfa"},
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
        {0, SQLFormatStyle::standard, 5742, "16800d26064c001c6f18ef4a0fee0ad959f6dc2e"},
        {0, SQLFormatStyle::compact, 5742, "16800d26064c001c6f18ef4a0fee0ad959f6dc2e"},
        {0, SQLFormatStyle::leadingCommas, 5748, "fe130971893b2e4bbd5963575b79bc799f5c46fd"},
        {0, SQLFormatStyle::river, 5731, "5a1ccd739885c5a3e396b06456e62a911cd56463"},
        {0, SQLFormatStyle::indented, 6414, "05491ca76d77944589b70c731017dbe4f510da3a"},
        {1, SQLFormatStyle::standard, 3988, "047f421c7d136b944f2c3fb40ecf9c1792fa42ae"},
        {1, SQLFormatStyle::compact, 3988, "047f421c7d136b944f2c3fb40ecf9c1792fa42ae"},
        {1, SQLFormatStyle::leadingCommas, 3992, "5117e3623cdd37c38a8edf3229962aac7f30d38c"},
        {1, SQLFormatStyle::river, 3982, "54fd916bfe90f16da8c98f42ccac0f87455aaf8b"},
        {1, SQLFormatStyle::indented, 4468, "2e2bbd74a4f4c322b1f1828effb2ece2dfe2e014"},
        {2, SQLFormatStyle::standard, 480, "27a1af9a0ce3589105217c3eaa6bfa90b862cf9f"},
        {2, SQLFormatStyle::compact, 480, "27a1af9a0ce3589105217c3eaa6bfa90b862cf9f"},
        {2, SQLFormatStyle::leadingCommas, 480, "27a1af9a0ce3589105217c3eaa6bfa90b862cf9f"},
        {2, SQLFormatStyle::river, 484, "c896322986f5df4c36c90d05c8df0538e8bb3967"},
        {2, SQLFormatStyle::indented, 576, "3e26a63afa2c4350fdac47e85ce1611f9c92cda7"},
    };
    expectKnownOutputs(texts, cases);
}
