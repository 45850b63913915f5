#include "ProfilerCore/SessionSQL.h"

#include "SQLClient/SQLQuote.h"
#include <gtest/gtest.h>

using namespace orvek;

TEST(SessionName, MadeNamesAreOwnedByTheirInstallOnly) {
    const QString install = QStringLiteral("0a1b2c3d");
    const QString name = SessionName::make(install);
    EXPECT_EQ(name.size(), 23);
    EXPECT_TRUE(name.startsWith(QStringLiteral("orvek_0a1b2c3d_")));
    EXPECT_TRUE(SessionName::isOwned(name, install));
    EXPECT_FALSE(SessionName::isOwned(name, QStringLiteral("ffffffff")));
    EXPECT_NE(SessionName::make(install), SessionName::make(install) + QStringLiteral("x"));
}

TEST(SessionName, OwnershipWantsTheExactForm) {
    const QString install = QStringLiteral("0a1b2c3d");
    struct Case {
        const char* name;
        bool owned;
    };
    const Case cases[] = {
        {"orvek_0a1b2c3d_00ff00ff", true},   {"orvek_0a1b2c3d_00FF00FF", false}, // upper-case random group
        {"orvek_0a1b2c3d_00ff00f", false},                                       // too short
        {"orvek_0a1b2c3d_00ff00ffa", false}, {"orvek_0a1b2c3e_00ff00ff", false}, // another install
        {"ORVEK_0a1b2c3d_00ff00ff", false},  {"orvek_0a1b2c3dx00ff00ff", false},
        {"orvek_0a1b2c3d_00ff-0ff", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionName::isOwned(QString::fromLatin1(c.name), install), c.owned) << c.name;
}

TEST(SessionSQL, NamesAreQuotedNeverSpliced) {
    EXPECT_EQ(SessionName::likePattern(QStringLiteral("0a1b2c3d")),
              QStringLiteral("N'orvek[_]0a1b2c3d[_]%'"));
    EXPECT_EQ(SQLQuote::unicodeLiteral(QStringLiteral("it's")), QStringLiteral("N'it''s'"));
    const QString hostile = QStringLiteral("x] ON SERVER; DROP LOGIN sa; --'");
    EXPECT_EQ(
        SessionSQL::drop(hostile),
        QStringLiteral("IF EXISTS (SELECT 1 FROM sys.server_event_sessions WHERE name = N'x] ON SERVER; DROP "
                       "LOGIN sa; --''') DROP EVENT SESSION [x]] ON SERVER; DROP LOGIN sa; --'] ON SERVER"));
    EXPECT_EQ(
        SessionSQL::drop(QStringLiteral("orvek_0a1b2c3d_00ff00ff")),
        QStringLiteral("IF EXISTS (SELECT 1 FROM sys.server_event_sessions WHERE name = "
                       "N'orvek_0a1b2c3d_00ff00ff') DROP EVENT SESSION [orvek_0a1b2c3d_00ff00ff] ON SERVER"));
    EXPECT_EQ(SessionSQL::start(QStringLiteral("a")),
              QStringLiteral("ALTER EVENT SESSION [a] ON SERVER STATE = START"));
    EXPECT_EQ(SessionSQL::stop(QStringLiteral("a")),
              QStringLiteral(
                  "IF EXISTS (SELECT 1 FROM sys.dm_xe_sessions WHERE name = N'a') ALTER EVENT SESSION [a] "
                  "ON SERVER STATE = STOP"));
}
