#include "ProfilerCore/TraceFile.h"

#include "Persistence/Lzfse.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

TraceEvent event(qint64 id, const QString& text) {
    TraceEvent e;
    e.id = id;
    e.kind = EventKind::sql_batch_completed;
    e.timestamp = 1705314030.123 + double(id) / 7; // fractions that need every digit
    e.startTime = e.timestamp - 0.0015;
    e.endTime = e.timestamp;
    e.durationMicros = 1500;
    e.text = text;
    e.applicationName = u"app/with/slashes"_s;
    return e;
}

TraceDocument document(int events) {
    TraceDocument d;
    d.header = {TraceFile::format,          1,     1765541109.123456, u"Local"_s, std::nullopt,
                TraceSetup::defaultSetup(), events};
    for (int i = 1; i <= events; ++i)
        d.events.push_back(event(i, u"SELECT \"x\" -- ünï\ncode\r\n"_s + QString::number(i)));
    d.skippedEvents = 3;
    d.truncated = true;
    return d;
}

const QByteArray header = R"({"format":"orvektrace","version":1,"savedAt":1765541109.5,"eventCount":2})";
const QByteArray line =
    R"({"id":1,"kind":"login","timestamp":1705314030.25,"startTime":1705314030.25,"text":"a\/b"})";

} // namespace

TEST(TraceFile, RoundTripsHeaderAndEventsAndWritesCompactLines) {
    const TraceDocument original = document(3);
    const QByteArray bytes = TraceFile::encode(original);
    auto read = TraceFile::decode(bytes);
    ASSERT_TRUE(read) << read.error().description().toStdString();
    EXPECT_EQ(read->header, original.header);
    EXPECT_EQ(read->events, original.events);
    EXPECT_EQ(read->skippedEvents, 0);
    EXPECT_FALSE(read->truncated);

    const QByteArray plain = *Lzfse::decode(bytes);
    const QList<QByteArray> lines = plain.split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_FALSE(plain.endsWith('\n'));
    EXPECT_FALSE(plain.contains('\r'));
    EXPECT_TRUE(lines[1].contains(R"("applicationName":"app\/with\/slashes")"));
    EXPECT_TRUE(lines[0].contains(R"("savedAt":1765541109.123456)"));
    EXPECT_FALSE(lines[0].contains("sessionName")); // absent, not null
    EXPECT_FALSE(lines[0].contains(": "));

    // No events: the header line alone.
    TraceDocument empty = document(0);
    EXPECT_EQ(Lzfse::decode(TraceFile::encode(empty))->count('\n'), 0);
}

TEST(TraceFile, ReaderChecksInOrderWithItsTexts) {
    const auto compressed = [](const QByteArray& plain) { return Lzfse::encode(plain); };
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<TraceFileError> error; // none: reads
        int events = 0;
    };
    const QByteArray withFive = R"({"format":"orvektrace","version":1,"savedAt":1,"eventCount":5})";
    const Case cases[] = {
        {"empty file", QByteArray(), TraceFileError::notATrace()},
        {"plain text without compression", header + '\n' + line + '\n' + line, TraceFileError::notATrace()},
        {"a stream cut short", compressed(header).chopped(6), TraceFileError::notATrace()},
        {"line feeds only", compressed("\n\n\n"), TraceFileError::notATrace()},
        {"no version", compressed(R"({"format":"orvektrace"})"), TraceFileError::notATrace()},
        {"capital format tag", compressed(R"({"format":"ORVEKTRACE","version":1})"),
         TraceFileError::notATrace()},
        {"newer version", compressed(R"({"format":"orvektrace","version":2})"),
         TraceFileError::newerVersion()},
        {"older version passes the probe, no event count",
         compressed(R"({"format":"orvektrace","version":0,"savedAt":1})"),
         TraceFileError::corrupt(u"the header can't be read"_s)},
        {"damaged third event behind empty lines",
         compressed(R"({"format":"orvektrace","version":1,"savedAt":1,"eventCount":3})"
                    "\n\n" +
                    line + "\n\n" + line + "\n{\"id\":3}"),
         TraceFileError::corrupt(u"event 3 can't be read"_s)},
        {"a line of spaces is an event", compressed(header + "\n" + line + "\n   \n" + line),
         TraceFileError::corrupt(u"event 2 can't be read"_s)},
        {"count differs", compressed(withFive + "\n" + line + "\n" + line + "\n" + line + "\n" + line),
         TraceFileError::corrupt(u"expected 5 events, found 4"_s)},
        // A small file that decodes to millions of short lines and claims as many events: refused
        // at its first line, before room for the claim is taken.
        {"a header claiming millions of events over short lines",
         compressed(R"({"format":"orvektrace","version":1,"savedAt":1,"eventCount":60000000})"
                    "\n" +
                    QByteArray(2000000, '\n').replace("\n", "{\n")),
         TraceFileError::corrupt(u"event 1 can't be read"_s)},
        {"one said, none found",
         compressed(R"({"format":"orvektrace","version":1,"savedAt":1,"eventCount":1})"),
         TraceFileError::corrupt(u"expected 1 events, found 0"_s)},
        {"final line feed, carriage returns, keys in any order",
         compressed(R"({"eventCount":2,"savedAt":3,"version":1,"format":"orvektrace","extra":[1]})"
                    "\r\n" +
                    line + "\r\n" + line + "\r\n"),
         std::nullopt, 2},
    };
    for (const auto& c : cases) {
        auto read = TraceFile::decode(c.bytes);
        if (c.error) {
            ASSERT_FALSE(read) << c.what;
            EXPECT_EQ(read.error(), *c.error) << c.what << ": " << read.error().description().toStdString();
        } else {
            ASSERT_TRUE(read) << c.what << ": " << read.error().description().toStdString();
            EXPECT_EQ(int(read->events.size()), c.events) << c.what;
            EXPECT_EQ(read->events.front().text, u"a/b"_s);
        }
    }
}

TEST(TraceFile, TheSizeLimitAcceptsExactlyItsBytes) {
    QByteArray plain = R"({"format":"orvektrace","version":1,"savedAt":1,"eventCount":0})";
    plain += QByteArray(100 - plain.size(), ' ');
    ASSERT_EQ(plain.size(), 100);
    EXPECT_TRUE(TraceFile::decode(Lzfse::encode(plain), 100));
    EXPECT_EQ(TraceFile::decode(Lzfse::encode(plain + ' '), 100).error(), TraceFileError::tooLarge());
    EXPECT_EQ(TraceFile::decompress(Lzfse::encode(plain + ' '), 100).error(), TraceFileError::tooLarge());
}
