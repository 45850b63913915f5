#include "Persistence/Trace/ColumnFilter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

TEST(ColumnFilter, ColumnsAndOperators) {
    EXPECT_EQ(FilterColumns::allCases.size(), 11u);
    for (size_t i = 0; i < FilterColumns::allCases.size(); ++i)
        EXPECT_EQ(FilterColumns::isText(FilterColumns::allCases[i]), i < 5);
    EXPECT_EQ(FilterColumns::column(FilterColumn::spid), Column::spid);
    EXPECT_EQ(FilterColumns::column(FilterColumn::duration), Column::duration);
    EXPECT_EQ(FilterColumns::column(FilterColumn::writes), Column::writes);
    for (FilterColumn c : FilterColumns::allCases)
        EXPECT_NE(FilterColumns::column(c), Column::physicalReads);
    EXPECT_EQ(NumberOps::symbol(NumberOp::notEqual), u"<>"_s);
    EXPECT_EQ(NumberOps::symbol(NumberOp::greaterOrEqual), u">="_s);
    EXPECT_EQ(NumberOps::displayName(NumberOp::lessOrEqual), u"Less than or equal"_s);
    EXPECT_EQ(TextOps::displayName(TextOp::notLike), u"Not like"_s);
    EXPECT_EQ(FilterColumns::fromRawValue(u"Duration"), std::nullopt);
    EXPECT_EQ(NumberOps::allCases.size(), 4u);
}

TEST(ColumnFilter, JsonShapes) {
    const ColumnFilter duration{
        FilterColumn::duration, {NumberCondition{NumberOp::greaterOrEqual, 500}}, false};
    const QJsonObject json = duration.toJson();
    const QJsonArray conditions = json.value(u"conditions"_s).toArray();
    ASSERT_EQ(conditions.size(), 1);
    const QJsonObject condition = conditions[0].toObject();
    EXPECT_EQ(condition.keys(), QStringList{u"number"_s});
    EXPECT_EQ(condition.value(u"number"_s).toObject().value(u"_0"_s), u"greaterOrEqual"_s);
    EXPECT_EQ(condition.value(u"number"_s).toObject().value(u"_1"_s), 500);
    EXPECT_EQ(json.value(u"excludeEmpty"_s), false);
    EXPECT_EQ(ColumnFilter::fromJson(json), duration);

    const ColumnFilter app{
        FilterColumn::applicationName, {TextCondition{TextOp::notLike, u"%Management Studio%"_s}}, true};
    const QJsonObject text =
        app.toJson().value(u"conditions"_s).toArray()[0].toObject().value(u"text"_s).toObject();
    EXPECT_EQ(text.value(u"_0"_s), u"notLike"_s);
    EXPECT_EQ(text.value(u"_1"_s), u"%Management Studio%"_s);
    EXPECT_EQ(ColumnFilter::fromJson(app.toJson()), app);

    const ColumnFilter reversed{FilterColumn::spid,
                                {NumberCondition{NumberOp::equal, 2}, NumberCondition{NumberOp::equal, 1}},
                                false};
    const ColumnFilter ordered{FilterColumn::spid,
                               {NumberCondition{NumberOp::equal, 1}, NumberCondition{NumberOp::equal, 2}},
                               false};
    EXPECT_NE(reversed, ordered);
}

TEST(ColumnFilter, ReadingRules) {
    struct Case {
        const char* json;
        bool reads;
    };
    const Case cases[] = {
        {R"({"column":"spid","conditions":[{"number":{"_0":"equal","_1":52}}],"excludeEmpty":false})", true},
        {R"({"column":"text","conditions":[{"text":{"_0":"like","_1":"%x%"},"other":1}],"excludeEmpty":true,"more":2})",
         true},
        {R"({"column":"spid","conditions":[],"excludeEmpty":false})", true},
        {R"({"column":"spid","conditions":[]})", false},
        {R"({"conditions":[],"excludeEmpty":false})", false},
        {R"({"column":"physicalReads","conditions":[],"excludeEmpty":false})", false},
        {R"({"column":"spid","conditions":{},"excludeEmpty":false})", false},
        {R"({"column":"spid","conditions":[],"excludeEmpty":"no"})", false},
        {R"({"column":"spid","conditions":[{}],"excludeEmpty":false})", false},
        {R"({"column":"spid","conditions":[{"text":{"_0":"like","_1":"x"},"number":{"_0":"equal","_1":1}}],"excludeEmpty":false})",
         false},
        {R"({"column":"spid","conditions":[{"text":{"_0":"greaterOrEqual","_1":"x"}}],"excludeEmpty":false})",
         false},
        {R"({"column":"spid","conditions":[{"number":{"_0":"like","_1":1}}],"excludeEmpty":false})", false},
        {R"({"column":"spid","conditions":[{"number":{"_0":"equal","_1":1.5}}],"excludeEmpty":false})",
         false},
        {R"({"column":"spid","conditions":[{"number":{"_0":"equal","_1":1e30}}],"excludeEmpty":false})",
         false},
        {R"({"column":"spid","conditions":[{"number":{"_0":"equal"}}],"excludeEmpty":false})", false},
        {R"({"column":"spid","conditions":[{"number":{"_0":"equal","_1":"1"}}],"excludeEmpty":false})",
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnFilter::fromJson(parse(c.json)).has_value(), c.reads) << c.json;
    const auto both = FilterConditions::fromJson(
        parse(R"({"text":{"_0":"like","_1":"x"},"number":{"_0":"equal","_1":1}})"));
    ASSERT_FALSE(both);
    EXPECT_EQ(both.error(), u"Invalid number of keys found, expected one."_s);
    EXPECT_EQ(FilterConditions::fromJson(QJsonObject()).error(),
              u"Invalid number of keys found, expected one."_s);
}
