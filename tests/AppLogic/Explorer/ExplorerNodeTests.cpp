/*
 * Checks the explorer's path-like ids, its filter folding, the titles of server nodes and the
 * store that remembers servers and expanded rows. Ids are compared as literal strings because the
 * same strings go into the expanded file, so a new spelling would no longer match what is already
 * remembered there. No server is involved; the store test works on real files in a temporary
 * folder and checks their exact bytes.
 */
#include "AppLogic/Explorer/ConnectedServersStore.h"
#include "AppLogic/Explorer/ExplorerNode.h"
#include "AppLogic/Explorer/ExplorerServerNode.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvek;

namespace {

const QUuid nodeServerID = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));

// Builds the id from the outside in, each call adding one segment to its parent's id. A database
// has no schema, yet its segment keeps the dot: `i:database:.Sales`.
QString tableID(const QString& schema, const QString& name) {
    const QString databases =
        ExplorerIds::folder(ExplorerIds::server(nodeServerID), ExplorerFolder::databases);
    const QString sales = ExplorerIds::item(databases, ExplorerItemKind::database, std::nullopt, QStringLiteral("Sales"));
    return ExplorerIds::item(ExplorerIds::folder(sales, ExplorerFolder::tables), ExplorerItemKind::table, schema, name);
}

} // namespace

TEST(ExplorerIds, SpellThePathFromTheServer) {
    const QString prefix = QStringLiteral("s:0F8FAD5B-D9CB-469F-A165-70867728950E/f:databases/i:database:.Sales/f:tables");
    EXPECT_EQ(tableID(QStringLiteral("dbo"), QStringLiteral("Orders")), prefix + QStringLiteral("/i:table:dbo.Orders"));
    EXPECT_EQ(tableID(QStringLiteral("dbo"), QStringLiteral("a/b")), prefix + QStringLiteral("/i:table:dbo.a%2Fb"));
    EXPECT_EQ(tableID(QStringLiteral("dbo"), QStringLiteral("100%")), prefix + QStringLiteral("/i:table:dbo.100%25"));
    // The percent sign has to be escaped along with the slash: a table named `/` becomes `%2F`, so
    // one named `%2F` must become `%252F` to keep an id of its own.
    EXPECT_EQ(tableID(QStringLiteral("dbo"), QStringLiteral("%2F")), prefix + QStringLiteral("/i:table:dbo.%252F"));
    EXPECT_EQ(ExplorerIds::group(prefix, QStringLiteral("a/b")), prefix + QStringLiteral("/g:a%2Fb"));
    EXPECT_EQ(ExplorerIds::group(prefix, QStringLiteral("a%b")), prefix + QStringLiteral("/g:a%b"));
}

