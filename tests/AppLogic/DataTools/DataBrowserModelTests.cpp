// The data browser: its state and navigation, and its page and count lanes end to end through the
// real FreeTDS client against the TDS test server, with dbo.Orders read from the catalog fixture.

#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Catalog/CatalogReader.h"
#include "AppLogic/DataTools/DataBrowserModel.h"
#include "support/EventLoopWait.h"
#include "support/TdsCatalog.h"

#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fails every connect at once, so a test can use it without a server and a load ends with the
// error "no server". The lambda captures nothing, so its coroutine depends on no closure staying
// alive.
GridConnect refusing() {
    return
        []() -> QCoro::Task<ConnectResult> { co_return std::unexpected(SQLError::driver(u"no server"_s)); };
}

// Builds a table detail by hand with the shapes the tests need: an identity key, a foreign key
// over two columns, an xml column that can't be sorted and an alias type with its base type.
TableDetail ordersDetail() {
    TableDetail d;
    d.schema = u"dbo"_s;
    d.name = u"Orders"_s;
    const auto column = [](QString name, QString type) {
        ColumnDetail c;
        c.name = std::move(name);
        c.type = std::move(type);
        return c;
    };
    ColumnDetail id = column(u"Id"_s, u"int"_s);
    id.isNullable = false;
    id.isIdentity = true;
    const ColumnDetail region = column(u"Region"_s, u"char(2)"_s);
    const ColumnDetail country = column(u"Country"_s, u"char(2)"_s);
    const ColumnDetail doc = column(u"Doc"_s, u"xml"_s);
    ColumnDetail phone = column(u"Phone"_s, u"[dbo].[Phone]"_s);
    phone.baseType = u"varchar(20)"_s;
    d.columns = {id, region, country, doc, phone};
    d.primaryKey = KeyDetail{u"PK_Orders"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s}}};
    // The two column lists pair up by position, Country with CountryCode and Region with Code.
    // Country comes first here although Region comes first in the table, so code that paired by
    // table order would be caught.
    d.foreignKeys = {{u"FK_Orders_Regions"_s,
                      {u"Country"_s, u"Region"_s},
                      u"sales"_s,
                      u"Regions"_s,
                      {u"CountryCode"_s, u"Code"_s},
                      {},
                      {}}};
    return d;
}

} // namespace

TEST(DataBrowserModel, ANewBrowserShowsItsStateAndLoadsNothing) {
    DataBrowserModel browser(ordersDetail(), u"Shop"_s, {}, refusing());
    EXPECT_EQ(browser.title(), u"dbo.Orders"_s);
    EXPECT_EQ(browser.rangeText(), u"No rows on this page"_s);
    EXPECT_EQ(browser.pageSize(), 100);
    // The statement stays empty until a load starts, which shows that building the model asks the
    // server for nothing.
    EXPECT_TRUE(browser.currentSQL().isEmpty());
    ASSERT_NE(browser.edits(), nullptr);
    EXPECT_FALSE(browser.readOnlyReason());
    EXPECT_EQ(browser.edits()->database(), u"Shop"_s);
    EXPECT_EQ(browser.edits()->columnMap().size(), 5u);
    EXPECT_TRUE(browser.isKeyColumn(u"Id"_s));
    EXPECT_FALSE(browser.isKeyColumn(u"id"_s)) << "exact names";
    EXPECT_TRUE(browser.isForeignKeyColumn(u"Region"_s));
    EXPECT_FALSE(browser.isForeignKeyColumn(u"Doc"_s));

    const BrowseQuery q = browser.query();
    ASSERT_EQ(q.columns.size(), 5u);
    EXPECT_EQ(q.columns[4], (BrowseColumn{u"Phone"_s, u"varchar(20)"_s})) << "an alias type by its base";
    EXPECT_EQ(q.keyColumns, QStringList{u"Id"_s});

    // A view gets no edit model, so edits() is null and readOnlyReason() says why; for the table
    // above it is the other way round. Callers have to check edits() before using it.
    TableDetail view = ordersDetail();
    view.isView = true;
    view.primaryKey.reset();
    DataBrowserModel readOnly(view, std::nullopt, {}, refusing());
    EXPECT_EQ(readOnly.edits(), nullptr);
    EXPECT_EQ(readOnly.readOnlyReason(), u"Read-only: dbo.Orders is a view"_s);
    EXPECT_FALSE(readOnly.isKeyColumn(u"Id"_s));
    EXPECT_TRUE(readOnly.query().keyColumns.isEmpty());
}

