// Event files on the server, read through FreeTDS against the TDS test server's Extended Events stand-in.
#include "ProfilerCore/ServerTraceFile.h"
#include "TextKit/ManualTimeSource.h"
#include "TraceServer.h"
#include "XEventsStandIn.h"

#include <QTimeZone>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

QString loginXML(int n) {
    return u"<event name=\"login\" package=\"sqlserver\" timestamp=\"2024-01-15T10:20:30.123Z\"><action "
           u"name=\"session_id\" package=\"sqlserver\"><value>"_s +
           QString::number(n) + u"</value></action></event>"_s;
}

class ServerTraceFileTest : public TraceServerTest {
protected:
    void SetUp() override {
        TraceServerTest::SetUp();
        server.addRule(xe.rule());
        connection = connect();
        ASSERT_TRUE(connection);
    }

    // Blocks of the given sizes, one event per row numbered from 1.
    void blocks(std::initializer_list<int> sizes,
                const QString& file = u"C:\\Logs\\system_health_0_1.xel"_s) {
        xe.with([&](XEventsState& s) {
            qint64 offset = 0;
            for (int size : sizes) {
                for (int i = 0; i < size; ++i)
                    s.rows.push_back({file, offset, loginXML(int(s.rows.size()) + 1)});
                offset += 4096;
            }
        });
    }

    std::vector<int> topsSent() const {
        std::vector<int> tops;
        const auto all = server.sessions();
        for (const auto& request : all.back().requests)
            if (request.text.startsWith(u"SELECT TOP ("_s))
                tops.push_back(request.text.mid(12).section(u')', 0, 0).toInt());
        return tops;
    }

    auto readAll(const QString& path, int pageSize, qint64 maxEvents,
                 std::vector<ServerTraceFileProgress>* seen = nullptr, std::stop_token cancel = {}) {
        return QCoro::waitFor(ServerTraceFile::read(
            path, connection, pageSize, maxEvents, time,
            [seen](ServerTraceFileProgress p) {
                if (seen) seen->push_back(p);
            },
            cancel));
    }

    XEventsStandIn xe;
    std::shared_ptr<SQLConnection> connection;
    // The clock the documents are dated by: a date no real clock reads now.
    std::shared_ptr<ManualTimeSource> time =
        std::make_shared<ManualTimeSource>(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
};

std::vector<qint64> spids(const TraceDocument& d) {
    std::vector<qint64> all;
    for (const auto& e : d.events)
        all.push_back(e.spid.value_or(-1));
    return all;
}

} // namespace

TEST_F(ServerTraceFileTest, FullPagesGiveBackTheirLastBlockAndOneBlockPagesDoubleTheSize) {
    blocks({2, 3, 1, 4, 2});
    std::vector<ServerTraceFileProgress> seen;
    auto read = readAll(u"C:\\Logs\\system_health*.xel"_s, 4, 1000, &seen);
    ASSERT_TRUE(read);
    EXPECT_EQ(spids(*read),
              (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})); // none twice, none lost
    EXPECT_EQ(topsSent(), (std::vector<int>{4, 4, 4, 4, 8}));
    EXPECT_EQ(seen, (std::vector<ServerTraceFileProgress>{{2, 0}, {5, 0}, {6, 0}, {12, 0}}));
    EXPECT_FALSE(read->truncated);
    EXPECT_EQ(read->header.format, TraceFile::format);
    EXPECT_EQ(read->header.savedAt, double(time->now().toMSecsSinceEpoch()) / 1000.0);
    EXPECT_EQ(read->header.eventCount, 12);
    EXPECT_EQ(read->header.sessionName, u"system_health*.xel"_s);
    EXPECT_EQ(read->header.connectionName, std::nullopt);
}

TEST_F(ServerTraceFileTest, SkipsWhatDoesNotParseAndStopsAtTheEventLimit) {
    xe.with([](XEventsState& s) {
        s.rows = {{u"/f.xel"_s, 0, loginXML(1)},
                  {u"/f.xel"_s, 0, QVariant()},
                  {u"/f.xel"_s, 0, u"<event"_s},
                  {u"/f.xel"_s, 0, loginXML(2)}};
    });
    struct Case {
        qint64 maxEvents;
        int pageSize;
        std::size_t events;
        bool truncated;
    };
    for (const Case c : {Case{2, 100, 2, false}, Case{1, 100, 1, true}, Case{0, 0, 0, true}}) {
        auto read = readAll(u"/f.xel"_s, c.pageSize, c.maxEvents);
        ASSERT_TRUE(read) << c.maxEvents;
        EXPECT_EQ(read->events.size(), c.events) << c.maxEvents;
        EXPECT_EQ(read->truncated, c.truncated) << c.maxEvents;
        EXPECT_EQ(read->header.sessionName, u"f.xel"_s);
    }
    auto all = readAll(u"/f.xel"_s, 100, 10);
    EXPECT_EQ(all->skippedEvents, 2);
}

