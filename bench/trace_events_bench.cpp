// Captured events end to end: 400,000 event XML texts of a live trace's mix (batch and procedure
// completions with the six session actions and 200-character statements, errors, a few deadlocks)
// parsed and appended in batches of 500 to an event store of 200,000 events while a search and a row
// condition are in force. First, as the anchor, QXmlStreamReader reads the same texts to the end;
// then events per second and the resident bytes per stored event after 200,000 and 400,000 events.
// The last lines are the rate over the anchor's and "trace events/s: X" (goal: X > 100,000).
#include "Persistence/TraceSetup.h"
#include "ProfilerCore/EventStore.h"
#include "ProfilerCore/EventXMLParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a pool of synthetic event texts from a seeded random generator, then runs its timed
// phases over that one pool, which stays unchanged after it is built. The small text builders
// nest: values go into data and action elements, and those go into whole events. Memory is first
// sampled once the pool exists and the plain XML reading is over, so the later growth leaves the
// pool out. A run without arguments ends with a second, larger store fed with copies of the parsed
// events. The exit code reports whether the parser accepted the texts.
constexpr qsizetype kDefaultEvents = 400'000;
// Event counts are kept to multiples of this, so the loops fill whole batches and need no code for
// a short last one.
constexpr qsizetype kBatch = 500;
// Must stay a multiple of kBatch: the first memory sample is taken when the running total equals
// this number exactly, here after 400 batches.
constexpr qsizetype kCapacity = 200'000;
constexpr int kPool = 4000; // distinct texts, cycled

// Reads the resident set from Linux's proc file, which gives it in kB: "VmRSS:   2048 kB" loses
// its six-character label, is trimmed and cut at the space, and 2048 * 1024 gives 2,097,152.
// Returns 0 if the file can't be opened or has no such line.
double residentBytes() {
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() * 1024.0;
    return 0;
}

// The value goes in unescaped, so callers pass text that is already valid XML content. The
// deadlock event depends on this to nest a whole element tree inside the value.
QString data(const QString& name, const QString& type, const QString& value) {
    return u"<data name=\""_s + name + u"\"><type name=\""_s + type +
           u"\" package=\"package0\"></type><value>"_s + value + u"</value></data>"_s;
}

// Takes its value unescaped as well, and declares the type as unicode_string even for numbers such
// as the session id.
QString action(const QString& name, const QString& value) {
    return u"<action name=\""_s + name +
           u"\" package=\"sqlserver\"><type name=\"unicode_string\" "
           u"package=\"package0\"></type><value>"_s +
           value + u"</value></action>"_s;
}

QString sessionActions(QRandomGenerator& random) {
    // The bound passed to random.bounded() below must match the number of entries here, as it is
    // written out by hand; the same holds for databases.
    static const QString apps[] = {u"Core Microsoft SqlClient Data Provider"_s, u"Orders API"_s,
                                   u"Microsoft SQL Server Management Studio - Query"_s,
                                   u"Microsoft SQL Server Management Studio"_s, u"Billing Service"_s};
    static const QString databases[] = {u"Sales"_s, u"Billing"_s, u"master"_s, u"Warehouse"_s};
    // bounded() excludes its upper limit, so session ids run from 51 to 250, client process ids
    // from 1000 to 60999 and hosts from web-00 to web-11.
    return action(u"session_id"_s, QString::number(51 + random.bounded(200))) +
           action(u"server_principal_name"_s, u"app_user"_s) +
           action(u"database_name"_s, databases[random.bounded(4)]) +
           action(u"client_pid"_s, QString::number(1000 + random.bounded(60000))) +
           action(u"client_hostname"_s, u"web-%1"_s.arg(random.bounded(12), 2, 10, QLatin1Char('0'))) +
           action(u"client_app_name"_s, apps[random.bounded(5)]);
}

