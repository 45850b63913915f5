#include "ProfilerCore/EventCatalog.h"
#include "ProfilerCore/TraceEvent.h"
#include "ProfilerCore/TraceFile.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimeZone>

#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

TraceEvent event(EventKind kind = EventKind::sql_batch_completed) {
    TraceEvent e;
    e.kind = kind;
    e.timestamp = 1705314030.0;
    e.startTime = e.timestamp;
    return e;
}

QJsonValue parseJson(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(TraceEvent, NumbersShowAsTheGridWritesThem) {
    struct Case {
        qint64 value;
        const char* grouped;
        const char* milliseconds;
    };
    const Case cases[] = {
        {0, "0", "0"},
        {999, "999", "0.999"},
        {1000, "1,000", "1"},
        {2000, "2,000", "2"},
        {1500, "1,500", "1.5"},
        {50, "50", "0.05"},
        {1, "1", "0.001"},
        {1234567, "1,234,567", "1,234.567"},
        {1000500, "1,000,500", "1,000.5"},
        {-1500, "-1,500", "-1.5"},
        {-500, "-500", "-0.5"},
        {-1234, "-1,234", "-1.234"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TraceText::grouped(c.value), QString::fromUtf8(c.grouped)) << c.value;
        EXPECT_EQ(TraceText::milliseconds(c.value), QString::fromUtf8(c.milliseconds)) << c.value;
    }
}

TEST(TraceEvent, DisplayValuesPerColumn) {
    TraceEvent e = event();
    e.durationMicros = 1;
    e.reads = 1234567;
    e.spid = 12345;
    e.clientProcessID = -7;
    e.applicationName = u"  app  "_s;
    EXPECT_EQ(e.displayValue(Column::event), u"SQL:BatchCompleted"_s);
    EXPECT_EQ(e.displayValue(Column::duration), u"0.001"_s);
    EXPECT_EQ(e.displayValue(Column::cpu), QString()); // absent, not 0
    EXPECT_EQ(e.displayValue(Column::reads), u"1,234,567"_s);
    EXPECT_EQ(e.displayValue(Column::spid), u"12345"_s);
    EXPECT_EQ(e.displayValue(Column::clientProcessID), u"-7"_s);
    EXPECT_EQ(e.displayValue(Column::applicationName), u"  app  "_s);
    EXPECT_EQ(e.displayValue(Column::endTime), QString());
    EXPECT_FALSE(e.displayValue(Column::startTime).isEmpty());
    e.durationMicros = 0;
    EXPECT_EQ(e.displayValue(Column::duration), u"0"_s);
}

TEST(TraceEvent, TimeOfDayCutsToMilliseconds) {
    const QDateTime local(QDate(2024, 1, 15), QTime(14, 3, 7), Qt::LocalTime);
    const double seconds = double(local.toSecsSinceEpoch());
    EXPECT_EQ(TraceText::timeOfDay(seconds + 0.123456), u"14:03:07.123"_s);
    EXPECT_EQ(TraceText::timeOfDay(seconds + 0.9999), u"14:03:07.999"_s);
    EXPECT_EQ(TraceText::timeOfDay(seconds + 0.123), u"14:03:07.123"_s);
    EXPECT_EQ(TraceText::timeOfDay(seconds), u"14:03:07.000"_s);
}

TEST(TraceEvent, StatementGridText) {
    EXPECT_EQ(TraceText::gridText(u" \t\r\n "), QString());
    EXPECT_EQ(TraceText::gridText(u"SELECT  a,\tb\r\n  FROM t\n\tWHERE  x = 1\n"),
              u"SELECT a, b FROM t WHERE x = 1"_s);
    const QString exact(2000, u'x');
    EXPECT_EQ(TraceText::gridText(exact), exact);
    const QString longer(2001, u'x');
    EXPECT_EQ(TraceText::gridText(longer), QString(2000, u'x') + u'…');
    // Counted in user-perceived characters: 2000 flags (two code points each) stay whole.
    QString flags;
    for (int i = 0; i < 2000; ++i)
        flags += u"🇫🇷"_s;
    EXPECT_EQ(TraceText::gridText(flags), flags);
    EXPECT_EQ(TraceText::gridText(flags + u"🇩🇪"_s), flags + u'…');
    // Past 8000 characters the text is always cut, however short it collapses.
    const QString spaced = u"SELECT 1"_s + QString(8000, u' ') + u"FROM t"_s;
    EXPECT_EQ(TraceText::gridText(spaced), u"SELECT 1…"_s);
    // A CRLF is one character: 7999 characters of CRLF then "x" is 8000 and not cut.
    QString crlf;
    for (int i = 0; i < 7999; ++i)
        crlf += u"\r\n"_s;
    EXPECT_EQ(TraceText::gridText(crlf + u'x'), u"x"_s);
}

TEST(TraceEvent, ColumnsAndTheirTable) {
    EXPECT_EQ(Columns::allCases.size(), 20u);
    EXPECT_EQ(Columns::fromRawValue(u"duration"), Column::duration);
    EXPECT_EQ(Columns::fromRawValue(u"Duration"), std::nullopt);
    EXPECT_EQ(Columns::displayName(Column::duration), u"Duration (ms)"_s);
    EXPECT_EQ(Columns::displayName(Column::errorNumber), u"Error"_s);
    int numeric = 0, actions = 0;
    for (Column c : Columns::allCases) {
        numeric += Columns::isNumeric(c);
        actions += Columns::xeAction(c).has_value();
        EXPECT_EQ(Columns::fromRawValue(Columns::rawValue(c)), c);
    }
    EXPECT_EQ(numeric, 10);
    EXPECT_EQ(actions, 6);
    EXPECT_EQ(Columns::xeAction(Column::spid), u"sqlserver.session_id"_s);
    EXPECT_TRUE(Columns::isMicroseconds(Column::cpu));
    EXPECT_FALSE(Columns::isMicroseconds(Column::reads));
    EXPECT_EQ(Columns::defaultVisible(),
              (std::vector{Column::event, Column::startTime, Column::duration, Column::cpu, Column::reads,
                           Column::writes, Column::spid, Column::applicationName, Column::databaseName,
                           Column::text}));
}

TEST(TraceEvent, JsonRoundTripAndRequiredKeys) {
    TraceEvent e = event(EventKind::rpc_completed);
    e.id = 42;
    e.timestamp = 1705314030.1234567;
    e.startTime = e.timestamp - 1.5;
    e.endTime = e.timestamp;
    e.durationMicros = 1500000;
    e.text = u"exec dbo.p @a = 1"_s;
    e.deadlockXML = u"<deadlock/>"_s;
    const QJsonObject json = e.toJson();
    EXPECT_FALSE(json.contains(u"cpuMicros"_s));
    EXPECT_EQ(json.value(u"kind"_s), u"rpc_completed"_s);
    EXPECT_EQ(TraceEvent::fromJson(json), e);

    const auto noEnd = TraceEvent::fromJson(parseJson(
        R"({"id":1,"kind":"sql_batch_completed","timestamp":1.5,"startTime":1.5,"cpuMicros":null,"extra":1})"));
    ASSERT_TRUE(noEnd.has_value());
    EXPECT_EQ(noEnd->endTime, std::nullopt);
    EXPECT_EQ(noEnd->cpuMicros, std::nullopt);
    EXPECT_FALSE(TraceEvent::fromJson(parseJson(R"({"id":1,"kind":"sql_batch_completed","timestamp":1.5})")));
    EXPECT_FALSE(TraceEvent::fromJson(
        parseJson(R"({"id":1,"kind":"SQL:BatchCompleted","timestamp":1,"startTime":1})")));
    EXPECT_FALSE(TraceEvent::fromJson(parseJson(R"({"kind":"login","timestamp":1,"startTime":1})")));
    EXPECT_FALSE(TraceEvent::fromJson(
        parseJson(R"({"id":1,"kind":"login","timestamp":1,"startTime":1,"reads":1.5})")));
}

// The packed fields keep every value apart from absence: the extremes of 64 bits, zero, an empty
// text and a present-but-null one; each through JSON and the file alike.
TEST(TraceEvent, EveryFieldRoundTripsWithItsExtremes) {
    struct Case {
        const char* name;
        std::optional<qint64> number;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"zero and empty", 0, u""_s},
        {"null text", -1, QString()},
        {"lowest", std::numeric_limits<qint64>::min(), u"\u00E9t\u00E9 \U0001F600"_s},
        {"highest", std::numeric_limits<qint64>::max(), u"x"_s},
    };
    const std::vector<OptionalInteger TraceEvent::*> numbers = {
        &TraceEvent::durationMicros, &TraceEvent::cpuMicros, &TraceEvent::reads, &TraceEvent::physicalReads,
        &TraceEvent::writes,         &TraceEvent::rowCount,  &TraceEvent::spid,  &TraceEvent::clientProcessID,
        &TraceEvent::errorNumber,    &TraceEvent::severity};
    const std::vector<OptionalText TraceEvent::*> texts = {
        &TraceEvent::applicationName, &TraceEvent::databaseName, &TraceEvent::loginName,
        &TraceEvent::hostName,        &TraceEvent::text,         &TraceEvent::message,
        &TraceEvent::objectName,      &TraceEvent::deadlockXML};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceEvent e = event(EventKind::error_reported);
        e.id = 7;
        e.endTime = e.timestamp;
        for (std::size_t i = 0; i < numbers.size(); ++i)
            e.*numbers[i] =
                c.number ? std::optional(*c.number - qint64(i) * (*c.number < 0 ? -1 : 1)) : std::nullopt;
        for (std::size_t i = 0; i < texts.size(); ++i)
            e.*texts[i] = c.text
                              ? std::optional(*c.text + (c.text->isEmpty() ? QString() : QString::number(i)))
                              : std::nullopt;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_EQ((e.*numbers[i]).has_value(), c.number.has_value()) << i;
            if (c.number) {
                EXPECT_EQ(*(e.*numbers[i]) + qint64(i) * (*c.number < 0 ? -1 : 1), *c.number) << i;
            }
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ((e.*texts[i]).has_value(), c.text.has_value()) << i;
            if (c.text && c.text->isEmpty()) {
                EXPECT_TRUE((e.*texts[i])->isEmpty()) << i;
            }
        }
        const auto read = TraceEvent::fromJson(
            QJsonDocument::fromJson(QJsonDocument(e.toJson()).toJson(QJsonDocument::Compact)).object());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, e);
        for (std::size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(std::optional<qint64>((*read).*numbers[i]), std::optional<qint64>(e.*numbers[i])) << i;
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(std::optional<QString>((*read).*texts[i]), std::optional<QString>(e.*texts[i])) << i;

        TraceDocument document;
        document.header.format = TraceFile::format;
        document.header.version = TraceFile::version;
        document.header.eventCount = 1;
        document.events = {e};
        const auto file = TraceFile::decode(TraceFile::encode(document));
        ASSERT_TRUE(file.has_value());
        ASSERT_EQ(file->events.size(), 1u);
        EXPECT_EQ(file->events[0], e);
    }
}