TEST_F(ServerTraceFileTest, FailuresNameThePathOrPassOnUnchanged) {
    const QString path = u"/var/opt/mssql/log/none*.xel"_s;
    auto none = readAll(path, 10, 10);
    ASSERT_FALSE(none);
    EXPECT_EQ(
        std::get<ServerTraceFileError>(none.error()).description(),
        u"Couldn't open /var/opt/mssql/log/none*.xel on the server: no trace files match this path, or they're empty."_s);

    xe.with([](XEventsState& s) {
        s.readAnswers = {{XEventsStandIn::serverError(25718, u"The log file name \"x\" is invalid."_s),
                          test::TdsDone{{}, true}}};
    });
    auto refused = readAll(path, 10, 10);
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::get<ServerTraceFileError>(refused.error()),
              ServerTraceFileError::cannotOpen(path, u"The log file name \"x\" is invalid."_s));

    std::stop_source stop;
    stop.request_stop();
    blocks({1});
    auto cancelled = readAll(u"*.xel"_s, 10, 10, nullptr, stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(std::holds_alternative<TaskCancelled>(cancelled.error()));
}

TEST_F(ServerTraceFileTest, ACancelDuringTheReadEndsItBeforeTheNextPage) {
    blocks({2, 2, 2, 2});
    std::stop_source stop;
    int reports = 0;
    auto read = QCoro::waitFor(ServerTraceFile::read(
        u"C:\\Logs\\system_health*.xel"_s, connection, 3, 1000, time,
        [&](ServerTraceFileProgress) {
            ++reports;
            stop.request_stop(); // the user cancels while the first page is taken in
        },
        stop.get_token()));
    ASSERT_FALSE(read);
    EXPECT_TRUE(std::holds_alternative<TaskCancelled>(read.error()));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(topsSent(), std::vector<int>{3}); // no page asked for after the cancel
}

TEST_F(ServerTraceFileTest, ListsTheErrorLogFolderWhenTheServerCan) {
    xe.with([](XEventsState& s) {
        s.folder = {{u"/var/opt/mssql/log/system_health_0_2.xel"_s, qlonglong(2048),
                     u"2024-05-01T10:20:30.1234567"_s},
                    {QVariant(), qlonglong(1), QVariant()},
                    {u"/var/opt/mssql/log/x.xel"_s, QVariant(), u"2024-05-01T10:20:30"_s}};
    });
    auto listed = QCoro::waitFor(ServerTraceFile::listLogFolder(connection));
    ASSERT_TRUE(listed);
    ASSERT_TRUE(*listed);
    ASSERT_EQ((*listed)->size(), 2u);
    const ServerFileEntry& first = (**listed)[0];
    EXPECT_EQ(first.name(), u"system_health_0_2.xel"_s);
    EXPECT_EQ(first.sizeBytes, 2048);
    ASSERT_TRUE(first.modified);
    EXPECT_EQ(*first.modified,
              QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 123), QTimeZone::systemTimeZone()));
    EXPECT_EQ((**listed)[1].sizeBytes, 0);
    EXPECT_EQ((**listed)[1].modified, std::nullopt);
    EXPECT_EQ(batches().back(), ServerTraceFile::folderQuery(u"/var/opt/mssql/log"_s));

    struct Case {
        QVariant version;
        QVariant log;
        std::optional<QString> folder; // none: no listing
    };
    const Case cases[] = {
        {qlonglong(16), u"C:\\Data\\MSSQL\\Log\\ERRORLOG"_s, u"C:\\Data\\MSSQL\\Log"_s},
        {qlonglong(13), u"/var/opt/mssql/log/errorlog"_s, std::nullopt},
        {QVariant(), u"/var/opt/mssql/log/errorlog"_s, std::nullopt},
        {qlonglong(15), QVariant(), std::nullopt},
        {qlonglong(15), u"errorlog"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        xe.with([&](XEventsState& s) {
            s.majorVersion = c.version;
            s.errorLog = c.log;
        });
        auto result = QCoro::waitFor(ServerTraceFile::listLogFolder(connection));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->has_value(), c.folder.has_value()) << c.log.toString().toStdString();
        if (c.folder) {
            EXPECT_EQ(batches().back(), ServerTraceFile::folderQuery(*c.folder));
        }
    }

    // A listing the server refuses is no listing.
    xe.with([](XEventsState& s) {
        s.majorVersion = qlonglong(16);
        s.errorLog = u"/var/opt/mssql/log/errorlog"_s;
        s.folderError =
            XEventsStandIn::serverError(297, u"The user does not have permission to perform this action."_s);
    });
    auto refused = QCoro::waitFor(ServerTraceFile::listLogFolder(connection));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(*refused);
}

TEST(ServerFileEntry, NamesAreTheLastComponentWhateverTheSlash) {
    for (const auto& [path, name] : {std::pair{"C:\\Logs\\system_health_0_1.xel", "system_health_0_1.xel"},
                                     {"/var/opt/mssql/log/system_health_0_1.xel", "system_health_0_1.xel"},
                                     {"/var/log/", "log"},
                                     {"bare.xel", "bare.xel"}})
        EXPECT_EQ(ServerFileEntry::nameOf(QString::fromLatin1(path)), QString::fromLatin1(name)) << path;
}
