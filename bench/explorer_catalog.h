/*
 * Feeds a test server canned catalogue answers and prepares the environment and saved state from
 * which an explorer model can restore itself. The catalogue rules go onto the server first;
 * BigServer then takes the port and login from that server and writes the connection and the open
 * folders to disk. Both steps must be given the same table count, because the ids of the open
 * folders are built from the names and schemas that the server returns. While a caller waits,
 * waitFor runs the event loop, which is also what lets a timer call Stall::tick.
 */
#pragma once
// The explorer benchmarks' server: a database "Big" of many tables with ten columns each, served by
// the TDS test server, and a saved connection whose Tables folder and every Columns folder a
// previous run left open. A 5 ms main-thread timer records the longest gap between its ticks.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Explorer/ConnectedServersStore.h"
#include "AppLogic/Explorer/ExplorerNode.h"
#include "Persistence/ConnectionStore.h"
#include "SQLClient/FreeTDSConnection.h"
#include "TextKit/TimeSource.h"
#include "support/TdsTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvek::bench {

using namespace orvek::test;

// Every column goes out as text, even object_id and max_length, so the rows below can hold plain
// strings.
inline TdsColumn textColumn(const char* name) {
    return TdsColumn{QString::fromLatin1(name), TdsType::NVarChar, 256, 0, 0, true};
}

// The fragment is escaped because the rule is a regular expression: the parentheses in
// "OBJECT_ID(" would otherwise open a group.
inline TdsRule answer(const QString& fragment, TdsResultSet set) {
    TdsRule r;
    r.pattern = QRegularExpression::escape(fragment);
    r.regex = true;
    r.actions = {std::move(set)};
    return r;
}