// A copied event shares its texts (one holder, counted) and an assignment to the copy leaves the
// original as it was.
TEST(TraceEvent, CopiesShareTextsAndAssignmentsStayApart) {
    TraceEvent a = event();
    a.text = u"SELECT 1"_s;
    a.databaseName = u"Shop"_s;
    a.reads = 12;
    TraceEvent b = a;
    EXPECT_TRUE(b.text.sharesWith(a.text));
    EXPECT_TRUE(b.databaseName.sharesWith(a.databaseName));
    EXPECT_EQ(b, a);
    b.text = u"SELECT 2"_s;
    b.databaseName.reset();
    b.reads = std::nullopt;
    EXPECT_EQ(*a.text, u"SELECT 1"_s);
    EXPECT_EQ(a.databaseName, u"Shop"_s);
    EXPECT_EQ(a.reads, 12);
    EXPECT_EQ(*b.text, u"SELECT 2"_s);
    EXPECT_FALSE(b.databaseName);
    EXPECT_FALSE(b.reads);
    EXPECT_NE(b, a);
    // Moved from, a text is absent; the holder goes with it.
    TraceEvent c = std::move(b);
    EXPECT_EQ(*c.text, u"SELECT 2"_s);
    EXPECT_FALSE(b.text); // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(a.text.value_or(u"none"_s), u"SELECT 1"_s);
    EXPECT_EQ(c.databaseName.value_or(u"none"_s), u"none"_s);
}

