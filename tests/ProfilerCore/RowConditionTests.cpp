#include "ProfilerCore/RowConditions.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

RowCondition rowCondition(Column column, RowConditionOp op, QString value, bool enabled = true) {
    return RowCondition{QUuid::createUuid(), enabled, column, op, std::move(value)};
}

TraceEvent sample() {
    TraceEvent e;
    e.kind = EventKind::rpc_completed;
    e.timestamp = e.startTime = 1705314030.0;
    e.durationMicros = 500000;
    e.cpuMicros = 10500;
    e.reads = 1001;
    e.text = u"SELECT * FROM dbo.Orders"_s;
    return e;
}

} // namespace

TEST(RowCondition, Validity) {
    using Op = RowConditionOp;
    struct Case {
        Column column;
        Op op;
        const char16_t* value;
        bool valid;
    };
    const Case cases[] = {
        {Column::duration, Op::contains, u"5", false},
        {Column::text, Op::greater, u"5", false},
        {Column::duration, Op::greater, u"abc", false},
        {Column::duration, Op::greater, u"", false},
        {Column::text, Op::contains, u"", false},
        {Column::text, Op::contains, u" ", true},
        {Column::duration, Op::isEmpty, u"", true},
        {Column::text, Op::isNotEmpty, u"", true},
        {Column::duration, Op::greaterOrEqual, u" 500\t", true},
        {Column::reads, Op::greater, u"1e3", true},
        {Column::reads, Op::greater, u"1,000", false},
        {Column::reads, Op::greater, u"+5", true},
        {Column::reads, Op::greater, u"5\n", false},
        {Column::reads, Op::greater, u".5", true},
        {Column::spid, Op::equals, u"52", true},
        {Column::event, Op::startsWith, u"RPC", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowCondition(c.column, c.op, QString::fromUtf16(c.value)).isValid(), c.valid)
            << Columns::rawValue(c.column).toStdString() << " "
            << RowConditionOps::rawValue(c.op).toStdString() << " '"
            << QString::fromUtf16(c.value).toStdString() << "'";
}

TEST(RowCondition, NumericTests) {
    using Op = RowConditionOp;
    TraceEvent e = sample();
    struct Case {
        Column column;
        Op op;
        const char16_t* value;
        bool passes;
    };
    const Case cases[] = {
        {Column::duration, Op::greaterOrEqual, u" 500 ", true},
        {Column::cpu, Op::equals, u"10.5", true},
        {Column::reads, Op::greater, u"1e3", true},
        {Column::reads, Op::less, u"1001", false},
        {Column::reads, Op::lessOrEqual, u"1001", true},
        {Column::reads, Op::notEquals, u"1001", false},
        {Column::rowCount, Op::less, u"10", false}, // absent field fails
        {Column::rowCount, Op::isEmpty, u"", true},
        {Column::rowCount, Op::isNotEmpty, u"", false},
        {Column::duration, Op::isNotEmpty, u"x", true},
        {Column::duration, Op::contains, u"5", true}, // invalid passes
        {Column::duration, Op::greater, u"abc", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowConditions::matches(rowCondition(c.column, c.op, QString::fromUtf16(c.value)), e),
                  c.passes)
            << Columns::rawValue(c.column).toStdString() << " "
            << RowConditionOps::rawValue(c.op).toStdString();
    e.durationMicros = 499999;
    EXPECT_FALSE(RowConditions::matches(rowCondition(Column::duration, Op::greaterOrEqual, u"500"_s), e));
    EXPECT_TRUE(
        RowConditions::matches(rowCondition(Column::duration, Op::greaterOrEqual, u"500"_s, false), e));
}

TEST(RowCondition, TextTests) {
    using Op = RowConditionOp;
    TraceEvent e = sample();
    struct Case {
        Column column;
        Op op;
        const char16_t* value;
        bool passes;
    };
    const Case cases[] = {
        {Column::text, Op::equals, u"select * from dbo.orders", true},
        {Column::text, Op::equals, u"select * from dbo.orders ", false},
        {Column::text, Op::startsWith, u"sel", true},
        {Column::text, Op::startsWith, u" sel", false},
        {Column::text, Op::contains, u"from", true},
        {Column::text, Op::contains, u" ", true},
        {Column::text, Op::notContains, u"FROM", false},
        {Column::applicationName, Op::notContains, u"x", true},
        {Column::applicationName, Op::notEquals, u"x", true},
        {Column::applicationName, Op::contains, u"x", false},
        {Column::applicationName, Op::equals, u"x", false},
        {Column::applicationName, Op::startsWith, u"x", false},
        {Column::applicationName, Op::isEmpty, u"", true},
        {Column::event, Op::equals, u"rpc:completed", true},
        {Column::endTime, Op::isEmpty, u"", true},
        {Column::startTime, Op::isNotEmpty, u"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowConditions::matches(rowCondition(c.column, c.op, QString::fromUtf16(c.value)), e),
                  c.passes)
            << Columns::rawValue(c.column).toStdString() << " "
            << RowConditionOps::rawValue(c.op).toStdString() << " '"
            << QString::fromUtf16(c.value).toStdString() << "'";
    e.text = u"SELECT 1"_s;
    EXPECT_FALSE(RowConditions::matches(rowCondition(Column::text, Op::contains, u" "_s), TraceEvent{}));
    e.applicationName = u"ÄPFEL App"_s;
    EXPECT_TRUE(RowConditions::matches(rowCondition(Column::applicationName, Op::contains, u"äpfel"_s), e));
    EXPECT_TRUE(RowConditions::matches(rowCondition(Column::applicationName, Op::equals, u"äpfel app"_s), e));
}

TEST(RowCondition, OperatorsAndTheirTexts) {
    using Op = RowConditionOp;
    EXPECT_EQ(RowConditionOps::allCases.size(), 11u);
    EXPECT_EQ(RowConditionOps::ops(Column::text),
              (QList<Op>{Op::contains, Op::notContains, Op::equals, Op::notEquals, Op::startsWith,
                         Op::isEmpty, Op::isNotEmpty}));
    EXPECT_EQ(RowConditionOps::ops(Column::severity).size(), 8);
    EXPECT_EQ(RowConditionOps::displayName(Op::equals, true), u"="_s);
    EXPECT_EQ(RowConditionOps::displayName(Op::notEquals, true), u"≠"_s);
    EXPECT_EQ(RowConditionOps::displayName(Op::equals, false), u"is"_s);
    EXPECT_EQ(RowConditionOps::displayName(Op::notEquals, false), u"isn't"_s);
    for (Op op : RowConditionOps::allCases) {
        if (op != Op::equals && op != Op::notEquals) {
            EXPECT_EQ(RowConditionOps::displayName(op, true), RowConditionOps::displayName(op, false));
        }
        EXPECT_EQ(RowConditionOps::needsValue(op), op != Op::isEmpty && op != Op::isNotEmpty);
    }
    EXPECT_EQ(RowConditionOps::displayName(Op::greaterOrEqual, false), u"\u2265"_s);
    EXPECT_EQ(RowConditionOps::displayName(Op::notContains, false), u"doesn't contain"_s);
}

TEST(RowCondition, JsonForm) {
    const RowCondition c{QUuid(u"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b"_s), false, Column::duration,
                         RowConditionOp::greaterOrEqual, u" 500 "_s};
    const QJsonObject json = c.toJson();
    EXPECT_EQ(json.value(u"id"_s), u"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B"_s);
    EXPECT_EQ(json.size(), 5);
    EXPECT_EQ(RowCondition::fromJson(json), c);
    const auto without = [&](const char16_t* key) {
        QJsonObject o = json;
        o.remove(QString::fromUtf16(key));
        return o;
    };
    for (const char16_t* key : {u"id", u"isEnabled", u"column", u"op", u"value"})
        EXPECT_FALSE(RowCondition::fromJson(without(key))) << QString::fromUtf16(key).toStdString();
    QJsonObject capital = json;
    capital[u"op"_s] = u"Contains"_s;
    EXPECT_FALSE(RowCondition::fromJson(capital));
    QJsonObject badID = json;
    badID[u"id"_s] = u"not-a-uuid"_s;
    EXPECT_FALSE(RowCondition::fromJson(badID));
    QJsonObject extra = json;
    extra[u"note"_s] = 1;
    EXPECT_EQ(RowCondition::fromJson(extra), c);
}
