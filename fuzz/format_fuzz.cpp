// Formats arbitrary text in every style and keyword case. Checks that the formatter never crashes,
// and that whenever it returns text, that text lexes to the input's tokens: the same kinds, the
// same texts (keyword-like words and GO lines up to letter case), and the same comments up to the
// blanks at their ends.
#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Lexing/Lexer.h"

#include "FuzzReader.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace orvek;

namespace {

void check(bool ok, const char* what, const QString& input, const QString& output) {
    if (!ok) {
        std::fprintf(stderr, "format_fuzz: %s\n--- input\n%s\n--- output\n%s\n", what,
                     input.toUtf8().constData(), output.toUtf8().constData());
        std::abort();
    }
}

// Units that trouble case mapping and line handling, and U+0001.
constexpr char16_t special[] = {0x00A0, 0x017F, 0xD800, 0xDC00, 0x2028, 0x0085, 0x00DF,
                                0xFEFF, 0x0131, 0x212A, 0x0001, 0x3000, 0x000B, 0x000C};

QStringView trimmed(QStringView s) {
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (!s.isEmpty() && blank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && blank(s.back()))
        s.chop(1);
    return s;
}

// An independent, simpler statement of what the formatter may change: layout, the letter case of
// words and GO lines, and blanks around comments.
bool sameTokens(const QString& in, const QString& out) {
    std::vector<Token> a, b;
    for (const Token& t : Lexer::tokenize(in))
        if (t.kind != TokenKind::whitespace && t.kind != TokenKind::newline) a.push_back(t);
    for (const Token& t : Lexer::tokenize(out))
        if (t.kind != TokenKind::whitespace && t.kind != TokenKind::newline) b.push_back(t);
    std::vector<QStringView> ac, bc, ao, bo;
    std::vector<TokenKind> ak, bk;
    for (const Token& t : a) {
        (t.kind == TokenKind::comment ? ac : ao).push_back(t.text(in));
        if (t.kind != TokenKind::comment) ak.push_back(t.kind);
    }
    for (const Token& t : b) {
        (t.kind == TokenKind::comment ? bc : bo).push_back(t.text(out));
        if (t.kind != TokenKind::comment) bk.push_back(t.kind);
    }
    if (ac.size() != bc.size() || ak != bk) return false;
    for (size_t i = 0; i < ac.size(); ++i)
        if (trimmed(ac[i]) != trimmed(bc[i])) return false;
    for (size_t i = 0; i < ao.size(); ++i) {
        if (ao[i] == bo[i]) continue;
        const bool word = ak[i] == TokenKind::keyword || ak[i] == TokenKind::identifier ||
                          ak[i] == TokenKind::batchSeparator;
        if (!word || ao[i].toString().toUpper() != bo[i].toString().toUpper()) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::Reader in{data + 1, size - 1, special};
    QString text;
    while (!in.atEnd())
        text.append(QChar(in.unit()));

    FormatOptions options;
    options.indentWidth = data[0] & 7;
    options.maxLineWidth = 20 + (data[0] >> 3) * 4;
    for (SQLFormatStyle style : allSQLFormatStyles) {
        options.style = style;
        options.keywordCase = allKeywordCases[size_t(style) % allKeywordCases.size()];
        const auto result = SQLFormatter::format(text, options);
        if (!result) continue;
        check(sameTokens(text, *result), "the output's tokens differ from the input's", text, *result);
        check(result->isEmpty() || result->endsWith(u'\n'), "the output lacks its final line break", text,
              *result);
    }
    return 0;
}
