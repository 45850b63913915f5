/*
 * Checks how text URLs become AppURL values and how a query's connection name is resolved to a
 * saved connection. The first test compares complete optional values, so a wrong form, wrong SQL
 * and a wrongly accepted URL all fail in the same comparison. The second passes hand-built
 * NewQuery values to connectionFor and expects the id of the matching entry or nothing.
 */
#include "AppLogic/Urls/AppURL.h"

#include <gtest/gtest.h>

using namespace orvek;

namespace {

std::optional<AppURL> parse(const char* text) {
    return AppURL::parse(QUrl(QString::fromUtf8(text)));
}

// An absent connection and an empty one are different values here: std::nullopt does not equal an
// engaged QString().
AppURL query(const char* sql, std::optional<QString> connection = std::nullopt,
             std::optional<QString> database = std::nullopt) {
    return AppURL{AppURL::NewQuery{QString::fromUtf8(sql), std::move(connection), std::move(database)}};
}

} // namespace

TEST(AppURL, ParsesTheTwoForms) {
    struct Case {
        const char* url;
        std::optional<AppURL> expected;
    };
    // The host matches in any case but the key sql does not, so SQL=x leaves the text empty. The
    // first of two sql values wins, and a plus stays a plus: 1+2%2B3 becomes 1+2+3. A bare
    // connection key counts as absent, while connection= gives an empty name.
    const Case cases[] = {
        {"orvek://editor", AppURL{AppURL::OpenEditor{}}},
        {"orvek://Editor?sql=x#frag", AppURL{AppURL::OpenEditor{}}},
        {"ORVEK://Query?sql=SELECT%201", query("SELECT 1")},
        {"orvek://query", query("")},
        {"orvek://query?SQL=x", query("")},
        {"orvek://query?sql=a&sql=b", query("a")},
        {"orvek://query?sql=1+2%2B3", query("1+2+3")},
        {"orvek://query?sql", query("")},
        {"orvek://query?sql=x&connection", query("x")},
        {"orvek://query?sql=x&connection=", query("x", QString())},
        {"orvek://query?connection=Prod%20DB&database=sales&sql=x",
         query("x", QStringLiteral("Prod DB"), QStringLiteral("sales"))},
        {"orvek://query?sql=%E2%9C%93", query("\u2713")},
        {"orvek:query?sql=x", std::nullopt},
        {"orvek://other?sql=x", std::nullopt},
        {"https://query?sql=x", std::nullopt},
        {"query?sql=x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.url), c.expected) << c.url;
}

TEST(AppURL, ConnectionNamesMatchExactlyWithoutFallback) {
    const std::vector<SavedConnection> saved{
        SavedConnection(QUuid::createUuid(), QStringLiteral("Prod"), QStringLiteral("h1"), 1433, {}, {}, true,
                        false),
        SavedConnection(QUuid::createUuid(), QStringLiteral("Dev"), QStringLiteral("h2"), 1433, {}, {}, true,
                        false),
    };
    // A null name yields a query without a connection, which must not fall back to a saved one.
    const auto named = [](const char* name) {
        return AppURL::NewQuery{QString(), name ? std::optional(QString::fromUtf8(name)) : std::nullopt, {}};
    };
    EXPECT_EQ(AppURL::connectionFor(named("Dev"), saved), saved[1].id);
    EXPECT_FALSE(AppURL::connectionFor(named("dev"), saved));
    EXPECT_FALSE(AppURL::connectionFor(named("Staging"), saved));
    EXPECT_FALSE(AppURL::connectionFor(named(nullptr), saved));
    EXPECT_FALSE(AppURL::connectionFor(named("Dev"), {}));
}