TEST(DataBrowserModel, ForeignKeyTargetsTakeEveryColumnOfTheKey) {
    DataBrowserModel browser(ordersDetail(), std::nullopt, {}, refusing());
    // Values stand in the table's column order: Id 7, Region BY, Country DE, then NULL for Doc and
    // Phone.
    const std::vector<SQLValue> row{SQLValue::fromInt(7), SQLValue::fromString(u"BY"_s),
                                    SQLValue::fromString(u"DE"_s), SQLValue(), SQLValue()};
    // Asking from Region alone still brings both filters, in the foreign key's order: CountryCode
    // equals DE from index 2, then Code equals BY from index 1. With Code alone the target could
    // match rows of other countries.
    const auto target = browser.foreignKeyTarget(u"Region"_s, row);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->schema, u"sales"_s);
    EXPECT_EQ(target->table, u"Regions"_s);
    ASSERT_EQ(target->filters.size(), 2u);
    EXPECT_EQ(target->filters[0], BrowseFilter::make(true, u"CountryCode"_s, BrowseOp::equals, u"DE"_s));
    EXPECT_EQ(target->filters[1], BrowseFilter::make(true, u"Code"_s, BrowseOp::equals, u"BY"_s));
    // Filters are removed by identifier, so two filters made together need different ones.
    EXPECT_NE(target->filters[0].id, target->filters[1].id);

    // Region still has its value here, but one NULL among the key's columns means the row
    // references nothing, so there is no target at all.
    std::vector<SQLValue> nullCountry = row;
    nullCountry[2] = SQLValue();
    EXPECT_FALSE(browser.foreignKeyTarget(u"Region"_s, nullCountry)) << "a NULL key value";
    EXPECT_FALSE(browser.foreignKeyTarget(u"Region"_s, {SQLValue::fromInt(7)})) << "a short row";
    EXPECT_FALSE(browser.foreignKeyTarget(u"Doc"_s, row)) << "no foreign key";
}

TEST(DataBrowserModel, SortsPageSizesAndFiltersChangeOnlyWhatTheyShould) {
    const BrowseFilter region = BrowseFilter::make(true, u"Region"_s, BrowseOp::equals, u"BY"_s);
    const BrowseFilter id = BrowseFilter::make(true, u"Id"_s, BrowseOp::greater, u"3"_s);
    // Filters given to the constructor count as applied from the start, which is why putting the
    // same two back further down leaves no unapplied changes.
    DataBrowserModel browser(ordersDetail(), std::nullopt, {region, id}, refusing());

    // Serves as the sign of a load: the signal comes when a load sets its statement, even if the
    // connect then fails.
    QSignalSpy sql(&browser, &DataBrowserModel::currentSQLChanged);
    QCoro::waitFor(browser.setPageSize(250));
    QCoro::waitFor(browser.setPageSize(100));
    // Doc is an xml column, which SQL Server can't order by, so the request is dropped and sort()
    // stays empty.
    QCoro::waitFor(browser.setSort(u"Doc"_s, true));
    EXPECT_EQ(sql.count(), 0) << "nothing reloaded";
    EXPECT_FALSE(browser.sort());

    // Removing one of two filters only edits the list.
    QCoro::waitFor(browser.removeFilter(id.id));
    // The list now holds only the Region filter while both filters are still the applied ones.
    EXPECT_TRUE(browser.hasUnappliedChanges());
    EXPECT_EQ(sql.count(), 0);
    // The same filter typed again (a new identifier) is no change.
    browser.setFilters({BrowseFilter::make(true, u"Region"_s, BrowseOp::equals, u"BY"_s), id});
    EXPECT_FALSE(browser.hasUnappliedChanges());
    // Leaves one filter in the list while two are applied, so the removal below empties the list
    // and has to reload.
    browser.setFilters({region});

    // Removing the only filter of an applied list reloads without filters; the failed connect is the
    // load's error and shows no rows.
    QCoro::waitFor(browser.removeFilter(region.id));
    EXPECT_EQ(sql.count(), 1);
    EXPECT_TRUE(browser.query().filters.empty());
    EXPECT_EQ(browser.error(), u"no server"_s);
    EXPECT_FALSE(browser.isLoading());
    EXPECT_FALSE(browser.isCounting()) << "no count after a failed load";

    // A filter never applied, removed while nothing is applied: no reload.
    browser.setFilters({id});
    // The load above left an empty list applied. Removing this filter brings the list back to
    // exactly that, so the count of loads stays at 1.
    QCoro::waitFor(browser.removeFilter(id.id));
    EXPECT_EQ(sql.count(), 1);

    QCoro::waitFor(browser.setSort(u"Region"_s, false));
    EXPECT_EQ(browser.sort(), (BrowseSort{u"Region"_s, false}));
    // Without a column the direction has no meaning: nullopt clears the sort even with true beside
    // it.
    QCoro::waitFor(browser.setSort(std::nullopt, true));
    EXPECT_FALSE(browser.sort());
    EXPECT_EQ(browser.page(), 0);
}

