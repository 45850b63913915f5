// The lexer scans runs of units many at a time, looks keywords up by packed words and writes its
// tokens straight into the list. A plain lexer, one unit and one rule at a time, stands beside it
// here: on realistic scripts, on random mixes of fragments and from every start state, both must
// cut the same tokens and end in the same state.
#include "SQLKit/Lexing/Lexer.h"

#include "SQLKit/Lexing/Keywords.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// The plain lexer: a unit at a time, a flag for the line start, the word sets for keywords.
class PlainLexer {
public:
    PlainLexer(QStringView text, LexState from)
        : m_text(text)
        , m_from(from) {}

    LexState run(std::vector<Token>& out) {
        m_out = &out;
        if (n() == 0) return m_from;
        qsizetype p = resume();
        bool lineStart = p == 0;
        while (p < n()) {
            const char16_t c = at(p);
            const qsizetype start = p;
            if (isBlank(c)) {
                while (p < n() && isBlank(at(p)))
                    ++p;
                put(TokenKind::whitespace, start, p);
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                p += (c == u'\r' && at(p + 1) == u'\n') ? 2 : 1;
                put(TokenKind::newline, start, p);
                lineStart = true;
                continue;
            }
            if (lineStart && (c == u'G' || c == u'g')) {
                if (const qsizetype e = separatorEnd(p); e >= 0) {
                    put(TokenKind::batchSeparator, start, e);
                    p = e;
                    lineStart = false;
                    continue;
                }
            }
            lineStart = false;
            p = token(p);
        }
        return m_end;
    }

private:
    qsizetype n() const { return m_text.size(); }
    // The unit at `i`, or 0 past the end.
    char16_t at(qsizetype i) const { return i < n() ? m_text[i].unicode() : char16_t(0); }
    static bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x0B || c == 0x0C; }
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    static bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    static bool isWordPart(char16_t c) {
        return c >= 0x80 || isLetter(c) || isDigit(c) || c == u'_' || c == u'#' || c == u'$';
    }
    void put(TokenKind kind, qsizetype start, qsizetype end) { m_out->push_back({kind, {start, end}}); }

    qsizetype quoted(qsizetype start, qsizetype p, char16_t close, TokenKind kind, LexState open) {
        while (p < n()) {
            if (at(p) == close) {
                if (at(p + 1) == close && p + 1 < n()) {
                    p += 2;
                    continue;
                }
                put(kind, start, p + 1);
                return p + 1;
            }
            ++p;
        }
        put(kind, start, n());
        m_end = open;
        return n();
    }
    qsizetype blockComment(qsizetype start, qsizetype p, std::int64_t depth) {
        while (p < n()) {
            if (at(p) == u'/' && at(p + 1) == u'*' && p + 1 < n()) {
                ++depth;
                p += 2;
            } else if (at(p) == u'*' && at(p + 1) == u'/' && p + 1 < n()) {
                p += 2;
                if (depth <= 1) {
                    put(TokenKind::comment, start, p);
                    return p;
                }
                --depth;
            } else {
                ++p;
            }
        }
        put(TokenKind::comment, start, n());
        m_end = LexState::blockComment(depth);
        return n();
    }
    qsizetype resume() {
        switch (m_from.kind()) {
        case LexState::Kind::normal:
            return 0;
        case LexState::Kind::blockComment:
            return blockComment(0, 0, std::max<std::int64_t>(m_from.depth(), 1));
        case LexState::Kind::string:
            return quoted(0, 0, u'\'', TokenKind::string, LexState::string());
        case LexState::Kind::quotedIdentifier:
            return quoted(0, 0, m_from.close(), TokenKind::quotedIdentifier, m_from);
        }
        return 0;
    }
    qsizetype separatorEnd(qsizetype p) const {
        if (at(p + 1) != u'O' && at(p + 1) != u'o') return -1;
        const qsizetype u = p + 2;
        if (u < n() && isWordPart(at(u))) return -1;
        qsizetype q = u;
        while (q < n() && (at(q) == u' ' || at(q) == u'\t'))
            ++q;
        const qsizetype digits = q;
        while (q < n() && isDigit(at(q)))
            ++q;
        const qsizetype digitsEnd = q;
        while (q < n() && (at(q) == u' ' || at(q) == u'\t'))
            ++q;
        if (q < n() && at(q) != u'\n' && at(q) != u'\r' && !(at(q) == u'-' && at(q + 1) == u'-')) return -1;
        return digitsEnd > digits ? digitsEnd : u;
    }
    qsizetype numberEnd(qsizetype p) const {
        if (at(p) == u'0' && (at(p + 1) == u'x' || at(p + 1) == u'X')) {
            qsizetype q = p + 2;
            while (q < n() && (isDigit(at(q)) || char16_t((at(q) | 0x20) - u'a') < 6))
                ++q;
            return q;
        }
        qsizetype q = p;
        while (q < n() && (isDigit(at(q)) || at(q) == u'.'))
            ++q;
        if (at(q) == u'e' || at(q) == u'E') {
            qsizetype e = q + 1;
            if (at(e) == u'+' || at(e) == u'-') ++e;
            if (isDigit(at(e))) {
                while (isDigit(at(e)))
                    ++e;
                q = e;
            }
        }
        return q;
    }
    qsizetype token(qsizetype p) {
        const char16_t c = at(p);
        const char16_t next = at(p + 1);
        qsizetype q = p + 1;
        switch (c) {
        case u'"':
            return quoted(p, p + 1, u'"', TokenKind::quotedIdentifier, LexState::quotedIdentifier(u'"'));
        case u'\'':
            return quoted(p, p + 1, u'\'', TokenKind::string, LexState::string());
        case u'[':
            return quoted(p, p + 1, u']', TokenKind::quotedIdentifier, LexState::quotedIdentifier(u']'));
        case u'(':
        case u')':
        case u',':
        case u';':
            put(TokenKind::punctuation, p, q);
            return q;
        case u'@':
            q = p + (next == u'@' ? 2 : 1);
            while (q < n() && isWordPart(at(q)))
                ++q;
            put(TokenKind::variable, p, q);
            return q;
        default:
            break;
        }
        if ((c == u'N' || c == u'n') && next == u'\'')
            return quoted(p, p + 2, u'\'', TokenKind::string, LexState::string());
        if (c == u'-' && next == u'-') {
            while (q < n() && at(q) != u'\n' && at(q) != u'\r')
                ++q;
            put(TokenKind::comment, p, q);
            return q;
        }
        if (c == u'/' && next == u'*') return blockComment(p, p, 0);
        if (isDigit(c) || (c == u'.' && isDigit(next))) {
            q = numberEnd(p);
            put(TokenKind::number, p, q);
            return q;
        }
        if (c == u'.') {
            put(TokenKind::punctuation, p, q);
            return q;
        }
        // A money literal: "$" and the digits and points after it.
        if (c == u'$' && (isDigit(next) || (next == u'.' && isDigit(at(p + 2))))) {
            while (q < n() && (isDigit(at(q)) || at(q) == u'.'))
                ++q;
            put(TokenKind::number, p, q);
            return q;
        }
        if (c >= 0x80 || isLetter(c) || c == u'_' || c == u'#') {
            while (q < n() && isWordPart(at(q)))
                ++q;
            const bool keyword = Keywords::isKeyword(m_text.sliced(p, q - p));
            put(keyword ? TokenKind::keyword : TokenKind::identifier, p, q);
            return q;
        }
        q += p + 1 < n() && Lexer::isTwoCharOperator(c, next) ? 1 : 0;
        if (c == u'|' && next == u'|' && at(p + 2) == u'=') ++q; // "||=
        put(TokenKind::operatorSymbol, p, q);
        return q;
    }

    QStringView m_text;
    LexState m_from;
    LexState m_end;
    std::vector<Token>* m_out = nullptr;
};

