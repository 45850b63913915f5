/*
 * Runs SQLSearchModel through whole search passes and checks what it publishes (hits, status line,
 * problems, previews) together with the statements it sends. Two fakes answer the model:
 * SQLSearchServerTest replies over TDS from state that a test edits under a lock, and
 * SearchFakeServer replies in memory through coroutines that a timer can hold back. A pass lists
 * the databases when no list is cached, asks each target for its stamp, and reads an index when
 * none is cached or the stamp differs, with the Agent jobs last. Several checks depend on what an
 * earlier pass left cached, so the order of calls inside a test matters.
 */
#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Tools/SQLSearchModel.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fixed rather than taken from the machine, because the expected result lines contain grouped
// digits such as "5,002".
const QLocale english(QLocale::English, QLocale::UnitedStates);

// One catalog row of the index read: an object, a column of it, or its module text.
struct CatalogRow {
    // The fields are named after the columns of the index result set and are sent in that same
    // order by answer().
    QString k, s, n, t;
    // Variants, so that a row can leave them unset: an "o" row sets none of them, a "c" row sets c
    // and ct, and an "m" row sets d alone.
    QVariant c, ct, d;
};

// The data separates near misses from matches for the term "Orders": the column OrderDate lacks
// the "s", and so does "every order" in the module text.
std::vector<CatalogRow> salesCatalog() {
    return {
        {u"o"_s, u"dbo"_s, u"Orders"_s, u"U"_s, {}, {}, {}},
        {u"c"_s, u"dbo"_s, u"Orders"_s, u"U"_s, u"OrderDate"_s, u"datetime2 NOT NULL"_s, {}},
        {u"o"_s, u"dbo"_s, u"usp_ListOrders"_s, u"P"_s, {}, {}, {}},
        {u"m"_s,
         u"dbo"_s,
         u"usp_ListOrders"_s,
         u"P"_s,
         {},
         {},
         u"CREATE PROCEDURE dbo.usp_ListOrders\nAS\n-- every order of the day\nSELECT * FROM dbo.Orders;"_s}};
}

// A server holding a few databases and Agent jobs: it answers the listing, the change stamps and the
// index reads from this state, which a test changes between searches.
class SQLSearchServerTest : public ServerFixture {
protected:
    struct Database {
        QString stamp;
        std::vector<CatalogRow> rows;
        bool denied = false;
    };
    // Guards the state below. answer() takes it for each statement, so a test must hold it while
    // it edits a database between passes.
    std::mutex lock;
    // Sorted by name, which fixes the listing order as Sales, Secret, Shop. The "(1 of 3)"
    // positions and the expected statement order rest on that.
    std::map<QString, Database> databases;
    QString jobsStamp = u"1|2026-12-01T10:00:00"_s;

    void SetUp() override {
        // The base class goes first because the rule is added to its server at the end of this
        // method.
        ServerFixture::SetUp();
        databases[u"Sales"_s] = {u"2|2026-12-01T10:00:00"_s, salesCatalog()};
        // Denied and without rows. Its stamp can still be read, so the failure shows up at the
        // index read and not before.
        databases[u"Secret"_s] = {u"0|"_s, {}, true};
        // Of these two names, "Orders" contains the term and "OrderLines" does not, so Shop gives
        // one hit until the test adds a table.
        databases[u"Shop"_s] = {u"1|2026-12-02T10:00:00"_s,
                                {{u"o"_s, u"dbo"_s, u"OrderLines"_s, u"U"_s, {}, {}, {}},
                                 {u"o"_s, u"sales"_s, u"Orders"_s, u"V"_s, {}, {}, {}}}};
        TdsRule rule;
        // The rule calls back into this fixture for each statement instead of holding canned
        // results, so edits to the state show up in the next pass.
        rule.respond = [this](const TdsStatement& s) { return answer(s.text); };
        server->addRule(std::move(rule));
    }

    // The size is in bytes: sysname is nvarchar(128), and each character takes two.
    static TdsColumn sysname(const QString& name) { return {name, TdsType::NVarChar, 256}; }

