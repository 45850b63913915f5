#include "SQLKit/Text/LineEnding.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

// A text's ending is the one most of its breaks have; among equals the first one's. A lone CR is a
// break of its own, and a CR LF is one break, not a CR and an LF.
TEST(LineEndings, TheDominantEndingIsTheMostCommonAndTheFirstAmongEquals) {
    struct Case {
        QString text;
        LineEnding ending;
    };
    const std::vector<Case> cases{
        {u""_s, LineEnding::lf},
        {u"SELECT 1"_s, LineEnding::lf},
        {u"a\nb\n"_s, LineEnding::lf},
        {u"a\r\nb\r\n"_s, LineEnding::crLf},
        {u"a\rb\r"_s, LineEnding::cr},
        {u"a\nb\r\nc\r\n"_s, LineEnding::crLf},
        {u"a\r\nb\nc\n"_s, LineEnding::lf},
        {u"a\r\nb\n"_s, LineEnding::crLf},
        {u"a\nb\r\n"_s, LineEnding::lf},
        {u"a\rb\nc\r\n"_s, LineEnding::cr},
        {u"a\r\r\nb\r"_s, LineEnding::cr},
        {u"a\n\r"_s, LineEnding::lf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineEndings::dominant(c.text), c.ending) << c.text.toStdString();
}

// Every break of an inserted text becomes the ending, and an offset counted as if the text went in
// unchanged lands on the same character of the text as it went in.
TEST(LineEndings, AnInsertedTextTakesTheEndingAndOffsetsFollowIt) {
    struct Case {
        QString original;
        LineEnding ending;
        QString converted;
    };
    const std::vector<Case> cases{
        {u"ab"_s, LineEnding::crLf, u"ab"_s},
        {u"a\nb\n"_s, LineEnding::crLf, u"a\r\nb\r\n"_s},
        {u"a\r\nb\rc\n"_s, LineEnding::lf, u"a\nb\nc\n"_s},
        {u"a\r\nb\nc"_s, LineEnding::cr, u"a\rb\rc"_s},
        {u"\n\n"_s, LineEnding::crLf, u"\r\n\r\n"_s},
        {u"a\r\n"_s, LineEnding::crLf, u"a\r\n"_s},
    };
    const qsizetype at = 3;
    for (const Case& c : cases) {
        const LineEndedText put(c.original, c.ending, at);
        EXPECT_EQ(put.text(), c.converted) << c.original.toStdString();
        EXPECT_EQ(put.offset(0), 0);
        EXPECT_EQ(put.offset(at), at);
        EXPECT_EQ(put.offset(at + c.original.size()), at + c.converted.size());
        EXPECT_EQ(put.offset(at + c.original.size() + 5), at + c.converted.size() + 5);
        // Each character other than a break keeps its place among the characters.
        for (qsizetype i = 0; i < c.original.size(); ++i) {
            const QChar ch = c.original.at(i);
            if (ch == u'\r' || ch == u'\n') continue;
            EXPECT_EQ(c.converted.at(put.offset(at + i) - at), ch) << c.original.toStdString() << " at " << i;
        }
    }
}

} // namespace
} // namespace orvek