TEST(EventCatalog, KindsNamesAndGroups) {
    EXPECT_EQ(EventKinds::allCases.size(), 17u);
    EXPECT_EQ(EventKinds::fromRawValue(u"sql_batch_completed"), EventKind::sql_batch_completed);
    EXPECT_EQ(EventKinds::fromRawValue(u"SQL:BatchCompleted"), std::nullopt);
    EXPECT_EQ(EventKinds::fromRawValue(u"SQL_BATCH_COMPLETED"), std::nullopt);
    EXPECT_EQ(EventKinds::xeName(EventKind::xml_deadlock_report), u"sqlserver.xml_deadlock_report"_s);
    EXPECT_EQ(EventKinds::profilerName(EventKind::sort_warning), u"Sort Warnings"_s);
    EXPECT_EQ(EventKinds::profilerName(EventKind::hash_warning), u"Hash Warning"_s);
    EXPECT_EQ(EventKinds::profilerName(EventKind::existing_connection), u"ExistingConnection"_s);
    EXPECT_EQ(EventKinds::profilerName(EventKind::xml_deadlock_report), u"Deadlock graph"_s);
    EXPECT_EQ(EventKinds::profilerName(EventKind::error_reported), u"User Error Message"_s);
    int completed = 0;
    for (EventKind k : EventKinds::allCases) {
        completed += EventKinds::isCompleted(k);
        EXPECT_EQ(EventKinds::fromRawValue(EventKinds::rawValue(k)), k);
    }
    EXPECT_EQ(completed, 5);
    EXPECT_TRUE(EventKinds::isCompleted(EventKind::attention));
    EXPECT_EQ(EventKinds::defaultSet(),
              (std::set{EventKind::rpc_completed, EventKind::sql_batch_completed, EventKind::error_reported,
                        EventKind::attention, EventKind::xml_deadlock_report}));

    EXPECT_EQ(EventGroups::events(EventGroup::locks), std::vector{EventKind::xml_deadlock_report});
    EXPECT_EQ(EventGroups::displayName(EventGroup::tsql), u"T-SQL"_s);
    std::multiset<EventKind> all;
    for (EventGroup g : EventGroups::allCases)
        for (EventKind k : EventGroups::events(g))
            all.insert(k);
    EXPECT_EQ(all, std::multiset<EventKind>(EventKinds::allCases.begin(), EventKinds::allCases.end()));
    EXPECT_EQ(EventGroups::allCases[3], EventGroup::locks);
}

