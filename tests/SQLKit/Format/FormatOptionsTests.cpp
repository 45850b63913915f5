/*
 * Holds the formatter's settings, keyword casing and output buffer to their expected results.
 * Option cases go from JSON text through decode to a FormatOptions value and back through toJson,
 * so reading, writing and equality have to agree with one another. A rule set stored in the
 * options replaces the preset that the style selects, and the cases follow that difference through
 * JSON and through comparison. The casing and buffer cases run the fast in-place code beside
 * applyKeywordCase, or beside a QString given the same edits, and compare the results. The cases
 * share no state, so they can run in any order.
 */
#include "SQLKit/Format/FormatBuffer.h"
#include "SQLKit/Format/FormatError.h"
#include "SQLKit/Format/FormatOptions.h"
#include "SQLKit/Format/KeywordCase.h"
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// Text that isn't valid JSON becomes an empty object here, because fromJson then returns a null
// document. It is therefore refused for its missing keys, so a typo in a literal looks the same as
// a refused value.
std::expected<FormatOptions, FormatOptionsError> decode(const char* json) {
    return formatOptionsFromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

} // namespace

// The unknown key "extra" must not make reading fail, and absent custom rules must stay absent
// when written.
TEST(FormatOptions, DecodesWithoutCustomRulesAndWritesNoneBack) {
    const auto options =
        decode(R"({"style":"river","keywordCase":"lower","indentWidth":2,"maxLineWidth":80,"extra":1})");
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->style, SQLFormatStyle::river);
    EXPECT_EQ(options->keywordCase, KeywordCase::lower);
    EXPECT_EQ(options->indentWidth, 2);
    EXPECT_EQ(options->maxLineWidth, 80);
    EXPECT_FALSE(options->customRules.has_value());
    // With no custom rules set, rules() falls back to the preset of the chosen style.
    EXPECT_EQ(options->rules(), rules(SQLFormatStyle::river));
    const QJsonObject again = options->toJson();
    EXPECT_FALSE(again.contains(u"customRules"));
    // Both sides are std::expected, which compare equal here only if the second reading also
    // succeeded and holds the same options.
    EXPECT_EQ(formatOptionsFromJson(again), options);
}

TEST(FormatOptions, CustomRulesRoundTripAndReplaceThePreset) {
    FormatOptions options;
    FormatRules custom;
    custom.useTabs = true;
    custom.lists = FormatRules::ListLayout::fitToWidth;
    // From here on the style no longer decides what rules() returns; the stored set does.
    options.setRules(custom);
    EXPECT_EQ(options.rules(), custom);
    const QJsonObject json = options.toJson();
    ASSERT_TRUE(json.value(u"customRules").isObject());
    EXPECT_EQ(formatOptionsFromJson(json), options);

    // An explicit null counts as no custom rules, the same as leaving the key out, and isn't an
    // error.
    const auto nullRules = decode(
        R"({"style":"standard","keywordCase":"upper","indentWidth":4,"maxLineWidth":100,"customRules":null})");
    ASSERT_TRUE(nullRules.has_value());
    EXPECT_FALSE(nullRules->customRules.has_value());
}

TEST(FormatOptions, RefusesMissingOrWrongRequiredKeys) {
    // Each entry spoils one thing in an otherwise good object: the letter case of a raw value, a
    // missing width, a number given as text, a fraction, and custom rules that are unreadable or
    // no object. The entry with "wide" shows that an error inside customRules fails the whole
    // options object and doesn't fall back to the preset.
    const char* bad[] = {
        R"({"style":"Standard","keywordCase":"upper","indentWidth":4,"maxLineWidth":100})",
        R"({"style":"standard","keywordCase":"upper","indentWidth":4})",
        R"({"style":"standard","keywordCase":"UPPER","indentWidth":4,"maxLineWidth":100})",
        R"({"style":"standard","keywordCase":"upper","indentWidth":"4","maxLineWidth":100})",
        R"({"style":"standard","keywordCase":"upper","indentWidth":4.5,"maxLineWidth":100})",
        R"({"style":"standard","keywordCase":"upper","indentWidth":4,"maxLineWidth":100,"customRules":{"lists":"wide"}})",
        R"({"style":"standard","keywordCase":"upper","indentWidth":4,"maxLineWidth":100,"customRules":3})",
    };
    for (const char* json : bad)
        EXPECT_FALSE(decode(json).has_value()) << json;
    // No range check on reading: the printer clamps.
    EXPECT_TRUE(decode(R"({"style":"compact","keywordCase":"preserve","indentWidth":-3,"maxLineWidth":0})"));
}

// Equality looks at whether custom rules are set, not only at the rules in force. Both values here
// format alike, yet one would keep its rules if its style changed.
TEST(FormatOptions, CustomRulesEqualToThePresetStillDiffer) {
    FormatOptions plain;
    FormatOptions custom;
    custom.setRules(rules(SQLFormatStyle::standard));
    EXPECT_NE(plain, custom);
    EXPECT_EQ(plain.rules(), custom.rules());
}

TEST(FormatOptions, RawValuesAndErrorTexts) {
    for (KeywordCase c : allKeywordCases)
        EXPECT_EQ(keywordCaseFromRawValue(rawValue(c)), c);
    // Raw values are matched with their letter case, so "Upper" is not "upper".
    EXPECT_FALSE(keywordCaseFromRawValue(u"Upper"));
    EXPECT_EQ(FormatError::tooDeeplyNested(50).description(),
              u"This SQL nests more than 50 levels deep, so the formatter left it as is.");
    EXPECT_EQ(FormatError::wouldChangeMeaning().description(),
              u"The formatter couldn't format this without changing it, so it left the SQL as is.");
    // The depth limit takes part in equality, so two errors of the same kind with different limits
    // differ.
    EXPECT_NE(FormatError::tooDeeplyNested(50), FormatError::tooDeeplyNested(150));
}