    // Recognizes three statements by their exact text and the per-database ones by pattern. If the
    // shape of the stamp or index SQL changes, the regular expression and the prefix tested here
    // must follow, and so must the prefixes in sentSince().
    std::optional<std::vector<TdsAction>> answer(const QString& sql) {
        std::lock_guard guard(lock);
        static const QRegularExpression inDb(u"FROM \\[([^\\]]+)\\]\\.sys\\.objects"_s);
        if (sql == SQLSearch::databasesQuery()) {
            TdsResultSet set;
            set.columns = {sysname(u"name"_s)};
            for (const auto& [name, db] : databases)
                set.rows.push_back({name});
            return std::vector<TdsAction>{set};
        }
        if (sql == SQLSearch::jobsStampQuery()) return stampSet(jobsStamp);
        if (sql == SQLSearch::jobsIndexQuery()) {
            TdsResultSet set;
            set.columns = {sysname(u"n"_s), sysname(u"step"_s), {u"d"_s, TdsType::NVarChar, -1}};
            set.rows = {{u"Nightly orders"_s, u"Archive"_s, u"EXEC dbo.usp_ListOrders;"_s},
                        {u"Backup"_s, u"Full"_s, u"BACKUP DATABASE Sales TO DISK = N'/b/s.bak';"_s}};
            return std::vector<TdsAction>{set};
        }
        const auto m = inDb.match(sql);
        // A statement that names no database in this way gets no answer from this rule.
        if (!m.hasMatch()) return std::nullopt;
        const QString name = m.captured(1);
        // at() throws for a name that is not in the map, so a pass may ask only for databases this
        // fixture holds.
        const Database& db = databases.at(name);
        // Tested before the denial, so Secret returns its stamp "0|" and fails on the index read
        // that follows.
        if (sql.startsWith(u"SELECT CAST(COUNT_BIG"_s)) return stampSet(db.stamp);
        if (db.denied) {
            // The number and text reappear in the model's problem line, prefixed with the database
            // name, so the test's expected string has to change along with them.
            TdsMessage denied;
            denied.number = 916;
            denied.severity = 14;
            denied.text = u"The server principal \"orvek\" is not able to access the database \""_s + name +
                          u"\" under the current security context."_s;
            return std::vector<TdsAction>{denied, TdsDone{std::nullopt, true}};
        }
        TdsResultSet set;
        set.columns = {{u"k"_s, TdsType::NVarChar, 2}, sysname(u"s"_s), sysname(u"n"_s),
                       {u"t"_s, TdsType::VarChar, 2},  sysname(u"c"_s), {u"ct"_s, TdsType::NVarChar, 600},
                       {u"d"_s, TdsType::NVarChar, -1}};
        for (const CatalogRow& r : db.rows)
            set.rows.push_back({r.k, r.s, r.n, r.t, r.c, r.ct, r.d});
        return std::vector<TdsAction>{set};
    }

    // One row with one column, the shape shared by the stamp of a database and that of the jobs.
    static std::vector<TdsAction> stampSet(const QString& stamp) {
        TdsResultSet set;
        set.columns = {{u"stamp"_s, TdsType::NVarChar, 102}};
        set.rows = {{stamp}};
        return {set};
    }

    SQLSearchModel::Query queryOver(std::shared_ptr<FreeTDSConnection> connection) {
        // The lambda holds a share of the connection, which keeps it open as long as the model
        // keeps the query. The statement is taken by value, so it lives in the coroutine's frame
        // and survives the suspension below.
        return [connection](QString sql) -> QCoro::Task<RowsResult> {
            auto running = connection->query(sql);
            RowsResult rows = co_await std::move(running);
            co_return rows;
        };
    }

