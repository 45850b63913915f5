#include "ProfilerCore/SQLHighlighter.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

using K = SQLTokenKind;

// The runs as (text, kind) pairs.
std::vector<std::pair<QString, K>> runs(const QString& text) {
    std::vector<std::pair<QString, K>> out;
    qsizetype covered = 0;
    for (const SQLTokenRun& run : SQLHighlighter::highlight(text)) {
        EXPECT_EQ(run.location, covered);
        covered += run.length;
        out.emplace_back(text.mid(run.location, run.length), run.kind);
    }
    EXPECT_EQ(covered, text.size());
    return out;
}

} // namespace

TEST(SQLHighlighter, RunsOfAStatement) {
    EXPECT_TRUE(SQLHighlighter::highlight(u"").empty());
    const std::vector<std::pair<QString, K>> expected{
        {u"SELECT"_s, K::keyword}, {u" "_s, K::plain},     {u"@id"_s, K::variable},
        {u", "_s, K::plain},       {u"N'x'"_s, K::string}, {u" "_s, K::plain},
        {u"FROM"_s, K::keyword},   {u" t "_s, K::plain},   {u"-- note"_s, K::comment}};
    EXPECT_EQ(runs(u"SELECT @id, N'x' FROM t -- note"_s), expected);
}

TEST(SQLHighlighter, Forms) {
    struct Case {
        const char16_t* text;
        std::vector<std::pair<QString, K>> runs;
    };
    const Case cases[] = {
        {u"select", {{u"select"_s, K::keyword}}},
        {u"Select", {{u"Select"_s, K::keyword}}},
        {u"selects", {{u"selects"_s, K::plain}}},
        {u"t1", {{u"t1"_s, K::plain}}},
        {u"1.2.3", {{u"1.2.3"_s, K::number}}},
        {u"-5", {{u"-"_s, K::plain}, {u"5"_s, K::number}}},
        {u"1e5", {{u"1"_s, K::number}, {u"e5"_s, K::plain}}},
        {u"0x1F", {{u"0"_s, K::number}, {u"x1F"_s, K::plain}}},
        {u"'it''s'", {{u"'it''s'"_s, K::string}}},
        {u"'open", {{u"'open"_s, K::string}}},
        {u"/* open", {{u"/* open"_s, K::comment}}},
        {u"@@ROWCOUNT+@", {{u"@@ROWCOUNT"_s, K::variable}, {u"+"_s, K::plain}, {u"@"_s, K::variable}}},
        {u"[Order]", {{u"["_s, K::plain}, {u"Order"_s, K::keyword}, {u"]"_s, K::plain}}},
        {u"alpha beta", {{u"alpha beta"_s, K::plain}}},
        {u"a -- x\r\nSET",
         {{u"a "_s, K::plain}, {u"-- x"_s, K::comment}, {u"\r\n"_s, K::plain}, {u"SET"_s, K::keyword}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runs(QString::fromUtf16(c.text)), c.runs) << QString::fromUtf16(c.text).toStdString();
}

TEST(SQLHighlighter, KeywordsAndKinds) {
    EXPECT_EQ(SQLHighlighter::keywords().size(), 113);
    EXPECT_TRUE(SQLHighlighter::keywords().contains(u"WAITFOR"_s));
    EXPECT_EQ(SQLTokenKinds::fromRawValue(u"variable"), SQLTokenKind::variable);
    EXPECT_EQ(SQLTokenKinds::fromRawValue(u"Variable"), std::nullopt);
    EXPECT_EQ(QStringView(SQLTokenKinds::attributeName), u"orvek.sqlTokenKind");
}
