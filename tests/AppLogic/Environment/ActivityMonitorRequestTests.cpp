#include "AppLogic/Environment/ActivityMonitorRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace orvek;

namespace {
QJsonValue monitorRequestJson(const char* json) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}
} // namespace

TEST(ActivityMonitorRequest, CodesTheConnectionUnderItsOneKey) {
    const QUuid id(QStringLiteral("5d3c9a10-8e0f-4f7b-a1c2-3b4d5e6f7a8b"));
    const ActivityMonitorRequest request{id};
    const QJsonObject coded = request.toJson();
    EXPECT_EQ(coded.keys(), QStringList{QStringLiteral("connectionID")});
    EXPECT_EQ(coded.value(QStringLiteral("connectionID")).toString(),
              QStringLiteral("5D3C9A10-8E0F-4F7B-A1C2-3B4D5E6F7A8B"));
    const auto decoded = ActivityMonitorRequest::fromJson(coded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, request);
    // Either case reads; equal requests hash alike, so a window is found again by its request.
    const auto lower = ActivityMonitorRequest::fromJson(
        monitorRequestJson(R"({"connectionID":"5d3c9a10-8e0f-4f7b-a1c2-3b4d5e6f7a8b"})"));
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(*lower, request);
    EXPECT_EQ(QSet<ActivityMonitorRequest>({request, *lower}).size(), 1);
}

TEST(ActivityMonitorRequest, RefusesWhatNamesNoConnection) {
    const char* cases[] = {
        R"({})",
        R"({"connectionID":null})",
        R"({"connectionID":"not-a-uuid"})",
        R"({"connectionID":"{5d3c9a10-8e0f-4f7b-a1c2-3b4d5e6f7a8b}"})",
        R"({"connectionID":42})",
        R"([])",
    };
    for (const char* json : cases)
        EXPECT_FALSE(ActivityMonitorRequest::fromJson(monitorRequestJson(json)).has_value()) << json;
}