// The printer writes keyword case in place, four units at a time where it can; that must give what
// the plain case mapping gives, at every length and around the letters' edges ('@' '[' '`' '{'),
// and beyond ASCII.
TEST(FormatOptions, KeywordCaseInPlaceMatchesThePlainMapping) {
    // Lengths fall on and between multiples of four: "datetime2" is two groups of four and one
    // unit over, and the 52 letters are thirteen full groups. The non-ASCII letters stand at the
    // start, in the middle and at the end, so they meet both a full group and the units left over.
    // In Unicode "ß" has the uppercase "SS", so a cased word can need more units than its source.
    const char16_t* texts[] = {
        u"",
        u"a",
        u"Go",
        u"end",
        u"Select",
        u"datetime2",
        u"@[`{AZaz",
        u"_x#$09@Z[`a{",
        u"NVARCHAR(MAX)",
        u"xact_abort",
        u"ſelect",
        u"straße",
        u"SELECTſ",
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    };
    for (KeywordCase keywordCase : allKeywordCases) {
        for (const char16_t* t : texts) {
            const QString text = QString::fromUtf16(t);
            QString out = u"prefix "_s;
            // The prefix takes 7 units and the longest text 52, so 59 units fit in the 64 reserved
            // and the append has room to write in place.
            out.reserve(64);
            appendKeywordCased(out, keywordCase, text);
            EXPECT_EQ(out, u"prefix "_s + applyKeywordCase(keywordCase, text)) << qPrintable(text);
            QString fresh; // no room: written through a resize
            appendKeywordCased(fresh, keywordCase, text);
            EXPECT_EQ(fresh, applyKeywordCase(keywordCase, text)) << qPrintable(text);
            // The formatter's output buffer, with room and without.
            for (qsizetype room : {0, 64}) {
                // With 0 the buffer has to grow as it is written to; with 64 the prefix and the
                // longest text fit from the start.
                FormatBuffer buffer(room);
                buffer.append(u"prefix ");
                appendKeywordCased(buffer, keywordCase, text);
                EXPECT_EQ(buffer.take(), u"prefix "_s + applyKeywordCase(keywordCase, text))
                    << qPrintable(text);
            }
        }
    }
}

// The output buffer against the same edits made to a QString: appends of every length the copy
// handles apart (1, 2-3, 4-7, 8-16, longer), growth from no room and from too little, and the
// edits the printer makes behind itself (a ";" or a river keyword's padding inserted, a layout
// taken back).
TEST(FormatOptions, OutputBufferWritesWhatAStringWould) {
    // The lengths sit on the edges of the copy's cases: 1, 2, 3, 4, 7, 8, 16 and 17 units, then a
    // long one. The last piece is 3 units, since the emoji is a surrogate pair. There are ten
    // pieces and five kinds of edit, so a piece meets the same edit in every round; adding or
    // removing a piece changes which edits are paired with which lengths.
    const QString pieces[] = {
        u"a"_s,
        u"ab"_s,
        u"abc"_s,
        u"abcd"_s,
        u"abcdefg"_s,
        u"abcdefgh"_s,
        u"abcdefghijklmnop"_s,
        u"abcdefghijklmnopq"_s,
        u"-- a comment that runs on well past sixteen units\n"_s,
        u"\u00e9\U0001F600"_s,
    };
    // A round adds 125 units net: 111 from the pieces, 10 blanks and 4 from the edits. Forty
    // rounds reach 5000 units, which is more than even the largest starting room.
    for (qsizetype room : {0, 1, 7, 4096}) {
        FormatBuffer buffer(room);
        QString expected;
        int step = 0;
        for (int round = 0; round < 40; ++round) {
            for (const QString& piece : pieces) {
                buffer.append(piece);
                expected += piece;
                buffer.append(u' ');
                expected += u' ';
                switch (step++ % 5) {
                case 0:
                    // The position is the start of the piece just appended: after "a" and a blank
                    // on an empty buffer it is 2 - 1 - 1 = 0, which gives ";a ".
                    buffer.insert(buffer.size() - piece.size() - 1, u";");
                    expected.insert(expected.size() - piece.size() - 1, u';');
                    break;
                case 1:
                    buffer.chop(1);
                    expected.chop(1);
                    break;
                case 2:
                    // truncate takes the length to keep, while chop above takes the number of
                    // units to drop. This one removes the blank and the last unit of the piece, so
                    // "abc " becomes "ab".
                    buffer.truncate(buffer.size() - 2);
                    expected.truncate(expected.size() - 2);
                    break;
                case 3:
                    // Inserting at the front moves all the text written so far, and may have to
                    // grow the buffer while doing so.
                    buffer.insert(0, u"    ");
                    expected.insert(0, u"    "_s);
                    break;
                default:
                    break;
                }
                // Checked after each edit and with ASSERT, so the test stops at the first step
                // that differs; later steps would only repeat the difference.
                ASSERT_EQ(buffer.size(), expected.size()) << room;
                ASSERT_EQ(buffer.view(), expected) << room;
                ASSERT_EQ(buffer.endsWith(u' '), expected.endsWith(u' ')) << room;
            }
        }
        // take hands over the text and leaves the buffer empty, so a second take gives an empty
        // string. The comparison with QString() doesn't tell null from empty, because Qt treats
        // the two as equal.
        const QString taken = buffer.take();
        EXPECT_EQ(taken, expected) << room;
        EXPECT_EQ(taken.size(), expected.size()) << room;
        EXPECT_TRUE(buffer.isEmpty());
        EXPECT_EQ(buffer.take(), QString());
    }
}
