#include "SQLKit/Structure/SqlWord.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/SplitterTestScripts.h"

#include <QString>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// The word as the table of spellings defines it: the text upper-cased by full case mapping, spelt
// exactly like one of the words.
SqlWord plainWord(QStringView text) {
    const QString upper = text.toString().toUpper();
    for (const auto& [spelling, word] : sqlWordSpellings())
        if (upper == QLatin1StringView(spelling.data(), qsizetype(spelling.size()))) return word;
    return SqlWord::other;
}

} // namespace

TEST(SqlWord, EqualsThePlainLookUpOfTheUpperCasedText) {
    std::vector<QString> texts = {u""_s,
                                  u"x"_s,
                                  u"Column1"_s,
                                  u"#work1"_s,
                                  u"@Count"_s,
                                  u"[Order]"_s,
                                  u"\u017Felect"_s,
                                  u"\u017F"_s,
                                  u"fro\u00DF"_s,
                                  u"CONVERSATIONS"_s,
                                  u"conversation"_s,
                                  u"<>"_s,
                                  u"!="_s,
                                  u"<="_s,
                                  u"=>"_s,
                                  u"\u00E9"_s,
                                  u"A\u00DF"_s,
                                  u"END"_s,
                                  u"en"_s,
                                  u"ends"_s,
                                  u"ca\u017Fe"_s,
                                  u"Table123"_s,
                                  u"Column12"_s,
                                  u"selecT"_s,
                                  u"sElEcT1"_s,
                                  u"1select"_s};
    // Every spelling as written, in lower case, in mixed case, and one letter short and long.
    for (const auto& [spelling, word] : sqlWordSpellings()) {
        const QString upper = QString::fromLatin1(spelling.data(), qsizetype(spelling.size()));
        QString mixed = upper.toLower();
        mixed[0] = mixed[0].toUpper();
        texts.insert(texts.end(), {upper, upper.toLower(), mixed, upper.chopped(1), upper + u'S'});
        // One letter changed at each place, to an ASCII letter, a digit, or a letter whose upper
        // case is ASCII (long s) or is not (e acute).
        for (qsizetype at = 0; at < upper.size(); ++at)
            for (char16_t c : {u'x', u'Q', u'1', u'_', u'\u017F', u'\u00E9'}) {
                QString changed = mixed;
                changed[at] = QChar(c);
                texts.push_back(changed);
            }
    }
    // Every single character of the ASCII range and some beyond it.
    for (char16_t c = 0; c < 0x180; ++c)
        texts.push_back(QString(QChar(c)));
    for (const QString& text : texts)
        EXPECT_EQ(sqlWord(text), plainWord(text)) << text.toStdString();
}

// The words of a whole token list, looked up in one pass, are each token's own: over realistic
// scripts (keywords and symbols of every kind, names spelt like words in brackets, quotes and
// other scripts' letters, strings and comments holding words), and over tokens whose range leaves
// the text, which read as Token::text cuts them.
TEST(SqlWord, WordsOfAListAreEachTokensWord) {
    namespace scripts = splitter_test_scripts;
    const QString texts[] = {
        scripts::script(2, 5),
        scripts::script(1, 3, true),
        u"SELECT [select], \"from\", Restore, no, dbcc, Dialog, conversatioN, \u017Felect, reſtore\n"
        u"FROM t WHERE a <> b AND c != d OR e <= f AND g >= h; -- select from\n"
        u"lbl: BEGIN TRAN; ROLLBACK; END CASE WHEN x % 2 = 1 THEN -1 ELSE +1 END / 3 * 4\n"
        u"EXEC sp_executesql N'SELECT 1 FROM t'; GO 2\nSELECT A\u00DF, \u00E9t\u00E9, conversations, CONVERSATION;"_s,
    };
    for (const QString& text : texts) {
        for (const std::vector<Token>& tokens :
             {Lexer::tokenize(text), [&] {
                  std::vector<Token> withoutSpaces;
                  Lexer::tokenizeWithoutSpacesInto(text, LexState::normal(), withoutSpaces);
                  return withoutSpaces;
              }()}) {
            std::vector<SqlWord> words(tokens.size(), SqlWord::count_);
            sqlWords(tokens, text, words.data());
            for (size_t i = 0; i < tokens.size(); ++i)
                ASSERT_EQ(words[i], sqlWord(tokens[i], text))
                    << tokens[i].text(text).toString().toStdString();
        }
    }
    const QString text = u"select from"_s;
    const std::vector<Token> outside = {{TokenKind::keyword, {7, 20}},
                                        {TokenKind::keyword, {-3, 3}},
                                        {TokenKind::identifier, {6, 5}},
                                        {TokenKind::punctuation, {11, 12}}};
    std::vector<SqlWord> words(outside.size(), SqlWord::count_);
    sqlWords(outside, text, words.data());
    for (size_t i = 0; i < outside.size(); ++i)
        EXPECT_EQ(words[i], sqlWord(outside[i], text)) << i;
}