// A statement of about 200 characters with its own literals, entities as the server writes them.
QString statement(QRandomGenerator& random) {
    const int shape = random.bounded(4);
    const QString id = QString::number(random.bounded(1'000'000));
    // The four shapes are equally likely. Their comparison operators are written as entities
    // because the text lands in an XML value unescaped; a bare < would break the event.
    switch (shape) {
    case 0:
        return u"SELECT o.OrderID, o.CustomerID, o.OrderDate, o.Status, c.Name FROM dbo.Orders AS o INNER "
               u"JOIN "
               u"dbo.Customers AS c ON c.CustomerID = o.CustomerID WHERE o.OrderID = "_s +
               id + u" AND o.Status &lt;&gt; N'Cancelled' ORDER BY o.OrderDate DESC"_s;
    case 1:
        return u"UPDATE dbo.Inventory SET Quantity = Quantity - "_s + QString::number(random.bounded(10)) +
               u", LastChanged = SYSUTCDATETIME() WHERE ProductID = "_s + id +
               u" AND WarehouseID IN (1, 2, 3, 4) AND Quantity &gt;= 1; -- reserve stock for the order line"_s;
    case 2:
        return u"INSERT INTO dbo.AuditLog (EventType, EntityID, Payload, CreatedAt) VALUES (N'OrderPlaced', "_s +
               id + u", N'{\"source\":\"api\",\"items\":"_s + QString::number(random.bounded(20)) +
               u"}', SYSUTCDATETIME()), (N'Stock', "_s + id + u", N'{}', SYSUTCDATETIME())"_s;
    default:
        return u"exec sp_executesql N'SELECT TOP (@n) p.ProductID, p.Name, p.ListPrice FROM dbo.Products AS "
               u"p WHERE "
               u"p.CategoryID = @c AND p.ListPrice &lt; @max ORDER BY p.ListPrice',N'@n int,@c int,@max money',@n=20,@c="_s +
               id + u",@max=100"_s;
    }
}