// The states a line can start in; a name closed by a blank is odd but can be asked for, and a "GO"
// after it is never at a line start.
const LexState startStates[] = {LexState::normal(),
                                LexState::blockComment(1),
                                LexState::blockComment(3),
                                LexState::string(),
                                LexState::quotedIdentifier(u']'),
                                LexState::quotedIdentifier(u'"'),
                                LexState::quotedIdentifier(u' ')};

// Lexes `text` from `from` in every way the lexer offers and compares each with the plain lexer.
void expectAgreement(const QString& text, LexState from, const std::string& label) {
    // The lexer reads from a buffer of exactly the text's units, so that a read past the end shows
    // under the sanitizers.
    const std::vector<char16_t> exact(text.utf16(), text.utf16() + text.size());
    const QStringView view(exact.data(), qsizetype(exact.size()));
    std::vector<Token> plain;
    const LexState plainEnd = PlainLexer(text, from).run(plain);

    const LexResult fast = Lexer::tokenize(view, from);
    ASSERT_EQ(fast.end, plainEnd) << label;
    ASSERT_EQ(fast.tokens.size(), plain.size()) << label;
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(fast.tokens[i], plain[i]) << label << " token " << i;
    EXPECT_EQ(Lexer::endState(view, from), plainEnd) << label;

    // Appended after tokens already in the list, with their ranges shifted.
    const Token kept{TokenKind::comment, {0, 7}};
    std::vector<Token> appended{kept};
    EXPECT_EQ(Lexer::tokenizeInto(view, from, appended, 7), plainEnd) << label;
    std::vector<Token> shifted{kept};
    for (const Token& t : plain)
        shifted.push_back({t.kind, t.range.shifted(7)});
    EXPECT_TRUE(appended == shifted) << label;

    std::vector<Token> withoutSpaces{kept};
    EXPECT_EQ(Lexer::tokenizeWithoutSpacesInto(view, from, withoutSpaces, 7), plainEnd) << label;
    std::erase_if(shifted, [](const Token& t) { return t.kind == TokenKind::whitespace; });
    EXPECT_TRUE(withoutSpaces == shifted) << label;
}