    // The catalog statements sent since the last call, by kind.
    QStringList sentSince() {
        // Counts requests over all sessions and skips those already reported. Statements of no
        // known kind, such as any sent while connecting, are counted but not listed.
        QStringList out;
        std::size_t seen = 0;
        for (const auto& s : server->sessions())
            for (const auto& r : s.requests) {
                if (seen++ < m_seen) continue;
                // The exact texts are compared before the prefixes. For the rest, the database is
                // cut from between the first brackets: "FROM [Sales].sys.objects" leaves
                // "Sales].sys.objects" after the first section and "Sales" after the second.
                if (r.text == SQLSearch::databasesQuery())
                    out << u"databases"_s;
                else if (r.text == SQLSearch::jobsStampQuery())
                    out << u"stamp jobs"_s;
                else if (r.text == SQLSearch::jobsIndexQuery())
                    out << u"index jobs"_s;
                else if (r.text.startsWith(u"SELECT CAST(COUNT_BIG"_s))
                    out << u"stamp "_s + r.text.section(u'[', 1).section(u']', 0, 0);
                else if (r.text.startsWith(u"SET NOCOUNT ON;"_s))
                    out << u"index "_s + r.text.section(u'[', 1).section(u']', 0, 0);
            }
        m_seen = seen;
        return out;
    }

private:
    // Advanced by each sentSince() call, so a test has to call it after every pass whose
    // statements should not leak into the next comparison.
    std::size_t m_seen = 0;
};

// Leaves the schema out, so the view sales.Orders in Shop reads "Shop.Orders".
QStringList names(const std::vector<SQLSearchHit>& hits) {
    QStringList out;
    for (const SQLSearchHit& h : hits)
        out << h.database + u'.' + h.name;
    return out;
}

} // namespace

