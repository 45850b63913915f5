/*
 * These tests cover snippets from the typed trigger word to the inserted text. The word before the
 * caret is looked up in a list of snippets, and expansion fills the body's placeholders and
 * reports the text, the cursor position and the tab stops, all in UTF-16 offsets. The rest checks
 * the built-in list, the rules and notices for a user's own triggers, and the JSON form.
 */
#include "SQLKit/Snippets/SnippetEngine.h"
#include "SQLKit/Snippets/SnippetTriggers.h"

#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The time and user name are fixed so that $DATE$ and $USER$ give known text. Noon in the system's
// own time zone keeps the local calendar day the same on each machine.
ExpandedSnippet expand(const QString& body, const QString& selected = {}, const QString& indent = {}) {
    const QDateTime now(QDate(2026, 3, 9), QTime(12, 0), QTimeZone::systemTimeZone());
    return SnippetEngine::expand(Snippet{u"x"_s, body, {}, false}, selected, indent, now, u"ann"_s);
}

} // namespace

TEST(Snippets, BuiltInList) {
    const auto& list = Snippets::builtIn();
    ASSERT_EQ(list.size(), 19u);
    QStringList ids;
    for (const Snippet& s : list) {
        ids << s.id;
        EXPECT_TRUE(s.isBuiltIn);
    }
    // The order matters as well as the content: tests here pick built-in snippets by index, such
    // as 6 for cte.
    EXPECT_EQ(ids, (QStringList{u"ssf"_s, u"s100"_s, u"scf"_s, u"ii"_s, u"uu"_s, u"df"_s, u"cte"_s, u"bt"_s,
                                u"ifex"_s, u"ct"_s, u"ex"_s, u"tc"_s, u"sp"_s, u"fn"_s, u"w"_s, u"ob"_s,
                                u"gb"_s, u"lj"_s, u"ij"_s}));
    EXPECT_EQ(list[3].description, u"INSERT INTO \u2026 VALUES"_s);
    EXPECT_EQ(
        list[7].body,
        u"BEGIN TRANSACTION;\n\n$SELECTEDTEXT$$CURSOR$\n\nROLLBACK TRANSACTION; -- COMMIT TRANSACTION;"_s);
}

TEST(Snippets, ExpandCteWithIndent) {
    const Snippet& cte = Snippets::builtIn()[6];
    const auto e = SnippetEngine::expand(cte, {}, u"    "_s, QDateTime::currentDateTime(), {});
    // The four-space indent is added after each line break of the body, on top of the body's own
    // four spaces on the inner line. The first line is 13 characters plus a line break, and eight
    // spaces follow, which puts the cursor at 22.
    EXPECT_EQ(e.text, u"WITH cte AS (\n        \n    )\n    SELECT * FROM cte;"_s);
    EXPECT_EQ(e.cursor, 22);
    ASSERT_EQ(e.tabStops.size(), 1u);
    // Both cte ranges belong to one tab stop, so they can be edited together. Ranges run from
    // start to end with the end left out.
    EXPECT_EQ(e.tabStops[0], (std::vector<TextRange>{{5, 8}, {47, 50}}));
}

TEST(Snippets, ExpandPlaceholders) {
    struct Case {
        QString body;
        QString text;
        qsizetype cursor;
        // The outer list is in ascending order of the placeholder numbers, not of their place in
        // the text; the inner one holds the ranges that share a number.
        std::vector<std::vector<TextRange>> stops;
    };
    // Without a cursor marker the cursor goes to the end; with several, the first wins and the
    // others are removed. Numbers may be signed, so ${-1:m} comes before ${+4:p} although it
    // stands after it. A default may contain colons. A placeholder that is unclosed, has no
    // number, or has one too large to hold stays in the text as typed.
    const Case cases[] = {
        {u"SELECT 1"_s, u"SELECT 1"_s, 8, {}},
        {u""_s, u""_s, 0, {}},
        {u"a$CURSOR$b$CURSOR$c"_s, u"abc"_s, 1, {}},
        {u"x${2}y"_s, u"xy"_s, 2, {{{1, 1}}}},
        {u"${x:y}${:y}"_s, u"${x:y}${:y}"_s, 11, {}},
        {u"${1:a:b}"_s, u"a:b"_s, 3, {{{0, 3}}}},
        {u"${::1:z}"_s, u"z"_s, 1, {{{0, 1}}}},
        {u"${+4:p}${-1:m}"_s, u"pm"_s, 2, {{{1, 2}}, {{0, 1}}}},
        {u"${3:c} ${1:a} ${3:c}"_s, u"c a c"_s, 5, {{{2, 3}}, {{0, 1}, {4, 5}}}},
        {u"${1:open"_s, u"${1:open"_s, 8, {}},
        {u"${99999999999999999999:big}"_s, u"${99999999999999999999:big}"_s, 27, {}},
        {u"$ $$ $USER$ by $DATE$"_s, u"$ $$ ann by 2026-03-09"_s, 22, {}},
        {u"\u00E9${1:\U0001F600}"_s, u"\u00E9\U0001F600"_s, 3, {{{1, 3}}}},
    };
    for (const auto& c : cases) {
        const auto e = expand(c.body);
        EXPECT_EQ(e.text, c.text) << c.body.toStdString();
        EXPECT_EQ(e.cursor, c.cursor) << c.body.toStdString();
        EXPECT_EQ(e.tabStops, c.stops) << c.body.toStdString();
    }
}