// Long procedures of the kinds editors hold: nested comments, labels, dynamic SQL with doubled
// quotes, Unicode strings, bracketed and quoted names, numbers in every form, variables, temporary
// tables, batch separators and names in other scripts.
QString procedures(int count) {
    QString s;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        s += u"CREATE OR ALTER PROCEDURE [dbo].[usp_Load_"_s + n +
             u"] @From datetime2 = NULL, @Rows int OUTPUT\nAS\nBEGIN\n"
             u"    SET NOCOUNT ON; SET XACT_ABORT ON;\n"
             u"    /* Loads the staging rows /* nested: see \"import\" */ and counts them. */\n"
             u"    DECLARE @sql nvarchar(max) = N'SELECT * FROM dbo.T WHERE name = ''it''''s'' AND id = "
             u"@id';\n"
             u"    DECLARE @Größe decimal(18, 2) = 1.5e3, @h varbinary(8) = 0x1F2e, @m money = $12.50;\n"
             u"    SET @s ||= N'x' || @t | 1; SELECT -$1, $.5, $ 5, $, $IDENTITY FROM t OUTPUT $action;\n"
             u"retry:\n"
             u"    BEGIN TRY\n"
             u"        EXEC sp_executesql @sql, N'@id int', @id = "_s +
             n +
             u";\n"
             u"        SELECT o.[Id], \"Order Name\", SUM(l.Amount) AS Total, .5 * x, 1.e5, 2E-3, 7e\n"
             u"        INTO #staging FROM dbo.Orders AS o WITH (NOLOCK)\n"
             u"        INNER JOIN ##shared l ON l.OrderId = o.Id AND l.x <> 1 AND l.y != 2 AND l.z !< 3\n"
             u"        WHERE o.Created >= @From AND o.Name LIKE N'%é%' AND o.[weird]]name] IS NOT NULL\n"
             u"        SET @Rows = @@ROWCOUNT; SET @x += 1; SET @y -= 1; SET @z *= 2; SELECT a::b;\n"
             u"    END TRY\n"
             u"    BEGIN CATCH\n"
             u"        IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION; -- undo\r\n"
             u"        GOTO retry;\n"
             u"        THROW;\n"
             u"    END CATCH\n"
             u"END\n"
             u"GO 2\n"
             u"\tgo\n"
             u"SELECT café, naïve_col, Ñandú, Straße, ſelect, ıf, x\u00a0y, \U0001F600z FROM t;\n"_s;
    }
    return s;
}

