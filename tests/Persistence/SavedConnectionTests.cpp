/*
 * Checks how connection and setup records pass to JSON and back, and what a stored connection
 * yields for use: a configuration, a one-line subtitle and a colour tag. The tests feed fromJson()
 * either hand-written text through parse() or the output of toJson(), and mostly compare whole
 * records. fromJson() answers with a value or a failure, and the cases fix which elements count as
 * unreadable and which fall back to defaults.
 */
#include "Persistence/AppIdentity.h"
#include "Persistence/NamedSetup.h"
#include "Persistence/SavedConnection.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvek;

namespace {

const QUuid someId = QUuid::fromString(QStringLiteral("6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b"));

// Anything that is not an object, malformed text included, comes back as an array, empty if there
// was none. A case meant to fail for one bad field must therefore be valid JSON, or it fails for
// another reason.
QJsonValue parse(const char* json) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

TraceSetup sampleSetup() {
    TraceSetup setup;
    setup.events = {EventKind::rpc_completed};
    setup.visibleColumns = {Column::duration};
    setup.errorMinSeverity = 11;
    return setup;
}

} // namespace

TEST(SavedConnection, MinimalElementTakesDefaults) {
    // The four keys given are the required ones. A missing port reads as 1433, the SQL Server
    // default, encrypt as true and trustServerCertificate as false; database and setup stay unset.
    const auto record = SavedConnection::fromJson(
        parse(R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":"h","username":"u"})"));
    ASSERT_TRUE(record.has_value()) << record.error().toStdString();
    EXPECT_EQ(*record,
              SavedConnection(someId, QStringLiteral("n"), QStringLiteral("h"), 1433, QStringLiteral("u"),
                              std::nullopt, true, false, std::nullopt, ConnectionColorTag::none));
}

TEST(SavedConnection, WritesEightKeysInOrderAndReadsBack) {
    const SavedConnection record(someId, QStringLiteral("Prod"), QStringLiteral("db.example.com"), 1433,
                                 QStringLiteral("sa"), std::nullopt, true, false);
    const QJsonObject json = record.toJson();
    // QJsonObject returns its keys sorted, whatever the order of insertion. The unset database and
    // setup are left out, not written as null, which leaves eight.
    EXPECT_EQ(json.keys(),
              (QStringList{QStringLiteral("colorTag"), QStringLiteral("encrypt"), QStringLiteral("host"),
                           QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("port"),
                           QStringLiteral("trustServerCertificate"), QStringLiteral("username")}));
    // The id is written in upper case without braces, though someId was made from lower case; the
    // reader takes both.
    EXPECT_EQ(json.value(QStringLiteral("id")).toString(),
              QStringLiteral("6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B"));
    EXPECT_EQ(SavedConnection::fromJson(json), record);

    SavedConnection full = record;
    // A set optional that holds an empty string, which differs from an unset one: it is written,
    // and together with the setup it brings the count from 8 to 10.
    full.database = QString();
    full.lastSetup = sampleSetup();
    full.colorTag = ConnectionColorTag::staging;
    full.port = 14330;
    full.trustServerCertificate = true;
    EXPECT_EQ(full.toJson().size(), 10);
    EXPECT_EQ(SavedConnection::fromJson(full.toJson()), full); // an empty database is kept as it is
}

TEST(SavedConnection, UnreadableElements) {
    // The first four each leave out one required key; the rest have values of a wrong kind, form
    // or range. 9223372036854775808 is 2^63, one past the largest signed 64-bit integer. The
    // braced id is refused although QUuid can parse that form, and "Production" differs from a
    // valid tag by its capital letter.
    const char* cases[] = {
        R"({"name":"n","host":"h","username":"u"})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","host":"h","username":"u"})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","username":"u"})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":"h"})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":null,"username":"u"})",
        R"({"id":"{6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b}","name":"n","host":"h","username":"u"})",
        R"({"id":"not-a-uuid-at-all-but-36-characters!","name":"n","host":"h","username":"u"})",
        R"({"id":7,"name":"n","host":"h","username":"u"})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":"h","username":"u","port":"1433"})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":"h","username":"u","port":14.5})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":"h","username":"u","port":1e300})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":"h","username":"u","port":9223372036854775808})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":"h","username":"u","encrypt":1})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":"h","username":"u","database":5})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":"h","username":"u","colorTag":"Production"})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":"n","host":"h","username":"u","lastSetup":{}})",
        R"({"id":"6f1c2b3a-0d4e-4f50-8a6b-7c8d9e0f1a2b","name":["n"],"host":"h","username":"u"})",
        R"(["not","an","object"])",
    };
    for (const char* json : cases)
        EXPECT_FALSE(SavedConnection::fromJson(parse(json)).has_value()) << json;
}

