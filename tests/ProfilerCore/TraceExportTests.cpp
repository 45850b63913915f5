#include "ProfilerCore/TraceExport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Exports in a zone one hour ahead of UTC in December, as the worked example does.
class TraceExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = qgetenv("TZ");
        qputenv("TZ", "Europe/Paris");
        tzset();
    }
    void TearDown() override {
        if (m_saved.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_saved);
        tzset();
    }

private:
    QByteArray m_saved;
};

TraceEvent exportBatch(const QString& text) {
    TraceEvent e;
    e.kind = EventKind::sql_batch_completed;
    e.startTime = 1765541109.123; // 2025-12-12T12:05:09.123Z
    e.timestamp = e.startTime;
    e.durationMicros = 12345;
    e.cpuMicros = 1500;
    e.reads = 42;
    e.text = text;
    return e;
}

const std::vector<Column> exampleColumns{Column::event, Column::startTime,    Column::duration, Column::cpu,
                                         Column::reads, Column::databaseName, Column::text};

} // namespace

TEST_F(TraceExportTest, TheWorkedExampleInBothFormats) {
    EXPECT_EQ(TraceExport::csv({exportBatch(u"SELECT 1"_s)}, exampleColumns),
              QByteArray("\xEF\xBB\xBF"
                         "Event,Start Time,Duration (ms),CPU (ms),Reads,Database Name,Text\r\n"
                         "\"SQL:BatchCompleted\",2025-12-12T13:05:09.123,12.345,1.5,42,,\"SELECT 1\"\r\n"));
    EXPECT_EQ(TraceExport::json({exportBatch(u"SELECT 1"_s)}, exampleColumns),
              QByteArray("[\n  {\n    \"cpu\" : 1.5,\n    \"duration\" : 12.345,\n    \"event\" : "
                         "\"SQL:BatchCompleted\",\n    \"reads\" : 42,\n    \"startTime\" : "
                         "\"2025-12-12T13:05:09.123+01:00\",\n    \"text\" : \"SELECT 1\"\n  }\n]"));
}

TEST_F(TraceExportTest, TextsAreQuotedAndGuardedAgainstFormulas) {
    struct Case {
        QString text;
        const char* field;
    };
    const Case cases[] = {
        {u"=1+1"_s, "\"'=1+1\""},
        {u"  -2"_s, "\"'  -2\""},
        {u"\n+x"_s, "\"'\n+x\""},
        {u"\r\n@x"_s, "\"'\r\n@x\""},
        {u"\r\nabc"_s, "\"\r\nabc\""}, // a Windows line break is white space
        {u"\tx"_s, "\"'\tx\""},
        {u"\rx"_s, "\"'\rx\""},
        {u"say \"hi\""_s, "\"say \"\"hi\"\"\""},
        {u"   "_s, "\"   \""},
        {QString(), "\"\""},
        {u"a/b"_s, "\"a/b\""},
    };
    for (const auto& c : cases) {
        const QByteArray csv = TraceExport::csv({exportBatch(c.text)}, {Column::text});
        EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBFText\r\n") + c.field + "\r\n") << c.field;
    }
    TraceEvent negative = exportBatch(u"x"_s);
    negative.errorNumber = -5;
    EXPECT_EQ(TraceExport::csv({negative}, {Column::errorNumber}), QByteArray("\xEF\xBB\xBF"
                                                                              "Error\r\n-5\r\n"));
    // JSON keeps the text as it is, "/" unescaped.
    EXPECT_EQ(TraceExport::json({exportBatch(u"=1/\"2\""_s)}, {Column::text}),
              QByteArray("[\n  {\n    \"text\" : \"=1/\\\"2\\\"\"\n  }\n]"));
}

TEST_F(TraceExportTest, EdgesOfEventsColumnsAndNumbers) {
    EXPECT_EQ(TraceExport::csv({}, exampleColumns),
              QByteArray("\xEF\xBB\xBF"
                         "Event,Start Time,Duration (ms),CPU (ms),Reads,Database Name,Text\r\n"));
    EXPECT_EQ(TraceExport::json({}, exampleColumns), QByteArray("[\n\n]"));
    EXPECT_EQ(TraceExport::csv({exportBatch(u"x"_s), exportBatch(u"y"_s)}, {}),
              QByteArray("\xEF\xBB\xBF\r\n\r\n\r\n"));
    EXPECT_EQ(TraceExport::json({exportBatch(u"x"_s)}, {}), QByteArray("[\n  {\n\n  }\n]"));

    TraceEvent e = exportBatch(u"x"_s);
    e.durationMicros = 2000;
    e.cpuMicros = 1234;
    e.endTime.reset();
    EXPECT_EQ(TraceExport::csv({e}, {Column::duration, Column::cpu, Column::endTime, Column::cpu}),
              QByteArray("\xEF\xBB\xBF"
                         "Duration (ms),CPU (ms),End Time,CPU (ms)\r\n2,1.234,,1.234\r\n"));
    EXPECT_EQ(TraceExport::json({e}, {Column::duration, Column::cpu, Column::endTime, Column::cpu}),
              QByteArray("[\n  {\n    \"cpu\" : 1.234,\n    \"duration\" : 2\n  }\n]"));

    for (const auto& [millis, text] :
         {std::pair{12.345, "12.345"}, {1.5, "1.5"}, {2.0, "2"}, {0.0, "0"}, {100.0, "100"}})
        EXPECT_EQ(TraceExport::trimmedMilliseconds(millis), QString::fromLatin1(text));
    EXPECT_EQ(ExportFormats::fromRawValue(u"json"), ExportFormat::json);
    EXPECT_EQ(ExportFormats::fromRawValue(u"JSON"), std::nullopt);
    EXPECT_EQ(ExportFormats::fileExtension(ExportFormat::csv), u"csv"_s);
}