TEST(LexerAgreement, RealisticScripts) {
    QStringList texts = {procedures(40)};
    QDirIterator files(QStringLiteral(ORVEK_FIXTURES_DIR), {u"*.sql"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        texts << QString::fromUtf8(f.readAll());
    }
    ASSERT_GT(texts.size(), 10);
    for (const QString& text : std::as_const(texts)) {
        for (const LexState from : startStates)
            expectAgreement(text, from, text.left(60).toStdString());
        // Ends cut anywhere: unterminated strings, names and comments, and words and runs that
        // reach the last unit.
        for (qsizetype cut = 1; cut < std::min<qsizetype>(text.size(), 600); cut += 7)
            expectAgreement(text.left(cut), LexState::normal(), "cut " + std::to_string(cut));
    }
}

// Every keyword in each casing and with near misses, inside a longer text and at its very end,
// since a word near the end is read differently from one with units after it.
TEST(LexerAgreement, KeywordsInsideAndAtTheEndOfTexts) {
    QStringList words;
    for (const QSet<QString>* set :
         {&Keywords::reserved(), &Keywords::contextual(), &Keywords::functions(), &Keywords::dataTypes()}) {
        for (const QString& w : *set)
            words << w << w.toLower() << w.left(1) + w.mid(1).toLower() << w + u'X' << w.chopped(1)
                  << w + u"12345678"_s << u'#' + w << w + u'$' << w + u'\u00e9' << u'\u00e9' + w;
    }
    words << u"a"_s << u"ab"_s << u"abcdefgh"_s << u"abcdefghi"_s << u"abcdefghijklmnop"_s
          << u"abcdefghijklmnopq"_s << u"IDENTITY_INSERT"_s << u"identity_insertx"_s << u"\u017Felect"_s
          << u"\u0131f"_s << u"SELECT\U0001F600"_s;
    QString joined;
    for (const QString& w : std::as_const(words)) {
        joined += w + u' ';
        for (const QString& around : {w, u"x "_s + w, w + u"(1)"_s, w + u" + 12345678901234567890"_s})
            expectAgreement(around, LexState::normal(), around.toStdString());
    }
    expectAgreement(joined, LexState::normal(), "all words");
}

// A "GO" is a batch separator only at a line start; a resumed token before it on the same line,
// even one closed by a blank or a line break, takes that away, and a line break gives it back.
TEST(LexerAgreement, BatchSeparatorsAfterResumedTokens) {
    std::vector<LexState> states(std::begin(startStates), std::end(startStates));
    states.push_back(LexState::quotedIdentifier(u'\n'));
    for (const QString& text : {u" GO"_s, u"  go 2"_s, u"*/ GO"_s, u"' GO\n"_s, u"] GO--x"_s, u"\" GO"_s,
                                u"x\n GO 3"_s, u"x\r\n\tGo"_s, u" \n GO"_s, u"\nGO"_s})
        for (const LexState from : states)
            expectAgreement(text, from, text.toStdString());
}

// Random mixes of fragments that open, close and cut constructs, in runs long and short, from
// every start state.
TEST(LexerAgreement, RandomMixesOfFragments) {
    const QString pieces[] = {u"'"_s,
                              u"''"_s,
                              u"\""_s,
                              u"["_s,
                              u"]"_s,
                              u"]]"_s,
                              u"-"_s,
                              u"--"_s,
                              u"/"_s,
                              u"/*"_s,
                              u"*/"_s,
                              u"*"_s,
                              u"\n"_s,
                              u"\r"_s,
                              u"\r\n"_s,
                              u"N"_s,
                              u"n'"_s,
                              u"e"_s,
                              u"E+"_s,
                              u"1"_s,
                              u"1e"_s,
                              u"0x"_s,
                              u"0X1f"_s,
                              u"."_s,
                              u".5"_s,
                              u"@"_s,
                              u"@@"_s,
                              u"GO"_s,
                              u"go"_s,
                              u" "_s,
                              u"\t"_s,
                              u"\v\f"_s,
                              u"    "_s,
                              u"="_s,
                              u"<"_s,
                              u">"_s,
                              u"!"_s,
                              u":"_s,
                              u"$"_s,
                              u"#"_s,
                              u"_"_s,
                              u"("_s,
                              u")"_s,
                              u","_s,
                              u";"_s,
                              u"\u00e9"_s,
                              u"\u00a0"_s,
                              u"\U0001F600"_s,
                              u"\xD800"_s,
                              u"x"_s,
                              u"abcdefg"_s,
                              u"select"_s,
                              u"SELECT"_s,
                              u"from"_s,
                              u"Table"_s,
                              u"\u017F"_s,
                              u"ab12_#$"_s,
                              u"\x01"_s,
                              u"\x7f"_s,
                              u"{"_s,
                              u"123"_s,
                              u"4.5"_s,
                              u"when"_s,
                              u"identity_insert"_s,
                              u"schemabinding"_s,
                              u"longwordpastsixteen"_s};
    std::uint32_t seed = 20261215;
    for (int t = 0; t < 4000; ++t) {
        QString text;
        seed = seed * 1664525u + 1013904223u;
        const int length = 1 + int((seed >> 8) % (t % 10 == 0 ? 200 : 16));
        for (int i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        for (const LexState from : startStates)
            expectAgreement(text, from, text.toStdString());
        if (testing::Test::HasFailure()) return;
    }
}

// Texts of hundreds of thousands of units with close to a token a unit, more than the list's room
// reserved up front, so the list grows while the lexer writes into it; every kind of token, names
// in other scripts, and ends that cut a string, a name, a comment, a word and a surrogate pair.
TEST(LexerAgreement, LargeDenseTextsGrowTheListWhileLexing) {
    const QString pieces[] = {u"a "_s,   u"("_s,           u","_s,     u"1"_s,       u"\u00e9 "_s,
                              u"@v "_s,  u"'s'"_s,         u"[n]"_s,   u"-- c\n"_s,  u"/* c */"_s,
                              u"\r\n"_s, u"GO\n"_s,        u"<="_s,    u"\t"_s,      u"N'x'"_s,
                              u".5"_s,   u"0x1F"_s,        u"\"q\""_s, u"select "_s, u"\U0001F600 "_s,
                              u";"_s,    u"Stra\u00dfe"_s, u"="_s,     u"#t "_s,     u")"_s,
                              u"+"_s,    u"*"_s,           u"."_s,     u"%"_s,       u"&"_s,
                              u"|"_s,    u"^"_s,           u"!"_s,     u"~"_s};
    QString text;
    std::uint32_t seed = 20261216;
    while (text.size() < 300'000) {
        seed = seed * 1664525u + 1013904223u;
        text += pieces[(seed >> 16) % std::size(pieces)];
    }
    // The room reserved is a token per two units.
    ASSERT_GT(Lexer::tokenize(text).size(), size_t(text.size() / 2));
    for (const QString& ending :
         {u""_s, u" 'open"_s, u" [open"_s, u" /* open /* deeper */"_s, u" N'x"_s, u" \"open"_s, u" word"_s,
          u" \U0001F600"_s.chopped(1), u" -- to the end"_s}) {
        expectAgreement(text + ending, LexState::normal(), "large text ending in" + ending.toStdString());
        if (testing::Test::HasFailure()) return;
    }
    expectAgreement(text, LexState::string(), "large text from inside a string");
}

} // namespace
} // namespace orvek
