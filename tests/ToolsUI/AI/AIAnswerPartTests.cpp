#include "ToolsUI/AI/AIAnswerPart.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

struct AnswerCutCase {
    const char* name;
    QString answer;
    std::vector<AIAnswerPart> parts;
};

AIAnswerPart prosePart(const QString& s) {
    return AIAnswerPart::text(s);
}
AIAnswerPart codePart(const QString& s) {
    return AIAnswerPart::code(s);
}

} // namespace

TEST(AIAnswerPart, CutsAnswersIntoProseAndCode) {
    const std::vector<AnswerCutCase> cases{
        {"empty", u""_s, {}},
        {"blank lines only", u"  \n\t\n\n   "_s, {}},
        {"prose only, trimmed", u"\n  Hello\n\nworld  \n"_s, {prosePart(u"Hello\n\nworld"_s)}},
        {"prose, sql block, prose",
         u"Try this:\n```sql\nSELECT 1;\n```\nDone."_s,
         {prosePart(u"Try this:"_s), codePart(u"SELECT 1;"_s), prosePart(u"Done."_s)}},
        {"open then close gives an empty block", u"```\n```"_s, {codePart(u""_s)}},
        {"an opening fence as the last line", u"Look:\n```sql"_s, {prosePart(u"Look:"_s)}},
        {"the same fence then a final line feed",
         u"Look:\n```sql\n"_s,
         {prosePart(u"Look:"_s), codePart(u""_s)}},
        {"an open block streams as code", u"```sql\nSELECT a\nFROM t"_s, {codePart(u"SELECT a\nFROM t"_s)}},
        {"indented and four-accent fences", u"  \t```\nx\n````\ny"_s, {codePart(u"x"_s), prosePart(u"y"_s)}},
        {"text before accents, inline code, accents mid-line stay prose",
         u"see ```x```\n`a` b\nmid ``` line"_s,
         {prosePart(u"see ```x```\n`a` b\nmid ``` line"_s)}},
        {"text after the fence is dropped, also sql",
         u"```SELECT 1\nSELECT 2\n``` trailing"_s,
         {codePart(u"SELECT 2"_s)}},
        {"two blocks with blank lines between",
         u"```\na\n```\n\n \n```\nb\n```"_s,
         {codePart(u"a"_s), codePart(u"b"_s)}},
        {"code keeps blank edges and indentation", u"```\n\n    x  \n\n```"_s, {codePart(u"\n    x  \n"_s)}},
        {"a fence with a language closes a block",
         u"```\na\n```sql\nb"_s,
         {codePart(u"a"_s), prosePart(u"b"_s)}},
        {"CR LF lines are one line",
         u"Hello\r\n```sql\r\nSELECT 1\r\n```\r\n"_s,
         {prosePart(u"Hello\r\n```sql\r\nSELECT 1\r\n```"_s)}},
        {"CR LF text starting with a fence gives nothing", u"  ```sql\r\nSELECT 1\r\n```\r\n"_s, {}},
        {"a lone CR keeps cutting at the next LF",
         u"a\r\n\n```\nx\r\n```"_s,
         {prosePart(u"a"_s), codePart(u"x\r\n```"_s)}},
    };
    for (const AnswerCutCase& c : cases)
        EXPECT_EQ(AIAnswerPart::parts(c.answer), c.parts) << c.name;
}

TEST(AIAnswerPart, ProseNeverEmptyAndNeverBetweenAdjacentBlocks) {
    const auto parts = AIAnswerPart::parts(u"```\n1\n```\n   \n```\n2\n```\n\n"_s);
    ASSERT_EQ(parts.size(), 2u);
    for (const AIAnswerPart& p : parts)
        EXPECT_EQ(p.kind, AIAnswerPart::Kind::code);
}
