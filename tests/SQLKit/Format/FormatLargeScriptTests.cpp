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
// to be broken at the line width, comments on lines of their own in lists came to keep them, and
// bodies of IF and WHILE without BEGIN came to take lines of their own):
// every style, LF and CR LF line breaks.
TEST(FormatLargeScripts, OutputStaysByteForByte) {
    namespace scripts = splitter_test_scripts;
    const QString texts[] = {scripts::script(3, 8), scripts::script(2, 5, true)};
    const KnownOutput cases[] = {
        {0, SQLFormatStyle::standard, 134705, "7ecdcfe09fba2ed634714236c0b3c70e59e50509"},
        {0, SQLFormatStyle::compact, 133889, "6c9140b092e83102e99db36972fcfb6d7fbea7b7"},
        {0, SQLFormatStyle::leadingCommas, 135203, "abc3bb981b269e70e7b0697629662e7fe86adebd"},
        {0, SQLFormatStyle::river, 134660, "d36d319a5819398c47964970606fe1f035a12fe8"},
        {0, SQLFormatStyle::indented, 138137, "d9b6e5ba8524d1875408de3a4ec5459968521530"},
        {1, SQLFormatStyle::standard, 55105, "c99fc51f54f93e7b77749428b7ec136f4a971fe3"},
        {1, SQLFormatStyle::compact, 54753, "8615499ec15b65d3ebda4ada87847e043f876956"},
        {1, SQLFormatStyle::leadingCommas, 55317, "fc174f966104127ceda1a017fee9d78fd38f90bf"},
        {1, SQLFormatStyle::river, 55093, "213aeaee2e83a9d4e5b54356233376b1d28258e9"},
        {1, SQLFormatStyle::indented, 56601, "ce9cbdcf2cde9f09353280cd407b08b88e64cb51"},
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
        {0, SQLFormatStyle::standard, 5850, "dbac4b89a3c6219ff1aa5886224f495004029048"},
        {0, SQLFormatStyle::compact, 5850, "dbac4b89a3c6219ff1aa5886224f495004029048"},
        {0, SQLFormatStyle::leadingCommas, 5856, "d9805432d0a0f6943428d10c8f677e92d306c234"},
        {0, SQLFormatStyle::river, 5839, "823dce0fc53df1d5849a21b0fc02a6041aa89472"},
        {0, SQLFormatStyle::indented, 6522, "e0da37865f0f47b6091d5a755f0406458ac6f10e"},
        {1, SQLFormatStyle::standard, 4060, "d50cf67e60db1433671e3c47889ebd04a67a9183"},
        {1, SQLFormatStyle::compact, 4060, "d50cf67e60db1433671e3c47889ebd04a67a9183"},
        {1, SQLFormatStyle::leadingCommas, 4064, "d6c54ebb5ac45dc2c643d7f102ba6efbf4d6a6a2"},
        {1, SQLFormatStyle::river, 4054, "157eadc22dc543dd464eb2800bd67fdfb5ae2a2a"},
        {1, SQLFormatStyle::indented, 4540, "f0356d72c0186e32054cfe04248bb08774596e76"},
        {2, SQLFormatStyle::standard, 480, "27a1af9a0ce3589105217c3eaa6bfa90b862cf9f"},
        {2, SQLFormatStyle::compact, 480, "27a1af9a0ce3589105217c3eaa6bfa90b862cf9f"},
        {2, SQLFormatStyle::leadingCommas, 480, "27a1af9a0ce3589105217c3eaa6bfa90b862cf9f"},
        {2, SQLFormatStyle::river, 484, "c896322986f5df4c36c90d05c8df0538e8bb3967"},
        {2, SQLFormatStyle::indented, 576, "3e26a63afa2c4350fdac47e85ce1611f9c92cda7"},
    };
    expectKnownOutputs(texts, cases);
}