TEST_F(SQLSearchServerTest, SearchesTheDatabasesAndJobsAndReadsAgainOnlyWhatChanged) {
    auto connection = connect();
    ASSERT_TRUE(connection);
    SQLSearchModel model(u"alpha"_s, queryOver(connection), english);
    QStringList statuses;
    // Stores the text at the moment of each signal, which keeps the intermediate indexing lines
    // that a check after the pass would no longer see.
    QObject::connect(&model, &SQLSearchModel::statusChanged, [&] { statuses << model.status(); });
    // The blanks around the term are deliberate: searchedTerm() is expected to return it trimmed.
    model.setTerm(u"  Orders\n"_s);

    QCoro::waitFor(model.start());
    // Each stamp comes directly before its index, and the jobs follow the last database. The
    // refused read of Secret does not stop the pass.
    EXPECT_EQ(sentSince(), (QStringList{u"databases"_s, u"stamp Sales"_s, u"index Sales"_s, u"stamp Secret"_s,
                                        u"index Secret"_s, u"stamp Shop"_s, u"index Shop"_s, u"stamp jobs"_s,
                                        u"index jobs"_s}));
    EXPECT_EQ(model.databases(), (QStringList{u"Sales"_s, u"Secret"_s, u"Shop"_s}));
    EXPECT_EQ(statuses, (QStringList{u"Indexing Sales (1 of 3)…"_s, u"Indexing Secret (2 of 3)…"_s,
                                     u"Indexing Shop (3 of 3)…"_s, u"Indexing Agent jobs…"_s,
                                     u"5 results in 3 databases"_s}));
    EXPECT_EQ(
        model.problems(),
        QStringList{u"Secret: SQL Server error 916: The server principal \"orvek\" is not able to access the "
                    u"database \"Secret\" under the current security context."_s});
    EXPECT_EQ(model.searchedTerm(), u"Orders"_s);
    EXPECT_FALSE(model.isSearching());
    ASSERT_EQ(model.hits().size(), 5u);
    EXPECT_TRUE(names(model.hits()).contains(u"Sales.Orders"_s));
    EXPECT_TRUE(names(model.hits()).contains(u"Shop.Orders"_s));

    // The module hit's preview marks every "Orders" of its text.
    const auto module = std::find_if(model.hits().begin(), model.hits().end(), [](const SQLSearchHit& h) {
        return h.matchedIn.kind == SQLSearchHit::MatchedIn::Kind::definition;
    });
    // Ends the test here if there is no such hit, since the iterator is dereferenced next.
    ASSERT_NE(module, model.hits().end());
    const auto preview = model.preview(*module);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->text.startsWith(u"CREATE PROCEDURE dbo.usp_ListOrders"_s));
    // Two marks: the end of usp_ListOrders and the table dbo.Orders. The comment's "order of" has
    // no "s" and is not marked.
    EXPECT_EQ(preview->matches.size(), 2u);
    const auto job = std::find_if(model.hits().begin(), model.hits().end(), [](const SQLSearchHit& h) {
        return h.type == SQLSearchObjectType::agentJob;
    });
    ASSERT_NE(job, model.hits().end());
    // Copied out of the list because it is previewed again after later passes have replaced the
    // hits and left the iterator invalid.
    const SQLSearchHit jobHit = *job;
    EXPECT_EQ(model.preview(jobHit)->text, u"EXEC dbo.usp_ListOrders;"_s);

    // Nothing changed: stamps only (the denied database is read again), no indexing status.
    statuses.clear();
    QCoro::waitFor(model.start());
    // No listing this time, as the names are cached. A failed index read leaves nothing to compare
    // a stamp with, so Secret is read again although its stamp is the same.
    EXPECT_EQ(sentSince(), (QStringList{u"stamp Sales"_s, u"stamp Secret"_s, u"index Secret"_s,
                                        u"stamp Shop"_s, u"stamp jobs"_s}));
    // The position counts all targets, not just those being indexed, so Secret is still 2 of 3.
    EXPECT_EQ(statuses, (QStringList{u"Indexing Secret (2 of 3)…"_s, u"5 results in 3 databases"_s}));

    // Shop changed: only its index is read again.
    {
        std::lock_guard guard(lock);
        databases[u"Shop"_s].stamp = u"2|2026-12-14T09:00:00"_s;
        databases[u"Shop"_s].rows.push_back({u"o"_s, u"dbo"_s, u"Orders_Archive"_s, u"U"_s, {}, {}, {}});
        // Its stamp stays "0|". The read is repeated because the earlier one failed, and its
        // success clears the problem.
        databases[u"Secret"_s].denied = false;
    }
    QCoro::waitFor(model.start());
    EXPECT_EQ(sentSince(), (QStringList{u"stamp Sales"_s, u"stamp Secret"_s, u"index Secret"_s,
                                        u"stamp Shop"_s, u"index Shop"_s, u"stamp jobs"_s}));
    // The five earlier hits plus Orders_Archive. Secret now answers, but with no rows.
    EXPECT_EQ(model.status(), u"6 results in 3 databases"_s);
    EXPECT_TRUE(model.problems().isEmpty());

    // One database chosen, in another case than msdb: the jobs are left out.
    model.setDatabase(u"Shop"_s);
    QCoro::waitFor(model.start());
    // Shop's index is still cached from the previous pass, so one stamp is enough. Its two hits
    // are Orders and Orders_Archive.
    EXPECT_EQ(sentSince(), QStringList{u"stamp Shop"_s});
    EXPECT_EQ(model.status(), u"2 results in Shop"_s);

    // After a reload nothing is previewed until a pass has built the indexes again, and the databases
    // are listed again.
    model.reload();
    EXPECT_EQ(model.preview(jobHit), std::nullopt);
    EXPECT_TRUE(model.databases().isEmpty());
    // No value means every listed database again, and the jobs with them.
    model.setDatabase(std::nullopt);
    QCoro::waitFor(model.start());
    EXPECT_EQ(sentSince().first(), u"databases"_s);
    EXPECT_TRUE(model.preview(model.hits().front()));
}

namespace {

// A server in memory: each database holds `objects` tables whose names contain "Order"; answers
// may be held back until a timer fires.
struct SearchFakeServer {
    QStringList databases{u"Sales"_s, u"Shop"_s};
    int objects = 2;
    // Shared by all databases and the jobs. As it stays the same within a test, an index that has
    // been cached is not read twice.
    QString stamp = u"1|x"_s;
    bool stampless = false; // the stamp queries return no row
    std::optional<SQLError> listingError;
    QTimer* hold = nullptr; // when set, index reads wait for it
    QStringList sent;

