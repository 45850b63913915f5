#include "ToolsUI/AI/ChatProse.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

using ProseRun = ChatProse::Run;

ProseRun plainRun(const QString& s) {
    return {s};
}
ProseRun strongRun(const QString& s) {
    return {s, true};
}
ProseRun emRun(const QString& s) {
    return {s, false, true};
}
ProseRun codeRun(const QString& s) {
    return {s, false, false, true};
}

struct ProseCase {
    const char* name;
    QString prose;
    std::vector<ProseRun> runs;
};

} // namespace

TEST(ChatProse, InlineMarkdownBecomesStyledRuns) {
    const std::vector<ProseCase> cases{
        {"plain", u"Just text."_s, {plainRun(u"Just text."_s)}},
        {"strong and emphasis",
         u"a **bold** and *it* or _it_"_s,
         {plainRun(u"a "_s), strongRun(u"bold"_s), plainRun(u" and "_s), emRun(u"it"_s), plainRun(u" or "_s),
          emRun(u"it"_s)}},
        {"both", u"***x***"_s, {ProseRun{u"x"_s, true, true}}},
        {"nested emphasis in strong",
         u"**a *b* c**"_s,
         {strongRun(u"a "_s), ProseRun{u"b"_s, true, true}, strongRun(u" c"_s)}},
        {"code span keeps markers",
         u"use `SELECT *` here"_s,
         {plainRun(u"use "_s), codeRun(u"SELECT *"_s), plainRun(u" here"_s)}},
        {"double accents around one", u"``a`b``"_s, {codeRun(u"a`b"_s)}},
        {"unclosed accent stays", u"a `b"_s, {plainRun(u"a `b"_s)}},
        {"link keeps its text only",
         u"see [the docs](https://example.invalid/x) now"_s,
         {plainRun(u"see the docs now"_s)}},
        {"styled link text", u"[**bold**](u)"_s, {strongRun(u"bold"_s)}},
        {"image keeps its alt text", u"![chart](a.png)"_s, {plainRun(u"chart"_s)}},
        {"html shows as typed",
         u"<b>x</b> <script>alert(1)</script>"_s,
         {plainRun(u"<b>x</b> <script>alert(1)</script>"_s)}},
        {"escapes", u"\\*not\\* 2\\*3"_s, {plainRun(u"*not* 2*3"_s)}},
        {"lone markers stay", u"2 * 3 * 4 and a_b_c"_s, {plainRun(u"2 * 3 * 4 and a_b_c"_s)}},
        {"strikethrough", u"~~gone~~"_s, {ProseRun{u"gone"_s, false, false, false, true}}},
        {"line breaks kept", u"one\ntwo\n\nthree"_s, {plainRun(u"one\ntwo\n\nthree"_s)}},
        {"brackets without target", u"[x] and [y]"_s, {plainRun(u"[x] and [y]"_s)}},
    };
    for (const ProseCase& c : cases)
        EXPECT_EQ(ChatProse::runs(c.prose), c.runs) << c.name;
}

TEST(ChatProse, FillsTheDocumentWithFormatsAndKeepsLines) {
    QTextDocument document;
    ChatProse::fill(document, u"first **bold**\n<i>typed</i> [link](http://x)"_s);
    EXPECT_EQ(document.toPlainText(), u"first bold\n<i>typed</i> link"_s);
    EXPECT_EQ(document.blockCount(), 2);
    const QTextBlock first = document.firstBlock();
    bool sawBold = false;
    for (auto it = first.begin(); !it.atEnd(); ++it)
        if (it.fragment().text() == u"bold"_s)
            sawBold = it.fragment().charFormat().fontWeight() == QFont::Bold;
    EXPECT_TRUE(sawBold);
    // No anchors: the link text opens nothing.
    for (QTextBlock b = document.begin(); b != document.end(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            EXPECT_FALSE(it.fragment().charFormat().isAnchor());
    // Filling again replaces the content.
    ChatProse::fill(document, u"new"_s);
    EXPECT_EQ(document.toPlainText(), u"new"_s);
}
