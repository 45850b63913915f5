#include "SQLKit/Format/KeywordCasing.h"
#include "SQLKit/Lexing/Lexer.h"
#include <QStringList>
#include <gtest/gtest.h>

using namespace orvek;

namespace {

// The cased words of a text, upper-cased and joined by spaces, in text order.
QString casedWords(const QString& text) {
    std::vector<Token> code;
    for (const Token& t : Lexer::tokenize(text))
        if (!t.isTrivia()) code.push_back(t);
    const std::vector<bool> flags = KeywordCasing::flags(code, text);
    QStringList out;
    for (size_t i = 0; i < code.size(); ++i)
        if (flags[i]) out << code[i].upper(text);
    return out.join(u' ');
}

} // namespace

TEST(KeywordCasing, MarksKeywordsFunctionsTypesAndDatePartsOnlyInTheirRoles) {
    struct Case {
        const char* text;
        const char* cased;
    };
    const Case cases[] = {
        {"select t.count, count(*) from t", "SELECT COUNT FROM"},
        {"DECLARE @x int, @y varchar(max)", "DECLARE INT VARCHAR MAX"},
        {"SELECT int FROM t", "SELECT FROM"},
        {"CREATE TABLE t (id int, name nvarchar(50))", "CREATE TABLE INT NVARCHAR"},
        {"SELECT DATEADD(day, 1, d)", "SELECT DATEADD DAY"},
        {"SELECT day FROM t", "SELECT FROM"},
        {"SELECT a FROM t ORDER BY a OFFSET 5 ROWS FETCH NEXT 10 ROWS ONLY",
         "SELECT FROM ORDER BY OFFSET ROWS FETCH NEXT ROWS ONLY"},
        {"SELECT rows FROM t", "SELECT FROM"},
        {"SELECT a FROM t WITH (NOLOCK)", "SELECT FROM WITH NOLOCK"},
        {"SELECT nolock FROM t", "SELECT FROM"},
        {"DECLARE @a int; SELECT @b int", "DECLARE INT SELECT"},
        {"SELECT CAST(x AS int), CONVERT(bigint, y)", "SELECT CAST AS INT CONVERT BIGINT"},
        {"DECLARE @t TABLE (a int)", "DECLARE TABLE INT"},
        {"INSERT INTO t (int) VALUES (1)", "INSERT INTO VALUES"},
        {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH THROW; END CATCH",
         "BEGIN TRY SELECT END TRY BEGIN CATCH THROW END CATCH"},
        {"SELECT try, catch FROM t", "SELECT FROM"},
        {"MERGE t USING s ON 1 = 1 WHEN NOT MATCHED BY TARGET THEN DELETE",
         "MERGE USING ON WHEN NOT MATCHED BY TARGET THEN DELETE"},
        {"SELECT ROW_NUMBER() OVER (PARTITION BY a ORDER BY b) FROM t",
         "SELECT ROW_NUMBER OVER PARTITION BY ORDER BY FROM"},
        {"ALTER TABLE t ADD c int", "ALTER TABLE ADD INT"},
        {"SELECT x.from FROM t", "SELECT FROM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(casedWords(QString::fromUtf8(c.text)), QString::fromUtf8(c.cased)) << c.text;
}
