/*
 * Pins down how the layout rules are read from JSON, written back and supplied by the built-in
 * styles. Reading is lenient about what is absent and strict about what is present: a missing or
 * null key keeps its initial value, while a value of the wrong type or an unknown name fails the
 * whole object. The initial values are also the standard preset, which ties the decoding cases to
 * the preset cases. The remaining cases fix the raw names used in JSON and the titles that are
 * displayed.
 */
#include "SQLKit/Format/FormatRules.h"
#include "SQLKit/Format/SQLFormatStyle.h"
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// Text that isn't valid JSON turns into an empty object, and an empty object is good input here:
// it decodes to the initial values. A mistyped literal in a table of good cases would therefore
// still decode.
std::expected<FormatRules, FormatRulesError> decodeRules(const char* json) {
    return formatRulesFromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

} // namespace

TEST(FormatRules, DecodesMissingAndNullAsInitialValues) {
    struct Case {
        const char* json;
        FormatRules expected;
    };
    FormatRules noJoinIndent;
    noJoinIndent.indentJoins = false;
    FormatRules fitted;
    fitted.lists = FormatRules::ListLayout::fitToWidth;
    fitted.conditions = FormatRules::ConditionLayout::eachOnOwnLine;
    fitted.useTabs = true;
    // The entry with "onePerLine" expects plain FormatRules() because that is already the initial
    // list layout and the unknown key beside it is ignored. In the last entry the null leaves
    // riverAlignment at its initial value while the other three keys are applied.
    const Case cases[] = {
        {"{}", FormatRules()},
        {"{\"indentJoins\": null}", FormatRules()},
        {"{\"indentJoins\": false}", noJoinIndent},
        {"{\"lists\": \"onePerLine\", \"somethingElse\": 3}", FormatRules()},
        {"{\"lists\": \"fitToWidth\", \"conditions\": \"eachOnOwnLine\", \"useTabs\": true, "
         "\"riverAlignment\": null}",
         fitted},
    };
    for (const auto& c : cases) {
        const auto rules = decodeRules(c.json);
        ASSERT_TRUE(rules.has_value()) << c.json;
        EXPECT_EQ(*rules, c.expected) << c.json;
    }
    // The result can be dereferenced without a check because "{}" is the first entry of the table
    // above, whose ASSERT has already passed.
    EXPECT_EQ(*decodeRules("{}"), rules(SQLFormatStyle::standard));
}

TEST(FormatRules, WrongTypesFailTheWholeObject) {
    // Nothing is converted: 1 is not true, "true" is not a boolean, and layout names are matched
    // with their letter case. The last entry has a good key beside a bad one, and the good one
    // doesn't save the object.
    const char* cases[] = {
        "{\"lists\": \"OnePerLine\"}",
        "{\"conditions\": \"\"}",
        "{\"lists\": 0}",
        "{\"useTabs\": \"true\"}",
        "{\"indentJoins\": 1}",
        "{\"riverAlignment\": true, \"onOnNewLine\": []}",
    };
    for (const char* json : cases)
        EXPECT_FALSE(decodeRules(json).has_value()) << json;
    // The message names the key that failed, so the error has to carry the key along from the
    // place where the value was read.
    EXPECT_EQ(decodeRules("{\"useTabs\": 1}").error().message,
              u"The formatting rules can't be read: the value of “useTabs” isn't valid.");
    // Calls the reader directly, since decodeRules can only pass an object.
    EXPECT_FALSE(formatRulesFromJson(QJsonValue(u"standard"_s)).has_value());
}

TEST(FormatRules, EncodesAllKeysAndRoundTrips) {
    const QJsonObject json = FormatRules().toJson();
    // QJsonObject::keys() returns the keys sorted, so this list must be in alphabetical order, not
    // in the order of the members. toJson writes all nine even when they hold their initial
    // values, so a new rule needs its key added here.
    const QStringList keys{u"clauseBodyOnNewLine"_s,
                           u"conditions"_s,
                           u"indentJoins"_s,
                           u"leadingCommas"_s,
                           u"lists"_s,
                           u"onOnNewLine"_s,
                           u"riverAlignment"_s,
                           u"singleItemOnKeywordLine"_s,
                           u"useTabs"_s};
    EXPECT_EQ(json.keys(), keys);
    EXPECT_EQ(json.value(u"lists"), QJsonValue(u"onePerLine"_s));
    EXPECT_EQ(json.value(u"conditions"), QJsonValue(u"breakBeforeAndOr"_s));
    for (SQLFormatStyle style : allSQLFormatStyles)
        EXPECT_EQ(formatRulesFromJson(rules(style).toJson()), rules(style)) << rawValue(style).toStdString();
}