    SQLSearchModel::Query query() {
        // Captures the server by pointer, so the server must outlive the model. The tests declare
        // it first for that reason.
        return [this](QString sql) -> QCoro::Task<RowsResult> {
            // Recorded before any wait, so a held index read already counts as sent.
            sent << sql;
            if (sql == SQLSearch::databasesQuery()) {
                if (listingError) co_return RowsResult(std::unexpected(*listingError));
                std::vector<SQLRow> rows;
                for (const QString& d : databases)
                    rows.emplace_back(QStringList{u"name"_s}, std::vector<SQLValue>{SQLValue::fromString(d)});
                co_return RowsResult(std::move(rows));
            }
            if (sql.contains(u"COUNT_BIG"_s) && stampless) co_return RowsResult(std::vector<SQLRow>{});
            if (sql.contains(u"COUNT_BIG"_s))
                co_return RowsResult(
                    std::vector<SQLRow>{SQLRow({u"stamp"_s}, {SQLValue::fromString(stamp)})});
            // Looked up when a read begins. Clearing the pointer later frees the reads that
            // follow, but one already waiting still needs the timer to fire.
            if (hold) {
                auto waiting = nextEmission(hold, &QTimer::timeout);
                co_await std::move(waiting);
            }
            std::vector<SQLRow> rows;
            const QStringList columns{u"k"_s, u"s"_s, u"n"_s, u"t"_s};
            // With objects = 2 each database holds Order0 and Order1, and both match the term
            // "order".
            for (int i = 0; i < objects; ++i)
                rows.emplace_back(columns, std::vector<SQLValue>{
                                               SQLValue::fromString(u"o"_s), SQLValue::fromString(u"dbo"_s),
                                               SQLValue::fromString(u"Order"_s + QString::number(i)),
                                               SQLValue::fromString(u"U"_s)});
            // The jobs' index has other columns and one fixed row, so the jobs add one hit
            // whatever the value of objects.
            if (sql.contains(u"sysjobsteps"_s)) {
                rows.clear();
                rows.emplace_back(QStringList{u"n"_s, u"step"_s, u"d"_s},
                                  std::vector<SQLValue>{SQLValue::fromString(u"Orders job"_s),
                                                        SQLValue::fromString(u"one"_s),
                                                        SQLValue::fromString(u"SELECT 1"_s)});
            }
            co_return RowsResult(std::move(rows));
        };
    }
};

} // namespace