// The index sets the minute and second, so 3725 gives 10:02:05, and the clock wraps after 3600
// events. The seven-digit fraction is random, so stamps are not strictly tied to the index.
QString eventText(QRandomGenerator& random, int i) {
    const QString stamp = u"2024-01-15T10:%1:%2.%3Z"_s.arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                              .arg(i % 60, 2, 10, QLatin1Char('0'))
                              .arg(random.bounded(10'000'000), 7, 10, QLatin1Char('0'));
    // One roll out of 1000 picks the kind: 0-1 a deadlock (0.2%), 2-59 an error (5.8%), 60-529 a
    // batch (47%) and 530-999 a procedure call (47%).
    const int roll = random.bounded(1000);
    QString inner;
    QString name;
    if (roll < 2) {
        name = u"xml_deadlock_report"_s;
        inner = data(
            u"xml_report"_s, u"xml"_s,
            u"<deadlock><victim-list><victimProcess id=\"process1\"/></victim-list><process-list>"
            u"<process id=\"process1\" spid=\"57\" waittime=\"3000\"><inputbuf>UPDATE t SET a = 1</inputbuf>"
            u"</process><process id=\"process2\" spid=\"58\"><inputbuf>UPDATE u SET b = "
            u"2</inputbuf></process>"
            u"</process-list><resource-list/></deadlock>"_s);
        // Returns early, so a deadlock carries no session actions and draws no statistics from the
        // generator.
        return u"<event name=\""_s + name + u"\" package=\"sqlserver\" timestamp=\""_s + stamp + u"\">"_s +
               inner + u"</event>"_s;
    }
    // Drawn before the kind is settled, so an error event uses up these random values too without
    // carrying them. Moving this into the branches would change the texts that follow.
    const QString stats = data(u"cpu_time"_s, u"uint64"_s, QString::number(random.bounded(50'000))) +
                          data(u"duration"_s, u"uint64"_s, QString::number(random.bounded(2'000'000))) +
                          data(u"physical_reads"_s, u"uint64"_s, QString::number(random.bounded(5))) +
                          data(u"logical_reads"_s, u"uint64"_s, QString::number(random.bounded(20'000))) +
                          data(u"writes"_s, u"uint64"_s, QString::number(random.bounded(10))) +
                          data(u"row_count"_s, u"uint64"_s, QString::number(random.bounded(100)));
    if (roll < 60) {
        name = u"error_reported"_s;
        inner =
            data(u"error_number"_s, u"int32"_s, u"2627"_s) + data(u"severity"_s, u"int32"_s, u"14"_s) +
            data(u"message"_s, u"unicode_string"_s,
                 u"Violation of PRIMARY KEY constraint 'PK_Orders'. Cannot insert duplicate key in object "
                 u"'dbo.Orders'."_s) +
            action(u"sql_text"_s, statement(random));
    } else if (roll < 530) {
        name = u"sql_batch_completed"_s;
        // Written out by hand because this element has a text child next to its value, which
        // data() can't produce. Rolls 60-79 carry the short connection reset instead of a
        // statement.
        inner = stats +
                u"<data name=\"result\"><type name=\"call_result_type\" "
                u"package=\"package0\"></type><value>0</value>"
                u"<text><![CDATA[OK]]></text></data>"_s +
                data(u"batch_text"_s, u"unicode_string"_s,
                     roll < 80 ? u"exec sp_reset_connection"_s : statement(random));
    } else {
        name = u"rpc_completed"_s;
        inner = stats + data(u"object_name"_s, u"unicode_string"_s, u"sp_executesql"_s) +
                data(u"statement"_s, u"unicode_string"_s, statement(random));
    }
    return u"<event name=\""_s + name + u"\" package=\"sqlserver\" timestamp=\""_s + stamp + u"\">"_s +
           inner + sessionActions(random) + u"</event>"_s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A smaller count on the command line, for profiling, runs the parse-and-store part alone.
    const qsizetype kEvents =
        argc > 1 ? std::max(kBatch, QByteArray(argv[1]).toLongLong() / kBatch * kBatch) : kDefaultEvents;
    // True only without an argument. Giving a count, even the default one, skips the million-event
    // part; the count is rounded down to whole batches with a minimum of one, so 1234 becomes 1000
    // and 200 becomes 500.
    const bool storeAlone = argc <= 1;
    // A fixed seed makes repeated runs of the same build measure the same texts.
    QRandomGenerator random(20241214);
    std::vector<QString> pool;
    pool.reserve(kPool);
    qsizetype poolBytes = 0;
    for (int i = 0; i < kPool; ++i) {
        pool.push_back(eventText(random, i));
        poolBytes += pool.back().toUtf8().size();
    }
    std::printf("%lld event texts of a live mix, %d distinct, average %.0f bytes of UTF-8\n",
                static_cast<long long>(kEvents), kPool, double(poolBytes) / kPool);

    QElapsedTimer timer;
    timer.start();
    qint64 tokens = 0;
    for (qsizetype i = 0; i < kEvents; ++i) {
        QXmlStreamReader reader(pool[size_t(i % kPool)]);
        // atEnd() also turns true on a parse error, so a malformed text ends its loop instead of
        // spinning.
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
    }
    const double anchorSeconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("anchor: QXmlStreamReader reads them to the end in %.0f ms: %.0f texts/s (%lld tokens)\n",
                anchorSeconds * 1000, double(kEvents) / anchorSeconds, static_cast<long long>(tokens));

    const double baseline = residentBytes();
    EventStore store(kCapacity);
    // Set before the first append, so the filtering of incoming events falls inside the measured
    // time.
    store.setView(
        u"orders"_s,
        {RowCondition{QUuid::createUuid(), true, Column::duration, RowConditionOp::greaterOrEqual, u"1"_s}},
        Columns::defaultVisible(), TraceSetup::defaultSetup().hiddenNoise());
    // Stays 0 in a run of fewer than 200,000 events.
    double perEventAt200k = 0;
    qint64 parsedNs = 0, failed = 0;
    for (qsizetype done = 0; done < kEvents; done += kBatch) {
        // Restarted per batch and summed, which keeps the memory sampling at the end of the loop
        // body off the clock.
        timer.restart();
        std::vector<TraceEvent> batch;
        batch.reserve(size_t(kBatch));
        for (qsizetype i = done; i < done + kBatch; ++i) {
            auto event = EventXMLParser::parse(pool[size_t(i % kPool)]);
            if (event)
                batch.push_back(std::move(*event));
            else
                ++failed;
        }
        store.append(std::move(batch));
        parsedNs += timer.nsecsElapsed();
        if (done + kBatch == kCapacity) perEventAt200k = (residentBytes() - baseline) / double(store.count());
    }
    // Divides by the events the store holds now, not by the number appended.
    const double perEventAt400k = (residentBytes() - baseline) / double(store.count());
    const double seconds = double(parsedNs) / 1e9;
    const double rate = double(kEvents) / seconds;
    std::printf(
        "parsed and stored %lld events in %.0f ms (%lld unparsable): %.0f events/s; %lld stored, %lld "
        "visible, %lld hidden as noise\n",
        static_cast<long long>(kEvents), seconds * 1000, static_cast<long long>(failed), rate,
        static_cast<long long>(store.count()), static_cast<long long>(store.visibleCount()),
        static_cast<long long>(store.hiddenNoise()));
    std::printf("resident bytes per stored event: %.0f after 200,000 events, %.0f after 400,000\n",
                perEventAt200k, perEventAt400k);
    if (storeAlone) {
        // The store alone at a million events: each 500-event append once full (the parsed events
        // copied from the pool with texts of their own, outside the clock), and a search's re-filter over all of them.
        std::vector<TraceEvent> parsed;
        // Unparsable texts are left out, so the loop below wraps its index at parsed.size() rather
        // than at kPool.
        for (const QString& text : pool)
            if (auto event = EventXMLParser::parse(text)) parsed.push_back(std::move(*event));
        constexpr qsizetype kMillion = 1'000'000;
        EventStore big(kMillion);
        std::vector<double> appends;
        // The first 1,000,000 events fill the store; the 200,000 after them give 400 timed
        // appends.
        for (qsizetype done = 0; done < kMillion + 200'000; done += kBatch) {
            std::vector<TraceEvent> batch;
            batch.reserve(size_t(kBatch));
            for (qsizetype i = done; i < done + kBatch; ++i) {
                batch.push_back(parsed[size_t(i) % parsed.size()]);
                // A text of its own, as a capture's events have, freed when the store drops it.
                if (batch.back().text) batch.back().text = *batch.back().text + u" -- "_s + QString::number(i);
            }
            timer.restart();
            big.append(std::move(batch));
            // At done == kMillion the earlier batches have already delivered a full million, so
            // this is the first append that meets a full store.
            if (done >= kMillion) appends.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(appends.begin(), appends.end());
        timer.restart();
        big.setSearch(u"OrderID = 4711"_s, Columns::defaultVisible());
        const double searchMs = double(timer.nsecsElapsed()) / 1e6;
        std::printf(
            "store of 1,000,000: a 500-event append once full median %.2f ms, slowest %.2f ms; a search "
            "re-filter %.1f ms\n",
            appends[appends.size() / 2], appends.back(), searchMs);
    }
    std::printf("trace events/s over the anchor's texts/s: %.2fx\n",
                rate / (double(kEvents) / anchorSeconds));
    std::printf("trace events/s: %.0f\n", rate);
    // A single unparsable text makes the run fail, since the rate counts such texts as handled
    // events.
    return failed == 0 ? 0 : 1;
}
