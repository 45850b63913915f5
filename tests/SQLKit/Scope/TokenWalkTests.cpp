#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Scope/TokenWalk.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<Token> tokensOfCode(const QString& text) {
    std::vector<Token> out;
    for (const Token& t : Lexer::tokenize(text))
        if (!t.isTrivia()) out.push_back(t);
    return out;
}

// The plain matching the walk's replaces: every "(" pushed, each ")" closing the last one open.
std::vector<qsizetype> plainMatches(const TokenWalk& w) {
    std::vector<qsizetype> match(size_t(w.size()), -1);
    std::vector<qsizetype> open;
    for (qsizetype k = 0; k < w.size(); ++k) {
        if (w.is(k, SqlWord::openParen)) {
            open.push_back(k);
        } else if (w.is(k, SqlWord::closeParen) && !open.empty()) {
            match[size_t(open.back())] = k;
            open.pop_back();
        }
    }
    return match;
}

} // namespace

TEST(TokenWalk, MatchesEqualThePlainMatchingInAnyOrderAsked) {
    // A walk matches the first parentheses it is asked about by walking from them and the rest from
    // a table once those walks have read as much as the list holds: whichever answers, and in
    // whatever order the parentheses are asked about (again, nested, unclosed, stray closing ones,
    // tokens that are no parenthesis), the answers are the plain matching's.
    QString procedure = u"CREATE PROCEDURE p AS BEGIN\n"_s;
    for (int step = 0; step < 40; ++step)
        procedure +=
            u"  INSERT INTO t (a, b) SELECT COUNT(*), CAST(x AS decimal(18, 2)) FROM u WITH (NOLOCK) "
            u"WHERE y IN (SELECT z FROM (SELECT z FROM v) AS d WHERE (1 = (2)));\n"_s;
    procedure += u"END"_s;
    const QString texts[] = {
        u""_s,
        u"()"_s,
        u"(("_s,
        u"))(("_s,
        u"SELECT (a, (b), ((c)) FROM t"_s,
        u"SELECT f(g(h(1, 2), 3) FROM t WHERE (x = (1)"_s,
        u"EXEC sp_executesql N'SELECT (1' , N'@p int'; SELECT ((((((((((1))))))))))"_s,
        procedure,
        procedure + u" SELECT (((("_s,
    };
    QRandomGenerator random(3);
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(60).toStdString());
        const std::vector<Token> tokens = tokensOfCode(text);
        std::vector<qsizetype> orders[3];
        for (qsizetype k = -1; k <= qsizetype(tokens.size()); ++k) {
            orders[0].push_back(k);
            orders[1].insert(orders[1].begin(), k);
        }
        for (int n = 0; n < 3 * int(tokens.size()) + 4; ++n)
            orders[2].push_back(qsizetype(random.bounded(int(tokens.size()) + 2)) - 1);
        for (const auto& order : orders) {
            const TokenWalk walk(tokens, text);
            const std::vector<qsizetype> plain = plainMatches(walk);
            for (qsizetype k : order) {
                const qsizetype expected =
                    k >= 0 && k < walk.size() && walk.is(k, SqlWord::openParen) ? plain[size_t(k)] : -1;
                ASSERT_EQ(walk.match(k), expected) << k;
                ASSERT_EQ(walk.match(k), expected) << k; // asked twice, as callers do
            }
        }
    }
}