TEST(SavedConnection, NullsAndUnknownKeysAreLenient) {
    // For an optional key null means the same as absent, whereas a null host is refused in
    // UnreadableElements. Unknown keys are passed over, even port2 with a value that port itself
    // would not accept.
    const auto record = SavedConnection::fromJson(parse(
        R"({"id":"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B","name":"n","host":"h","username":"u","port":null,
            "encrypt":null,"trustServerCertificate":null,"colorTag":null,"database":null,"lastSetup":null,
            "extra":{"anything":[1,2]},"port2":"x"})"));
    ASSERT_TRUE(record.has_value()) << record.error().toStdString();
    EXPECT_EQ(record->id, someId);
    EXPECT_EQ(record->port, 1433);
    EXPECT_TRUE(record->encrypt);
    EXPECT_FALSE(record->trustServerCertificate);
    EXPECT_EQ(record->colorTag, ConnectionColorTag::none);
}

TEST(SavedConnection, ConfigAndSubtitle) {
    SavedConnection record(someId, QStringLiteral("n"), QStringLiteral("h"), 1433, QStringLiteral("u"),
                           QString(), true, true);
    EXPECT_EQ(record.subtitle(), QStringLiteral("h,1433 \u00B7 u"));

    // The second argument ends the application name, and the flag adds " - Query" to it. The
    // record's empty database becomes an unset one here, although toJson() keeps it.
    const ConnectionConfig plain = record.config(QStringLiteral("secret"), QStringLiteral("0a1b2c3d"), false);
    EXPECT_EQ(plain,
              ConnectionConfig(QStringLiteral("h"), 1433, QStringLiteral("u"), QStringLiteral("secret"),
                               std::nullopt, true, true, QStringLiteral("Orvek Riva Dovero 0a1b2c3d")));
    // 18 characters of fixed text and the 8 passed in; the query form below adds 8 more, for 34.
    EXPECT_EQ(plain.appName.size(), 26);
    EXPECT_FALSE(plain.queryTimeout.has_value());
    const ConnectionConfig queries =
        record.config(QStringLiteral("secret"), QStringLiteral("0a1b2c3d"), true);
    EXPECT_EQ(queries.appName, QStringLiteral("Orvek Riva Dovero 0a1b2c3d - Query"));
    EXPECT_EQ(queries.appName.size(), 34);

    record.database = QStringLiteral("master");
    EXPECT_EQ(record.config({}, {}, false).database, QStringLiteral("master"));

    // A port outside the configuration's range never wraps onto another port.
    record.port = 4294968729; // 2^32 + 1433
    // Cut to 32 bits, the stored value would read as 1433 and point at a real port. The check
    // leaves open what the configuration holds instead.
    EXPECT_NE(record.config({}, {}, false).port, 1433);

    record.username.clear();
    // The port is printed as stored, past 32 bits, and the separator keeps its trailing space when
    // the user name is empty.
    EXPECT_EQ(record.subtitle(), QStringLiteral("h,4294968729 \u00B7 "));
}

TEST(ConnectionColorTag, RawValuesAndNames) {
    struct Case {
        ConnectionColorTag tag;
        const char* raw;
        const char* display;
    };
    const Case cases[] = {
        {ConnectionColorTag::none, "none", "None"},
        {ConnectionColorTag::development, "development", "Development"},
        {ConnectionColorTag::test, "test", "Test"},
        {ConnectionColorTag::staging, "staging", "Staging"},
        {ConnectionColorTag::production, "production", "Production"},
    };
    // The loop indexes both lists together, so they must agree in length and order; a tag added to
    // allCases needs a row above. ASSERT stops the test before an index can run past the shorter
    // list.
    ASSERT_EQ(ConnectionColorTags::allCases.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(ConnectionColorTags::allCases[i], c.tag);
        EXPECT_EQ(ConnectionColorTags::rawValue(c.tag), QLatin1String(c.raw));
        EXPECT_EQ(ConnectionColorTags::displayName(c.tag), QLatin1String(c.display));
        EXPECT_EQ(ConnectionColorTags::fromRawValue(QLatin1String(c.raw)), c.tag);
    }
    // Raw values are case-sensitive, so a display name does not read back as a tag.
    EXPECT_FALSE(ConnectionColorTags::fromRawValue(QStringLiteral("Production")).has_value());
}

TEST(NamedSetup, AllKeysRequired) {
    const NamedSetup named(someId, QStringLiteral("Slow queries"), sampleSetup());
    const QJsonObject json = named.toJson();
    EXPECT_EQ(json.keys(),
              (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("setup")}));
    EXPECT_EQ(NamedSetup::fromJson(json), named);
    // Each pass drops one key from a fresh copy, so each is shown to be required by itself; a
    // named setup has no defaults to fall back on, unlike the optional keys of a connection.
    for (const QString& key : json.keys()) {
        QJsonObject without = json;
        without.remove(key);
        EXPECT_FALSE(NamedSetup::fromJson(without).has_value()) << key.toStdString();
    }
}