// Pads to five digits, so 7 gives "Table00007" and text order equals number order up to 99,999.
// Larger numbers aren't cut, so names stay unique.
inline QString tableName(int i) {
    return QStringLiteral("Table%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Tables 0, 10, 20 and so on are in sales: 2,000 of 20,000. The catalogue rows and the folder ids
// both call this, so they agree.
inline QString tableSchema(int i) {
    return i % 10 == 0 ? QStringLiteral("sales") : QStringLiteral("dbo");
}

// The probe, the database list, the tables and every table's ten columns.
inline void addBigCatalog(TdsTestServer& server, int tableCount) {
    TdsResultSet probe;
    for (const char* c : {"version", "edition", "engine", "agent", "ssisdb", "distributor", "login"})
        probe.columns.push_back(textColumn(c));
    // The cells follow the order of the names in the loop above.
    probe.rows = {{QStringLiteral("16.0.1000.6"), QStringLiteral("Developer Edition"), QStringLiteral("3"),
                   QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("orvek")}};
    TdsResultSet databases;
    databases.columns = {textColumn("n"), textColumn("state")};
    databases.rows = {{QStringLiteral("Big"), QStringLiteral("ONLINE")}};
    TdsResultSet tables;
    tables.columns = {textColumn("s"), textColumn("n"), textColumn("type"), textColumn("object_id"),
                      textColumn("created")};
    // Object ids run from 1000 upwards without repeats, up to 20999 for 20,000 tables.
    for (int i = 0; i < tableCount; ++i)
        tables.rows.push_back({tableSchema(i), tableName(i), QStringLiteral("USER_TABLE"),
                               QString::number(1000 + i), QStringLiteral("2026-01-01 00:00:00")});
    TdsResultSet columns;
    columns.columns = {textColumn("n"),         textColumn("type"),  textColumn("max_length"),
                       textColumn("precision"), textColumn("scale"), textColumn("nullable")};
    for (int c = 0; c < 10; ++c)
        columns.rows.push_back({QStringLiteral("Column%1").arg(c), QStringLiteral("nvarchar"),
                                QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"),
                                QStringLiteral("1")});
    server.addRule(
        answer(QStringLiteral("CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS version"), probe));
    server.addRule(answer(QStringLiteral("WHERE source_database_id IS NULL AND name NOT IN"), databases));
    server.addRule(answer(QStringLiteral("FROM sys.tables o JOIN sys.schemas s"), tables));
    // The fragment stops before the table's name, so this one set of ten columns answers for each
    // table.
    server.addRule(answer(QStringLiteral("FROM sys.columns c WHERE c.object_id = OBJECT_ID("), columns));
}

// The saved connection's password, as the keyring would give it.
class OnePassword final : public PasswordStore {
public:
    // Gives the same password whatever id is asked for; setting and deleting report success and
    // change nothing.
    explicit OnePassword(QString password)
        : m_password(std::move(password)) {}
    std::expected<void, StoreError> setPassword(const QString&, const QUuid&) override { return {}; }
    std::expected<std::optional<QString>, StoreError> password(const QUuid&) override {
        return std::optional<QString>(m_password);
    }
    std::expected<void, StoreError> deletePassword(const QUuid&) override { return {}; }

private:
    QString m_password;
};

// A saved connection to the server in `folder`, remembered as connected with the Tables folder and
// every table's Columns folder open.
struct BigServer {
    SavedConnection saved;
    AppEnvironment env{.time = TimeSource::live()};
    std::shared_ptr<ConnectedServersStore> store;
    QString tablesID;
    std::vector<QString> columnFolders;

    // The server must already be started, since its port is copied into the saved connection here.
    BigServer(const TdsTestServer& server, const QString& folder, int tableCount)
        : saved(QUuid::createUuid(), QStringLiteral("Bench"), QStringLiteral("127.0.0.1"), server.port(),
                server.options().user, std::nullopt, false, false) {
        env.connect = FreeTDSConnection::connectFunction();
        env.installID = QStringLiteral("BENCH");
        env.connectionStore = std::make_shared<ConnectionStore>(folder, TimeSource::live());
        (void)env.connectionStore->save({saved});
        env.passwords = std::make_shared<OnePassword>(server.options().password);
        store = std::make_shared<ConnectedServersStore>(folder);
        // Each id is built from its parent's, from server to folder to database to Tables, so
        // these steps can't be reordered.
        const QString serverKey = ExplorerIds::server(saved.id);
        const QString databasesID = ExplorerIds::folder(serverKey, ExplorerFolder::databases);
        const QString bigID =
            ExplorerIds::item(databasesID, ExplorerItemKind::database, std::nullopt, QStringLiteral("Big"));
        tablesID = ExplorerIds::folder(bigID, ExplorerFolder::tables);
        // Parents come before their children in the list. With 20,000 tables it holds 4 + 2 *
        // 20,000 = 40,004 ids, as a table's own node must be open as well as its Columns folder.
        QStringList expanded{serverKey, databasesID, bigID, tablesID};
        for (int i = 0; i < tableCount; ++i) {
            const QString table =
                ExplorerIds::item(tablesID, ExplorerItemKind::table, tableSchema(i), tableName(i));
            expanded << table;
            columnFolders.push_back(ExplorerIds::folder(table, ExplorerFolder::columns));
            expanded << columnFolders.back();
        }
        (void)store->save({saved.id});
        (void)store->saveExpanded(expanded);
    }
};

// The owner starts the clock before the first tick. Ticks at 5, 10 and 60 ms leave worst at 50;
// the timer's own interval is part of each gap.
struct Stall {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    void tick() {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    }
    void reset() {
        // Moves the starting point to now, or the next tick would count time from before the
        // reset.
        last = clock.elapsed();
        worst = 0;
    }
};

// Returns true as soon as the condition holds, and false once the limit has passed. The condition
// is tested first, so one that already holds returns without running any events; one that is
// always false simply runs the event loop for limitMs.
template <typename F>
bool waitFor(F condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        // The 5 ms bounds a batch of events, not a single handler, so a long handler can carry the
        // wait past its limit. With no events pending this returns at once and the loop spins.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace orvek::bench