TEST(DataBrowserModel, CloseOnABrowserThatNeverLoadedClosesNothing) {
    // Counts the attempts to connect, so the test can show that neither close nor a later reload
    // makes one.
    int connects = 0;
    DataBrowserModel browser(ordersDetail(), std::nullopt, {}, [&connects]() -> QCoro::Task<ConnectResult> {
        ++connects;
        co_return std::unexpected(SQLError::driver(u"no server"_s));
    });
    QCoro::waitFor(browser.close());
    EXPECT_TRUE(browser.isClosed());
    // A closed browser ignores reload: it neither connects nor sets a statement.
    QCoro::waitFor(browser.reload());
    EXPECT_EQ(connects, 0);
    EXPECT_TRUE(browser.currentSQL().isEmpty());
}

namespace {

// Runs the browser against the test server with the detail of dbo.Customers as the catalog reader
// returns it. A test scripts answers for the exact statements the browser's own query builds, then
// reads back which statement went to which session. Several tests depend on those logs to tell a
// reused connection from a new one.
class DataBrowserServerTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // The catalog rule has to be in place before the reader asks for the table.
        server->addRule(TdsCatalog::sample().rule());
        auto connection = connect();
        ASSERT_TRUE(connection);
        auto reading = CatalogReader::table(*connection, u"Shop"_s, u"dbo"_s, u"Customers"_s);
        auto read = QCoro::waitFor(std::move(reading));
        ASSERT_TRUE(read) << read.error().description().toStdString();
        detail = *read;
        // The reader's connection is closed, and the server has seen it go, before the sessions
        // are counted. From here on, session number "before" is the first one a browser opens.
        QCoro::waitFor(connection->close());
        ASSERT_TRUE(server->waitForClosedSessions(1, std::chrono::seconds(10)));
        before = int(server->sessions().size());
    }

    GridConnect connector() {
        const ConnectionConfig c = config();
        // Each call opens a new connection from the copied configuration. The coroutine reads c
        // out of the lambda object, so the holder of this function must keep it alive until the
        // connect has finished.
        return [c]() -> QCoro::Task<ConnectResult> {
            auto connecting = FreeTDSConnection::connectFunction()(c);
            ConnectResult result = co_await std::move(connecting);
            co_return result;
        };
    }

    // The page's columns as the server sends them.
    static std::vector<TdsColumn> columns() {
        // The order here must match the order of the values that page() puts into a row.
        return {{u"Id"_s, TdsType::Int, 0, 0, 0, false},
                {u"Name"_s, TdsType::NVarChar, 200},
                {u"Email"_s, TdsType::VarChar, 200},
                {u"Phone"_s, TdsType::VarChar, 20},
                {u"Created"_s, TdsType::DateTime2}};
    }
    // Ids run on from the first one, so page(101, 100) holds 101 to 200 and a test can tell from
    // the first id which page landed. The last three columns stay NULL.
    static TdsResultSet page(int from, int count) {
        TdsResultSet set;
        set.columns = columns();
        for (int i = from; i < from + count; ++i)
            set.rows.push_back({qlonglong(i), u"Name %1"_s.arg(i), QVariant(), QVariant(), QVariant()});
        return set;
    }
    // A string value turns the count column into text, which lets a test answer a count with
    // something that is no integer. The type is read before the value is moved into the row.
    static TdsResultSet total(QVariant value) {
        TdsResultSet set;
        set.columns = {
            {u"count"_s, value.typeId() == QMetaType::QString ? TdsType::NVarChar : TdsType::BigInt, 20}};
        set.rows = {{std::move(value)}};
        return set;
    }
    // Matches the statement as exact text, not as a pattern. Rules for the same statement are used
    // up in the order they were added, so one with a limited number of uses has to come before the
    // default of -1, which sets no limit.
    void answer(const QString& sql, std::vector<TdsAction> actions, int uses = -1) {
        server->addRule({sql, false, std::move(actions), uses});
    }
    // The browser's own sessions: (session index from 0, statement) without the login's own.
    std::vector<std::pair<int, QString>> sent() const {
        std::vector<std::pair<int, QString>> out;
        const auto all = server->sessions();
        // Skips the sessions from SetUp; their number is subtracted again when an entry is stored,
        // so the browser's first session comes out as 0.
        for (std::size_t s = std::size_t(before); s < all.size(); ++s)
            for (const auto& r : all[s].requests) {
                if (r.text.startsWith(u"SET ANSI_NULLS"_s) || r.text.startsWith(u"SELECT @@SPID"_s) ||
                    r.text.startsWith(u"set textsize"_s, Qt::CaseInsensitive))
                    continue;
                // An attention is the protocol's cancel request and has no statement text, so it
                // is logged under a marker.
                out.emplace_back(int(s) - before,
                                 r.kind == TdsRequest::Kind::Attention ? u"<attention>"_s : r.text);
            }
        return out;
    }
    // Counts exact matches over all of the browser's sessions. Tests also poll it to learn that a
    // statement has reached the server before they cancel it.
    int count(const QString& text) const {
        int n = 0;
        for (const auto& [session, statement] : sent())
            if (statement == text) ++n;
        return n;
    }
    // Builds the expected statement from the browser's own query, replacing the offset and the
    // filters: page 1 at 100 rows a page starts at offset 100. The filters default to none,
    // whatever the browser holds, so a filtered page must be asked for with its filters.
    BrowseQuery queryAt(const DataBrowserModel& browser, int page,
                        std::vector<BrowseFilter> filters = {}) const {
        BrowseQuery q = browser.query();
        // The cast makes the multiplication 64 bits wide.
        q.offset = qint64(page) * q.pageSize;
        q.filters = std::move(filters);
        return q;
    }

    TableDetail detail;
    int before = 0;
};

} // namespace