TEST(FormatRules, Presets) {
    const FormatRules standard = rules(SQLFormatStyle::standard);
    EXPECT_EQ(standard, FormatRules());
    // Starting j after i compares each pair of styles once. Two styles with equal rules would be
    // two names for one layout.
    for (size_t i = 0; i < allSQLFormatStyles.size(); ++i)
        for (size_t j = i + 1; j < allSQLFormatStyles.size(); ++j)
            EXPECT_NE(rules(allSQLFormatStyles[i]), rules(allSQLFormatStyles[j])) << i << " " << j;

    // Built from standard with one switch changed, so the comparison also proves that the preset
    // changes nothing else.
    FormatRules leading = standard;
    leading.leadingCommas = true;
    EXPECT_EQ(rules(SQLFormatStyle::leadingCommas), leading);
    FormatRules river = standard;
    river.riverAlignment = true;
    EXPECT_EQ(rules(SQLFormatStyle::river), river);

    const FormatRules compact = rules(SQLFormatStyle::compact);
    EXPECT_EQ(compact.lists, FormatRules::ListLayout::fitToWidth);
    EXPECT_EQ(compact.conditions, FormatRules::ConditionLayout::fitToWidth);
    EXPECT_FALSE(compact.indentJoins);

    const FormatRules indented = rules(SQLFormatStyle::indented);
    // The values are given by position, in the order the members are declared. Seven of the nine
    // are booleans, so reordering boolean members would still compile and quietly change what this
    // expects.
    EXPECT_EQ(indented, (FormatRules{false, FormatRules::ListLayout::onePerLine, false, false,
                                     FormatRules::ConditionLayout::eachOnOwnLine, true, true, true, false}));
    // No preset turns tabs on, so useTabs can only come from custom rules.
    for (SQLFormatStyle style : allSQLFormatStyles)
        EXPECT_FALSE(rules(style).useTabs);
}

TEST(FormatRules, NamesAndTitles) {
    EXPECT_EQ(title(FormatRules::ListLayout::onePerLine), u"One per line");
    EXPECT_EQ(title(FormatRules::ListLayout::fitToWidth), u"Fit to line width");
    EXPECT_EQ(title(FormatRules::ConditionLayout::breakBeforeAndOr), u"New line before AND / OR");
    EXPECT_EQ(title(FormatRules::ConditionLayout::fitToWidth), u"Fit to line width");
    EXPECT_EQ(title(FormatRules::ConditionLayout::eachOnOwnLine), u"Keyword alone, each condition below");
    // Both arrays run parallel to allSQLFormatStyles, and the loop takes its bound from that list.
    // A new style needs an entry in each array at the same position, or the loop reads past their
    // ends.
    const char* styles[] = {"standard", "compact", "leadingCommas", "river", "indented"};
    const char* names[] = {"Standard", "Compact", "Leading commas", "River", "Indented"};
    for (size_t i = 0; i < allSQLFormatStyles.size(); ++i) {
        EXPECT_EQ(rawValue(allSQLFormatStyles[i]), QString::fromUtf8(styles[i]));
        EXPECT_EQ(displayName(allSQLFormatStyles[i]), QString::fromUtf8(names[i]));
        EXPECT_EQ(sqlFormatStyleFromRawValue(QString::fromUtf8(styles[i])), allSQLFormatStyles[i]);
    }
    // "Standard" is the displayed name; only the raw value "standard" is accepted back.
    EXPECT_EQ(sqlFormatStyleFromRawValue(u"Standard"), std::nullopt);
    // Both layout enums have a fitToWidth, so the raw name alone doesn't say which is meant; this
    // function looks it up among the condition layouts.
    EXPECT_EQ(conditionLayoutFromRawValue(u"fitToWidth"), FormatRules::ConditionLayout::fitToWidth);
}