TEST(EventCatalog, FieldsActionsAndFilterFields) {
    EXPECT_TRUE(EventKinds::fields(EventKind::login).empty());
    ASSERT_EQ(EventKinds::fields(EventKind::attention).size(), 1u);
    EXPECT_EQ(EventKinds::field(EventKind::attention, Column::duration), u"duration"_s);
    EXPECT_EQ(EventKinds::field(EventKind::rpc_completed, Column::reads), u"logical_reads"_s);
    EXPECT_EQ(EventKinds::field(EventKind::rpc_completed, Column::objectName), u"object_name"_s);
    EXPECT_EQ(EventKinds::field(EventKind::sql_statement_completed, Column::objectName), std::nullopt);
    EXPECT_EQ(EventKinds::fields(EventKind::sql_batch_completed).size(), 7u);

    struct Case {
        EventKind kind;
        bool sqlText;
        std::optional<QString> filterField;
    };
    const Case cases[] = {
        {EventKind::missing_column_statistics, true, std::nullopt},
        {EventKind::xml_deadlock_report, false, std::nullopt},
        {EventKind::error_reported, true, std::nullopt},
        {EventKind::sql_batch_starting, false, u"batch_text"_s},
        {EventKind::rpc_completed, false, u"statement"_s},
        {EventKind::login, true, std::nullopt},
        {EventKind::sort_warning, true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EventKinds::collectsSQLTextAction(c.kind), c.sqlText) << int(c.kind);
        EXPECT_EQ(EventKinds::textFilterField(c.kind), c.filterField) << int(c.kind);
        EXPECT_EQ(EventKinds::ignoresServerFilters(c.kind), c.kind == EventKind::xml_deadlock_report);
    }
}