TEST_F(DataBrowserServerTest, PagesLandWithACountBesideThemOnTwoConnections) {
    DataBrowserModel browser(detail, u"Sh]op"_s, {}, connector());
    answer(queryAt(browser, 0).pageSQL(), {page(1, 100)});
    answer(queryAt(browser, 1).pageSQL(), {page(101, 100)});
    answer(queryAt(browser, 0).countSQL(), {total(qlonglong(2345))});

    QSignalSpy versions(&browser, &DataBrowserModel::loadVersionChanged);
    // Waiting for reload covers the page only. The count may still be running, so totalCount() is
    // read after waitForCount().
    QCoro::waitFor(browser.reload());
    EXPECT_FALSE(browser.isLoading());
    ASSERT_EQ(browser.rows().size(), 100u) << browser.error().value_or(QString()).toStdString();
    EXPECT_EQ(browser.columns().size(), 5u);
    EXPECT_EQ(browser.loadVersion(), 1);
    EXPECT_EQ(browser.currentSQL(), queryAt(browser, 0).displaySQL());
    EXPECT_EQ(browser.edits()->rows().size(), 100u) << "the page went to the edit model";
    EXPECT_TRUE(browser.canGoNext()) << "a full page, total unknown";
    QCoro::waitFor(browser.waitForCount());
    EXPECT_FALSE(browser.isCounting());
    EXPECT_EQ(browser.totalCount(), 2345);
    EXPECT_EQ(browser.rangeText(QLocale(QLocale::English, QLocale::UnitedStates)), u"1\u2013100 of 2,345"_s);
    EXPECT_EQ(browser.rangeText(QLocale(QLocale::German, QLocale::Germany)), u"1\u2013100 of 2.345"_s);

    QCoro::waitFor(browser.nextPage());
    EXPECT_EQ(browser.page(), 1);
    // Id 101 as the first row shows that the second page was asked for at offset 100.
    EXPECT_EQ(browser.rows().front().front(), SQLValue::fromInt(101));
    EXPECT_EQ(browser.loadVersion(), 2);
    EXPECT_TRUE(browser.canGoPrevious());
    QCoro::waitFor(browser.waitForCount());
    EXPECT_EQ(count(queryAt(browser, 0).countSQL()), 1) << "paging doesn't count again";

    // Two connections, each switched to the database (the bracket doubled) before its first statement.
    const auto statements = sent();
    const QString use = u"USE [Sh]]op]"_s;
    // Keeps the order of sending within each session, so a lane's whole traffic can be compared at
    // once. The page lane is session 0 because a count starts only after its page has loaded.
    std::map<int, std::vector<QString>> bySession;
    for (const auto& [session, text] : statements)
        bySession[session].push_back(text);
    ASSERT_EQ(bySession.size(), 2u);
    EXPECT_EQ(bySession[0],
              (std::vector<QString>{use, queryAt(browser, 0).pageSQL(), queryAt(browser, 1).pageSQL()}));
    EXPECT_EQ(bySession[1], (std::vector<QString>{use, queryAt(browser, 0).countSQL()}));

    // The filters haven't changed, and plain paging or a reload would keep the known total;
    // refresh asks for it again.
    QCoro::waitFor(browser.refresh());
    QCoro::waitFor(browser.waitForCount());
    EXPECT_EQ(count(queryAt(browser, 0).countSQL()), 2) << "refresh counts again";

    QCoro::waitFor(browser.close());
    // The total includes the fixture's own session, closed long before, so the wait ends only when
    // both lanes have closed theirs.
    EXPECT_TRUE(server->waitForClosedSessions(int(server->sessions().size()), std::chrono::seconds(10)));
}