// [a.b].[c] and [a].[b.c] are different tables; with the dot unescaped both were "a.b.c", so the
// expansion, selection and reveal of one crossed over to the other.
TEST(ExplorerIds, ADotInsideANameDoesNotReadAsTheSeparator) {
    const QString first = tableID(QStringLiteral("a.b"), QStringLiteral("c"));
    const QString second = tableID(QStringLiteral("a"), QStringLiteral("b.c"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.endsWith(QStringLiteral("/i:table:a%2Eb.c")));
    EXPECT_TRUE(second.endsWith(QStringLiteral("/i:table:a.b%2Ec")));
}

// A bare prefix test would put Orders2 inside Orders, since one id begins with the other. The id
// itself counts as part of its subtree.
TEST(ExplorerIds, SubtreesEndAtASlash) {
    const QString orders = tableID(QStringLiteral("dbo"), QStringLiteral("Orders"));
    EXPECT_TRUE(ExplorerIds::inSubtree(orders, orders));
    EXPECT_TRUE(ExplorerIds::inSubtree(orders + QStringLiteral("/f:columns"), orders));
    EXPECT_FALSE(ExplorerIds::inSubtree(tableID(QStringLiteral("dbo"), QStringLiteral("Orders2")), orders));
}

TEST(ExplorerMatch, FoldsCaseAndDiacriticsAndTrimsOnlySpaces) {
    EXPECT_EQ(ExplorerMatch::fold(QStringLiteral("Crème Brûlée")), QStringLiteral("creme brulee"));
    EXPECT_EQ(ExplorerMatch::foldedFilter(QStringLiteral(" \tORD\u00A0")), QStringLiteral("ord"));
    EXPECT_EQ(ExplorerMatch::foldedFilter(QStringLiteral("   ")), QString());
    // The line feed stays, although QString::trimmed() would drop it; space, tab and no-break
    // space are what goes.
    EXPECT_EQ(ExplorerMatch::foldedFilter(QStringLiteral("\nord")), QStringLiteral("\nord"));
}

TEST(ExplorerServerNode, TitlesAndNotes) {
    SavedConnection c(nodeServerID, QStringLiteral("Prod"), QStringLiteral("db1"), 1433, QStringLiteral("sa"),
                      std::nullopt, true, false);
    ServerInfo info;
    info.productVersion = QStringLiteral("16.0.1000.6");
    info.login = QStringLiteral("sa");
    const ExplorerServerNode connected{c, info, std::nullopt};
    EXPECT_EQ(connected.node().title, QStringLiteral("db1,1433 (SQL Server 16.0.1000.6 \u2013 sa)"));
    EXPECT_TRUE(connected.node().isExpandable);
    EXPECT_EQ(connected.node().note, std::nullopt);
    const ExplorerServerNode failed{c, ServerInfo::unknown(), QStringLiteral("Login failed")};
    EXPECT_EQ(failed.node().title, QStringLiteral("db1,1433 (Prod)"));
    EXPECT_EQ(failed.node().note, QStringLiteral("Not connected"));
    EXPECT_FALSE(failed.node().isExpandable);
    // The id doesn't depend on whether the server is connected, so expansion kept under it still
    // fits after a failed connection.
    EXPECT_EQ(connected.node().id, failed.node().id);

    ExplorerNode item;
    // A login belongs to no database and none is set here, so its scripts fall back to master.
    item.content = ExplorerItem{ExplorerItemKind::login, std::nullopt, QStringLiteral("L"), std::nullopt, {}};
    EXPECT_EQ(item.scriptDatabase(), QStringLiteral("master"));
    ExplorerNode folder;
    folder.content = ExplorerFolder::tables;
    folder.database = QStringLiteral("Sales");
    EXPECT_EQ(folder.scriptDatabase(), QStringLiteral("Sales"));
}

TEST(ConnectedServersStore, CompactArraysInAFolderMadeOnDemand) {
    QTemporaryDir dir;
    // Neither `new` nor `support` exists yet; the loads before the first save must cope with that
    // and give empty lists, not failures.
    ConnectedServersStore store(dir.path() + QStringLiteral("/new/support"));
    EXPECT_EQ(store.load(), std::vector<QUuid>{});
    EXPECT_EQ(store.loadExpanded(), QStringList{});
    ASSERT_TRUE(store.save({nodeServerID}));
    ASSERT_TRUE(store.saveExpanded({QStringLiteral("s:X"), QStringLiteral("s:X/f:databases")}));
    QFile servers(store.url());
    ASSERT_TRUE(servers.open(QIODevice::ReadOnly));
    EXPECT_EQ(servers.readAll(), QByteArray("[\"0F8FAD5B-D9CB-469F-A165-70867728950E\"]"));
    QFile expanded(store.expandedURL());
    ASSERT_TRUE(expanded.open(QIODevice::ReadOnly));
    // JSON reads `\/` back as a plain slash. QJsonDocument writes the slash bare, so its output
    // alone wouldn't give these bytes.
    EXPECT_EQ(expanded.readAll(), QByteArray("[\"s:X\",\"s:X\\/f:databases\"]"));
    EXPECT_EQ(store.load(), std::vector<QUuid>{nodeServerID});
    EXPECT_EQ(store.loadExpanded(), (QStringList{QStringLiteral("s:X"), QStringLiteral("s:X/f:databases")}));

    QFile broken(store.url());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("[\"not a uuid\"]");
    // QFile buffers writes, so without the close the load could still find the truncated, empty
    // file.
    broken.close();
    // This is valid JSON, but one bad entry fails the whole load. The nullopt lets a caller tell
    // an unreadable file from an empty list.
    EXPECT_FALSE(store.load().has_value());
}