TEST(Snippets, SelectedTextKeepsItsOwnLines) {
    const auto e = expand(u"BEGIN\n$SELECTEDTEXT$\nEND"_s, u"SELECT 1\nSELECT 2"_s, u"\t"_s);
    // Only line breaks of the body get the indent. The second selected line keeps its own start,
    // so selected code isn't shifted again.
    EXPECT_EQ(e.text, u"BEGIN\n\tSELECT 1\nSELECT 2\n\tEND"_s);
}

TEST(Snippets, TriggerBeforeTheCaret) {
    struct Case {
        QString text;
        qsizetype caret;
        std::optional<SnippetTrigger> want;
    };
    // The caret must stand right after the word; text behind it doesn't matter. A word after a
    // dot, a quote or an @ is no trigger. In the second case nine characters and two spaces come
    // first, giving 11 to 14. A caret past the end is moved to the end, and a negative one finds
    // nothing.
    const Case cases[] = {
        {u"ssf"_s, 3, SnippetTrigger{u"ssf"_s, {0, 3}}},
        {u"SELECT 1\n  ssf"_s, 14, SnippetTrigger{u"ssf"_s, {11, 14}}},
        {u"ssf more"_s, 3, SnippetTrigger{u"ssf"_s, {0, 3}}},
        {u"t.ssf"_s, 5, std::nullopt},
        {u"ssf "_s, 4, std::nullopt},
        {u"'ssf"_s, 4, std::nullopt},
        {u"@ssf"_s, 4, std::nullopt},
        {u"ssf"_s, 99, SnippetTrigger{u"ssf"_s, {0, 3}}},
        {u"ssf"_s, -2, std::nullopt},
        {u""_s, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnippetEngine::trigger(c.text, c.caret), c.want) << c.text.toStdString() << " @" << c.caret;
}

TEST(Snippets, ExistingAndSnippetForTab) {
    // The user's snippet stands before the built-in ones because the first match wins, and letter
    // case is ignored: ssf finds SSF.
    std::vector<Snippet> list{Snippet{u"SSF"_s, u"mine"_s, u""_s, false}};
    for (const Snippet& s : Snippets::builtIn())
        list.push_back(s);
    const auto found = SnippetTriggers::existing(u"ssf", list);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->body, u"mine"_s);
    EXPECT_FALSE(SnippetTriggers::existing(u"nope", list));

    const auto tab = SnippetTriggers::snippetForTab(u"SELECT 1; lj"_s, 12, list);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->snippet.id, u"lj"_s);
    // The range covers just the trigger word, the part that the expansion replaces.
    EXPECT_EQ(tab->range, (TextRange{10, 12}));
    EXPECT_FALSE(SnippetTriggers::snippetForTab(u"SELECT zz"_s, 9, list));
}

TEST(Snippets, TriggerProblems) {
    struct Case {
        QString trigger;
        std::optional<QString> problem;
    };
    const QString type = u"Type a trigger word."_s;
    const QString oneWord = u"A trigger is one word, with no spaces."_s;
    const QString letters = u"Use only letters, digits and _."_s;
    const QString digit = u"Start with a letter or _ (a word starting with a digit is a number)."_s;
    const Case cases[] = {
        {u""_s, type},          {u"   "_s, type},  {u"a b"_s, oneWord},     {u"ab-c"_s, letters},
        {u"\u00E9"_s, letters}, {u"1ab"_s, digit}, {u"_1"_s, std::nullopt}, {u"Sel_2"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnippetTriggers::problem(c.trigger), c.problem) << c.trigger.toStdString();
}

TEST(Snippets, ReplacementNotices) {
    EXPECT_EQ(SnippetTriggers::warning(Snippets::builtIn()[0]),
              u"Overrides the built-in \u201Cssf\u201D (SELECT * FROM)."_s);
    EXPECT_EQ(SnippetTriggers::warning(Snippet{u"x"_s, u""_s, u"Mine"_s, false}),
              u"Replaces your snippet \u201Cx\u201D (Mine)."_s);
    // An empty description leaves out the parentheses altogether.
    EXPECT_EQ(SnippetTriggers::warning(Snippet{u"x"_s, u""_s, u""_s, false}),
              u"Replaces your snippet \u201Cx\u201D."_s);
}

TEST(Snippets, JsonForm) {
    const Snippet s{u"t"_s, u"SELECT $CURSOR$"_s, u"d"_s, false};
    const QJsonObject json = s.toJson();
    // QJsonObject keeps its keys sorted, so this list is alphabetical and doesn't follow the order
    // of the fields.
    EXPECT_EQ(json.keys(), (QStringList{u"body"_s, u"description"_s, u"id"_s, u"isBuiltIn"_s}));
    EXPECT_EQ(Snippet::fromJson(json), s);
    // Every key is required and checked for type. Each round breaks one key in a fresh copy, so a
    // failure points to that key alone.
    for (const QString& key : json.keys()) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_FALSE(Snippet::fromJson(missing)) << key.toStdString();
        QJsonObject wrong = json;
        wrong.insert(key, QJsonArray{});
        EXPECT_FALSE(Snippet::fromJson(wrong)) << key.toStdString();
    }
    EXPECT_FALSE(Snippet::fromJson(QJsonValue(u"x"_s)));
}