TEST_F(DataBrowserServerTest, APageThatEndsExactlyAtTheCountHasNoNext) {
    // Full pages both: Next is offered while the count is unknown and while rows lie beyond the
    // page, and not on the page whose last row is the table's last.
    struct Case {
        const char* what;
        int page;
        qlonglong total;
        bool next;
    };
    // Page p ends at row (p + 1) * 100. Page 0 ends at row 100, so a total of 100 leaves nothing
    // after it and 101 leaves one row; page 1 ends at row 200, the last of 200.
    const Case cases[] = {
        {"the one full page of a 100-row table", 0, 100, false},
        {"the first of 101 rows", 0, 101, true},
        {"the second full page of 200 rows", 1, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataBrowserModel browser(detail, std::nullopt, {}, connector());
        // Once each: the cases ask the same statements in turn.
        for (int p = 0; p <= c.page; ++p)
            answer(queryAt(browser, p).pageSQL(), {page(1 + p * 100, 100)}, 1);
        answer(queryAt(browser, 0).countSQL(), {total(c.total)}, 1);
        QCoro::waitFor(browser.reload());
        // The total has to land before canGoNext() is read; with it unknown, a full page alone
        // would offer Next in all three cases.
        QCoro::waitFor(browser.waitForCount());
        ASSERT_EQ(browser.totalCount(), c.total);
        for (int p = 1; p <= c.page; ++p)
            QCoro::waitFor(browser.nextPage());
        ASSERT_EQ(browser.page(), c.page);
        ASSERT_EQ(browser.rows().size(), 100u) << browser.error().value_or(QString()).toStdString();
        EXPECT_EQ(browser.canGoNext(), c.next);
        QCoro::waitFor(browser.close());
    }
}

TEST_F(DataBrowserServerTest, FailuresShowTheServersTextAndALostConnectionIsReplaced) {
    DataBrowserModel browser(detail, std::nullopt, {}, connector());
    // Three rules follow for this one statement and are used up in turn: the first load meets an
    // error, the second gets two rows and then a dropped connection, and later loads get two
    // result sets with a message between them.
    const QString pageSQL = queryAt(browser, 0).pageSQL();
    TdsMessage denied;
    denied.number = 229;
    denied.severity = 14;
    denied.text = u"The SELECT permission was denied on the object 'Customers'."_s;
    answer(pageSQL, {denied, TdsDone{std::nullopt, true}}, 1);
    answer(pageSQL, {page(1, 2), TdsDisconnect{}}, 1);
    TdsMessage warning;
    warning.number = 50000;
    // SQL Server treats severity 10 and below as information, so this message must not fail the
    // load as the severity 14 above does.
    warning.severity = 10;
    warning.text = u"Just so you know."_s;
    answer(pageSQL, {page(1, 2), warning, page(50, 3)});
    answer(queryAt(browser, 0).countSQL(), {total(u"many"_s)});

    QCoro::waitFor(browser.reload());
    EXPECT_EQ(browser.error(), denied.text) << "the server's own text";
    EXPECT_TRUE(browser.rows().empty());
    EXPECT_EQ(browser.rangeText(), u"No rows on this page"_s);
    EXPECT_FALSE(browser.isCounting()) << "a failed page is not counted";

    QCoro::waitFor(browser.reload());
    ASSERT_TRUE(browser.error());
    EXPECT_TRUE(browser.error()->startsWith(u"Connection lost: "_s)) << browser.error()->toStdString();
    EXPECT_TRUE(browser.rows().empty()) << "a failed load shows no rows";

    // A new connection; an informational message is ignored, and only the first result set counts.
    QCoro::waitFor(browser.reload());
    EXPECT_FALSE(browser.error());
    // Ids 1 and 2 come from the first result set; the three rows from 50 on belong to the second
    // and are left out.
    ASSERT_EQ(browser.rows().size(), 2u);
    EXPECT_EQ(browser.rows()[1].front(), SQLValue::fromInt(2));
    QCoro::waitFor(browser.waitForCount());
    EXPECT_FALSE(browser.totalCount()) << "no integer";
    EXPECT_FALSE(browser.isCounting());
    const auto pages = count(pageSQL);
    EXPECT_EQ(pages, 3);
    // The denied SELECT leaves its connection usable, so the first two loads share a session. The
    // second load loses it and the third opens another: three page statements on two sessions.
    std::set<int> sessions;
    for (const auto& [session, text] : sent())
        if (text == pageSQL) sessions.insert(session);
    EXPECT_EQ(sessions.size(), 2u) << "the lost connection was replaced";

    // The counted filters were recorded all the same: the next load doesn't count again.
    QCoro::waitFor(browser.reload());
    QCoro::waitFor(browser.waitForCount());
    EXPECT_EQ(count(queryAt(browser, 0).countSQL()), 1);
    QCoro::waitFor(browser.close());
}

TEST_F(DataBrowserServerTest, ANewerCountSupersedesTheRunningOneOnTheServer) {
    DataBrowserModel browser(detail, std::nullopt, {}, connector());
    const BrowseFilter named = BrowseFilter::make(true, u"Name"_s, BrowseOp::contains, u"a"_s);
    answer(queryAt(browser, 0).pageSQL(), {page(1, 3)});
    answer(queryAt(browser, 0, {named}).pageSQL(), {page(1, 2)});
    // The delay keeps the first count running while the new filter is applied. If it weren't
    // superseded, its total of 3 could land over the newer 2.
    answer(queryAt(browser, 0).countSQL(), {TdsDelay{std::chrono::seconds(30)}, total(qlonglong(3))});
    answer(queryAt(browser, 0, {named}).countSQL(), {total(qlonglong(2))});

    QCoro::waitFor(browser.reload());
    EXPECT_TRUE(browser.isCounting());
    // The ellipsis stands in for the total while a count is running.
    EXPECT_EQ(browser.rangeText(), u"1\u20133 of \u2026"_s);
    // Setting the filters only edits the list; apply loads the page for them and starts the count
    // that replaces the running one.
    browser.setFilters({named});
    QCoro::waitFor(browser.apply());
    QCoro::waitFor(browser.waitForCount());
    EXPECT_FALSE(browser.isCounting());
    EXPECT_EQ(browser.totalCount(), 2) << "only the newest count lands";
    EXPECT_EQ(browser.rangeText(), u"1\u20132 of 2"_s);
    QCoro::waitFor(browser.close());
}

TEST_F(DataBrowserServerTest, CloseCancelsAPageAndACountAndClosesBothConnections) {
    DataBrowserModel browser(detail, std::nullopt, {}, connector());
    answer(queryAt(browser, 0).pageSQL(), {page(1, 100)}, 1);
    // Both this count and the second page are held back for 30 seconds, so close finds work
    // running on each of the two connections.
    answer(queryAt(browser, 0).countSQL(), {TdsDelay{std::chrono::seconds(30)}, total(qlonglong(500))});
    answer(queryAt(browser, 1).pageSQL(), {TdsDelay{std::chrono::seconds(30)}, page(101, 100)});

    QCoro::waitFor(browser.reload());
    ASSERT_TRUE(browser.isCounting());
    // Created after the first load, so it counts only rows that change from here on.
    QSignalSpy rows(&browser, &DataBrowserModel::rowsChanged);
    // The task is kept and not waited for, because the page must still be under way when close
    // runs.
    auto paging = browser.nextPage();
    // Waits until the server has the page statement; closing earlier would test a load that was
    // never sent.
    ASSERT_TRUE(waitUntil([&] { return count(queryAt(browser, 1).pageSQL()) == 1; }));
    EXPECT_TRUE(browser.isLoading());
    EXPECT_EQ(browser.rows().size(), 100u) << "old rows stay while a page loads";
    // The page shown is full and the total unknown, which would normally offer Next; a running
    // load holds it back.
    EXPECT_FALSE(browser.canGoNext());
    QCoro::waitFor(browser.close());
    // The interrupted task has to finish too, and it must do so before the browser it works on is
    // destroyed.
    QCoro::waitFor(std::move(paging));
    EXPECT_FALSE(browser.isLoading());
    EXPECT_FALSE(browser.isCounting());
    // Being cancelled by close is not reported as an error.
    EXPECT_FALSE(browser.error());
    EXPECT_FALSE(browser.totalCount());
    EXPECT_EQ(rows.count(), 0) << "nothing of the cancelled work landed";
    EXPECT_TRUE(server->waitForClosedSessions(int(server->sessions().size()), std::chrono::seconds(10)));

    QCoro::waitFor(browser.reload());
    EXPECT_EQ(browser.loadVersion(), 1) << "closed for good";
}

TEST_F(DataBrowserServerTest, ACancelledPageReopensTheSessionAndTheDatabaseIsChosenAgain) {
    DataBrowserModel browser(detail, u"Shop"_s, {}, connector());
    const QString pageSQL = queryAt(browser, 0).pageSQL();
    // Only the first use is slow, so the reload that replaces it is answered at once by the rule
    // below.
    answer(pageSQL, {TdsDelay{std::chrono::seconds(30)}, page(1, 3)}, 1);
    answer(pageSQL, {page(1, 3)});
    answer(queryAt(browser, 0).countSQL(), {total(qlonglong(3))});

    // Left running on purpose: the second reload has to find this one's statement on the server
    // and cancel it.
    auto first = browser.reload();
    ASSERT_TRUE(waitUntil([&] { return count(pageSQL) == 1; }));
    QCoro::waitFor(browser.reload());
    // A superseded load still ends normally, so its caller isn't left waiting.
    QCoro::waitFor(std::move(first));
    ASSERT_EQ(browser.rows().size(), 3u) << browser.error().value_or(QString()).toStdString();
    EXPECT_EQ(browser.loadVersion(), 1) << "the superseded load left nothing";
    EXPECT_FALSE(browser.error());
    QCoro::waitFor(browser.waitForCount());
    EXPECT_EQ(browser.totalCount(), 3);

    // Every session the page lane used chose the database before its page.
    for (const auto& session : server->sessions()) {
        std::vector<QString> texts;
        for (const auto& r : session.requests)
            if (r.kind != TdsRequest::Kind::Attention && !r.text.startsWith(u"SET ANSI_NULLS"_s) &&
                !r.text.startsWith(u"SELECT @@SPID"_s) &&
                !r.text.startsWith(u"set textsize"_s, Qt::CaseInsensitive))
                texts.push_back(r.text);
        const auto at = std::find(texts.begin(), texts.end(), pageSQL);
        // Sessions that sent no page, such as the count lane's and the fixture's own, have nothing
        // to check.
        if (at == texts.end()) continue;
        // Stepping back from the first element is undefined, so this must hold before the line
        // below looks at the previous statement.
        ASSERT_NE(at, texts.begin());
        EXPECT_EQ(*std::prev(at), u"USE [Shop]"_s);
    }
    // One statement was cancelled and one replaced it.
    EXPECT_EQ(count(pageSQL), 2);
    QCoro::waitFor(browser.close());
}
