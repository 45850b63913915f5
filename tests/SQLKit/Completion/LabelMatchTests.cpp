#include "SQLKit/Completion/LabelMatch.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

// Every label against every typed word, as lower-casing both and comparing finds it: names and
// keywords in any case, words at the start, inside and at the end, longer than the label, empty,
// and labels and words with letters whose lower case is not ASCII or not one unit (dotted capital
// I, sharp s, final sigma, a surrogate pair).
TEST(LabelMatch, EqualsComparingTheLowerCasedTexts) {
    const QString labels[] = {u""_s,
                              u"Table001"_s,
                              u"TABLE001"_s,
                              u"t"_s,
                              u"#work56"_s,
                              u"Column12"_s,
                              u"sales.Process7"_s,
                              u"[Order Details]"_s,
                              u"SELECT"_s,
                              u"sp_executesql"_s,
                              u"Table001 t ON t.Id = x.Column1"_s,
                              u"\u0130stanbul"_s,
                              u"Stra\u00DFe"_s,
                              u"\u03A3\u039F\u03A3"_s,
                              u"\u00C9t\u00E9"_s,
                              u"Emoji\U0001F600Table"_s};
    const QString words[] = {u""_s,
                             u"t"_s,
                             u"table001"_s,
                             u"table0011"_s,
                             u"able"_s,
                             u"001"_s,
                             u"#w"_s,
                             u"select"_s,
                             u"x.column1"_s,
                             u"order d"_s,
                             u"i\u0307st"_s,
                             u"stra"_s,
                             u"\u00DFe"_s,
                             u"\u03C3\u03BF"_s,
                             u"\u00E9t\u00E9"_s,
                             u"\U0001F600t"_s,
                             u"s"_s,
                             u"e"_s};
    for (const QString& label : labels)
        for (const QString& word : words) {
            const QString lower = label.toLower();
            const LabelMatch plain = lower == word            ? LabelMatch::equal
                                     : lower.startsWith(word) ? LabelMatch::starts
                                     : lower.contains(word)   ? LabelMatch::holds
                                                              : LabelMatch::none;
            EXPECT_EQ(labelMatch(label, word), plain) << label.toStdString() << " / " << word.toStdString();
        }
}
