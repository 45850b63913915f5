#include "Persistence/TraceSetup.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvek;

namespace {

QJsonValue parse(const char* json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

const char* fullSetup = R"({"events":["rpcCompleted",{"kind":"custom","name":"x"}],
    "visibleColumns":["duration","textData"],"filters":[{"column":"database","op":"equals","value":"db"}],
    "errorMinSeverity":11,"rowFilters":[{"column":"cpu","min":5}],"shownNoise":["resetConnection"]})";

} // namespace

TEST(TraceSetup, ElementsReadAndWriteBackUnchanged) {
    const QJsonValue original = parse(fullSetup);
    const auto setup = TraceSetup::fromJson(original);
    ASSERT_TRUE(setup.has_value()) << setup.error().toStdString();
    EXPECT_EQ(setup->errorMinSeverity, 11);
    EXPECT_EQ(QJsonValue(setup->toJson()), original);
    const auto again = TraceSetup::fromJson(setup->toJson());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *setup);
}

TEST(TraceSetup, WritesAllSixKeys) {
    const QJsonObject json = TraceSetup{}.toJson();
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("errorMinSeverity"), QStringLiteral("events"),
                                        QStringLiteral("filters"), QStringLiteral("rowFilters"),
                                        QStringLiteral("shownNoise"), QStringLiteral("visibleColumns")}));
}

TEST(TraceSetup, RequiredAndLenientKeys) {
    struct Case {
        const char* json;
        bool reads;
    };
    const Case cases[] = {
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0})", true},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"rowFilters":null,"shownNoise":null})",
         true},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"shownNoise":7})", true},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"shownNoise":{"a":1}})", true},
        {R"({"visibleColumns":[],"filters":[],"errorMinSeverity":0})", false},
        {R"({"events":[],"filters":[],"errorMinSeverity":0})", false},
        {R"({"events":[],"visibleColumns":[],"errorMinSeverity":0})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[]})", false},
        {R"({"events":{},"visibleColumns":[],"filters":[],"errorMinSeverity":0})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":"11"})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":1.5})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":1e300})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":4294967296})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"rowFilters":"x"})", false},
        {R"([])", false},
    };
    for (const Case& c : cases) {
        const auto setup = TraceSetup::fromJson(parse(c.json));
        EXPECT_EQ(setup.has_value(), c.reads) << c.json;
        if (setup && c.reads) {
            EXPECT_TRUE(setup->rowFilters.isEmpty()) << c.json;
            EXPECT_TRUE(setup->shownNoise.isEmpty()) << c.json;
        }
    }
}

TEST(TraceSetup, SetsCompareWithoutOrderListsWithOrder) {
    TraceSetup a;
    a.events = QJsonArray{QStringLiteral("a"), QStringLiteral("b")};
    a.visibleColumns = QJsonArray{QStringLiteral("x"), QStringLiteral("y")};
    TraceSetup b = a;
    b.events = QJsonArray{QStringLiteral("b"), QStringLiteral("a")};
    EXPECT_EQ(a, b);
    b.visibleColumns = QJsonArray{QStringLiteral("y"), QStringLiteral("x")};
    EXPECT_NE(a, b);
    TraceSetup c = a;
    c.errorMinSeverity = 16;
    EXPECT_NE(a, c);
}
