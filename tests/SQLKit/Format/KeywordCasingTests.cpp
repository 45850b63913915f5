#include "FormatTestText.h"
#include "SQLKit/Format/FormatWord.h"
#include "SQLKit/Format/KeywordCasing.h"
#include "SQLKit/Lexing/Keywords.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/SplitterTestScripts.h"
#include <QStringList>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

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

namespace {

// The facts the keyword sets give for a word, looked up the slow way.
WordFacts factsFromKeywordSets(QStringView word) {
    WordFacts facts;
    facts.word = formatWord(word);
    if (Keywords::isReserved(word)) facts.classes |= WordFacts::reservedClass;
    if (Keywords::isContextual(word)) facts.classes |= WordFacts::contextualClass;
    if (Keywords::isFunction(word)) facts.classes |= WordFacts::functionClass;
    if (Keywords::isDataType(word)) facts.classes |= WordFacts::dataTypeClass;
    return facts;
}

} // namespace

// The one lookup the formatter makes per word answers as the keyword sets and the formatter's word
// table do, in any letter case, for letters that upper-case to ASCII, and for words of neither.
TEST(FormatWordFacts, AgreeWithTheKeywordSets) {
    QStringList words;
    for (const QSet<QString>* set :
         {&Keywords::reserved(), &Keywords::contextual(), &Keywords::functions(), &Keywords::dataTypes()})
        for (const QString& w : *set)
            words << w << w.toLower() << w.left(1) + w.mid(1).toLower();
    words << u"select"_s << u"ſelect"_s << u"ınt"_s << u"TRAN"_s << u"Transaction"_s << u"distributed"_s
          << u"colour"_s << u"x"_s << u""_s << u"SELECTS"_s << u"café"_s << u"ÉTÉ"_s << QString(40, u'A')
          << u"DATE_BUCKET"_s << u"varchar"_s
          << u"Max"_s
          // Beside the letters' edges ('@' '[' '`' '{' next to 'A' 'Z' 'a' 'z'), and at 11 to 13 units,
          // where a word's key is read in machine words.
          << u"SELEC{"_s << u"@ELECT"_s << u"sELEC`"_s << u"SELEC["_s << u"ANY_ROWGUID"_s << u"current_user"_s
          << u"SchemaBinding"_s << u"CURRENT_USEr{"_s;
    for (const QString& w : words) {
        const WordFacts expected = factsFromKeywordSets(w);
        const WordFacts facts = wordFacts(w);
        EXPECT_EQ(facts.word, expected.word) << w.toStdString();
        EXPECT_EQ(int(facts.classes), int(expected.classes)) << w.toStdString();
    }
}

// The flags by token index, as the formatter reads them, are the flags by code token placed at each
// code token's index, over whole token lists (blanks and comments among the code) of large scripts.
TEST(KeywordCasing, FlagsByTokenIndexMatchFlagsByCodeToken) {
    namespace scripts = splitter_test_scripts;
    const QString texts[] = {
        scripts::script(2, 5),
        scripts::script(1, 4, true),
        u"/* lead */ SELECT -- c\n TOP (5) x FROM t WITH (NOLOCK) ; MERGE t USING s ON 1 = 1 WHEN MATCHED "
        u"THEN "
        u"DELETE OUTPUT $action;"_s,
        u""_s,
    };
    for (const QString& text : texts) {
        const std::vector<Token> tokens = Lexer::tokenize(text);
        std::vector<WordFacts> facts(tokens.size());
        for (size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].kind == TokenKind::keyword || tokens[i].kind == TokenKind::identifier)
                facts[i] = wordFacts(tokens[i].text(text));
        const std::vector<bool> byCode = KeywordCasing::flags(tokens, text, facts);
        const std::vector<bool> byToken = KeywordCasing::tokenFlags(tokens, text, facts);
        ASSERT_EQ(byToken.size(), tokens.size());
        std::vector<bool> expected(tokens.size(), false);
        size_t code = 0;
        for (size_t i = 0; i < tokens.size(); ++i)
            if (!tokens[i].isTrivia()) expected[i] = byCode[code++];
        EXPECT_EQ(code, byCode.size());
        EXPECT_TRUE(byToken == expected) << text.size();
    }
}