TEST(SQLSearchModel, TheResultLineCountsHitsAndTargets) {
    using T = SQLSearchObjectType;
    struct Case {
        const char* name;
        QSet<T> types;
        std::optional<QString> database;
        QStringList databases;
        int objects;
        const char* status;
        std::size_t shown;
    };
    // Expected counts are databases times objects, plus one for the job when jobs are searched: 2
    // × 2 + 1 = 5 for every type, and 2 + 1 = 3 for msdb. The last two cases sit on either side of
    // the cap: 2 × 2,501 = 5,002 is cut to 5,000 hits with a note, while 2 × 2,500 = 5,000 is
    // shown whole without one.
    const Case cases[] = {
        {"every type",
         SQLSearchObjectTypes::allSet(),
         {},
         {u"Sales"_s, u"Shop"_s},
         2,
         "5 results in 2 databases",
         5},
        {"one hit", {T::table}, u"Sales"_s, {u"Sales"_s}, 1, "1 result in Sales", 1},
        {"jobs alone count every listed database",
         {T::agentJob},
         {},
         {u"a"_s, u"b"_s, u"c"_s},
         2,
         "1 result in 3 databases",
         1},
        {"jobs alone in another database search nothing",
         {T::agentJob},
         u"Sales"_s,
         {u"Sales"_s},
         2,
         "0 results in Sales",
         0},
        {"msdb in capitals searches its objects and the jobs",
         SQLSearchObjectTypes::allSet(),
         u"MSDB"_s,
         {u"msdb"_s},
         2,
         "3 results in MSDB",
         3},
        {"no types", {}, {}, {u"Sales"_s}, 2, "0 results in 1 database", 0},
        {"no databases", {T::table}, {}, {}, 2, "0 results in 0 databases", 0},
        {"over the cap",
         {T::table},
         {},
         {u"Sales"_s, u"Shop"_s},
         2501,
         "5,002 results in 2 databases (first 5,000 shown)",
         5000},
        {"at the cap", {T::table}, {}, {u"Sales"_s, u"Shop"_s}, 2500, "5,000 results in 2 databases", 5000},
    };
    for (const Case& c : cases) {
        // A fresh server and model for each case, so no cached listing or index carries over.
        SearchFakeServer server;
        server.databases = c.databases;
        server.objects = c.objects;
        SQLSearchModel model(u"alpha"_s, server.query(), english);
        model.setTerm(u"order"_s);
        model.setTypes(c.types);
        model.setDatabase(c.database);
        QCoro::waitFor(model.start());
        EXPECT_EQ(model.status(), QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(model.hits().size(), c.shown) << c.name;
        EXPECT_TRUE(model.problems().isEmpty()) << c.name;
        EXPECT_FALSE(model.isSearching()) << c.name;
        // An empty listing does not count as cached: the next pass asks for it again and, having
        // no targets, sends nothing else.
        if (c.databases.isEmpty()) {
            server.sent.clear();
            QCoro::waitFor(model.start());
            EXPECT_EQ(server.sent, QStringList{SQLSearch::databasesQuery()}) << c.name << ": listed again";
        }
    }
}

TEST(SQLSearchModel, AFailedListingEndsThePassWithItsProblem) {
    SearchFakeServer server;
    SQLSearchModel model(u"alpha"_s, server.query(), english);
    model.setTerm(u"order"_s);
    QCoro::waitFor(model.start());
    ASSERT_EQ(model.hits().size(), 5u);
    // Drops the cached listing. Without this the next pass would not ask for the databases and
    // would not meet the error.
    model.reload();
    server.listingError = SQLError::connectionLost(u"The connection was lost."_s);
    QCoro::waitFor(model.start());
    EXPECT_EQ(model.problems(),
              QStringList{u"Couldn't list the databases: "_s +
                          SQLError::connectionLost(u"The connection was lost."_s).description()});
    EXPECT_EQ(model.status(), QString());
    EXPECT_EQ(model.hits().size(), 5u) << "the previous hits stay";
    EXPECT_EQ(model.searchedTerm(), u"order"_s);
    EXPECT_FALSE(model.isSearching());
}

TEST(SQLSearchModel, ARetiredPassPublishesNothingMore) {
    struct Case {
        const char* name;
        std::function<void(SQLSearchModel&)> retire;
        bool searching; // while the newer pass (if any) waits too
    };
    const Case cases[] = {
        {"a newer pass of blanks",
         [](SQLSearchModel& m) {
             m.setTerm(u" \n\t"_s);
             auto ignored = m.start();
         },
         false},
        {"cancel", [](SQLSearchModel& m) { m.cancel(); }, false},
    };
    for (const Case& c : cases) {
        SearchFakeServer server;
        QTimer hold;
        hold.setSingleShot(true);
        server.hold = &hold;
        SQLSearchModel model(u"alpha"_s, server.query(), english);
        model.setTerm(u"order"_s);
        QSignalSpy hits(&model, &SQLSearchModel::hitsChanged);
        QSignalSpy problems(&model, &SQLSearchModel::problemsChanged);
        // Runs on the spot up to the first wait. The listing and the stamp are answered without
        // suspending, so the pass is already held at Sales' index when start() returns.
        auto running = model.start();
        EXPECT_TRUE(model.isSearching()) << c.name;
        EXPECT_EQ(model.status(), u"Indexing Sales (1 of 2)…"_s) << c.name;
        c.retire(model);
        // Taken after the retirement, so anything the newer pass may send is not blamed on the old
        // one.
        const qsizetype sentBefore = server.sent.size();
        // Fires once the event loop runs inside waitFor, so the held read resumes after its pass
        // has been retired.
        hold.start(0);
        QCoro::waitFor(std::move(running));
        EXPECT_EQ(model.isSearching(), c.searching) << c.name;
        EXPECT_EQ(hits.count(), 0) << c.name;
        EXPECT_EQ(problems.count(), 0) << c.name;
        EXPECT_EQ(model.status(), u"Indexing Sales (1 of 2)…"_s) << c.name;
        EXPECT_EQ(server.sent.size(), sentBefore) << c.name << ": the retired pass stops at its next check";

        // The build of the retired pass was kept: the next pass reads only stamps for Sales.
        server.hold = nullptr;
        // Set again because the first case left a blank term behind.
        model.setTerm(u"order"_s);
        server.sent.clear();
        QCoro::waitFor(model.start());
        // The listing from the retired pass was kept as well, otherwise there would be a sixth
        // statement.
        EXPECT_EQ(server.sent.size(), 5) << c.name << ": two stamps, Shop's index, the jobs' stamp and index";
    }
}

TEST(SQLSearchModel, AReloadDuringAPassKeepsItsTargetsAndItsBuildsAndAnEmptyStampMatches) {
    SearchFakeServer server;
    // Every stamp now comes back empty, which has to work as a stamp like any other and not as a
    // sign that nothing is cached.
    server.stampless = true;
    QTimer hold;
    hold.setSingleShot(true);
    server.hold = &hold;
    SQLSearchModel model(u"alpha"_s, server.query(), english);
    model.setTerm(u"order"_s);
    auto running = model.start();
    EXPECT_EQ(model.status(), u"Indexing Sales (1 of 2)…"_s);
    model.reload(); // while Sales' index is being read
    EXPECT_TRUE(model.databases().isEmpty());
    // Cleared before the timer starts: Sales' read is already waiting on it, while Shop and the
    // jobs must not wait for a second firing.
    server.hold = nullptr;
    hold.start(0);
    QCoro::waitFor(std::move(running));
    EXPECT_EQ(model.status(), u"5 results in 2 databases"_s) << "the pass kept its own targets";
    EXPECT_TRUE(model.databases().isEmpty()) << "the reload stays";
    ASSERT_EQ(model.hits().size(), 5u);
    const auto job = std::find_if(model.hits().begin(), model.hits().end(), [](const SQLSearchHit& h) {
        return h.type == SQLSearchObjectType::agentJob;
    });
    ASSERT_NE(job, model.hits().end());
    // No marks, because the hit comes from the job's name, "Orders job", and the step text "SELECT
    // 1" does not contain the term.
    EXPECT_EQ(model.preview(*job), (SQLSearchModel::Preview{u"SELECT 1"_s, {}}))
        << "the jobs' index, built after the reload, is cached";

    // The databases are listed again; the stamps without a row are empty and match the cached ones.
    server.sent.clear();
    QStringList statuses;
    // Connected after the first pass, so the list holds just what the second one announces.
    QObject::connect(&model, &SQLSearchModel::statusChanged, [&] { statuses << model.status(); });
    QCoro::waitFor(model.start());
    // One listing and three stamps, for Sales, Shop and the jobs. An index read here would mean
    // that a build from the pass interrupted by the reload had been lost.
    ASSERT_EQ(server.sent.size(), 4) << server.sent.join(u"\n---\n"_s).toStdString();
    EXPECT_EQ(server.sent[0], SQLSearch::databasesQuery());
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(server.sent[i].contains(u"COUNT_BIG"_s)) << "stamps only";
    EXPECT_TRUE(statuses.isEmpty()) << "no indexing, and the same result line notifies nobody";
    EXPECT_EQ(model.status(), u"5 results in 2 databases"_s);
    EXPECT_EQ(model.databases(), (QStringList{u"Sales"_s, u"Shop"_s}));
}
