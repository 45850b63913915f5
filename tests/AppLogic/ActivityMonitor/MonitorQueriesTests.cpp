/*
 * Checks how result rows become typed monitor values and how the query texts are put together,
 * with no server involved. Rows are built by hand with chosen value types, so the tests can mix
 * absent columns, NULLs, text in number columns and odd spellings. Several MonitorQueries names
 * work in both directions: called without rows they give the SQL text, called with rows they read
 * them. The readers differ in strictness, and the tests pin which rows are dropped, which are kept
 * with defaults and which values are refused.
 */
#include "AppLogic/ActivityMonitor/MonitorQueries.h"
#include "AppLogic/ServerState/ServerStateRows.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Names and values are parallel lists, so a cell's name and value share one index. A name left out
// gives a row without that column, which is a different input from a column holding NULL.
SQLRow row(std::initializer_list<std::pair<QString, SQLValue>> cells) {
    SQLRow r;
    for (const auto& [name, value] : cells) {
        r.columns.push_back(name);
        r.values.push_back(value);
    }
    return r;
}

SQLValue i(std::int64_t v) {
    return SQLValue::fromInt(v);
}
SQLValue s(const QString& v) {
    return SQLValue::fromString(v);
}

TEST(MonitorQueries, ProcessRowsFollowTheReadingRules) {
    const std::vector<SQLRow> rows = {
        row({{u"SESSION_ID"_s, i(58)},
             {u"login_name"_s, s(u" \tsa\t "_s)},
             {u"program_name"_s, s(u"app\n"_s)},
             {u"blocking_session_id"_s, i(-2)},
             {u"is_user_process"_s, SQLValue()},
             {u"cpu_time"_s, s(u"12"_s)},
             {u"reads"_s, s(u"many"_s)},
             {u"plan_handle"_s, s(u"0x06000500AbCd"_s)},
             {u"login_time_ms"_s, i(123)}}),
        row({{u"session_id"_s, SQLValue()}}),
        row({{u"session_id"_s, s(u"x"_s)}}),
        row({{u"session_id"_s, i(51)},
             {u"blocking_session_id"_s, i(0)},
             {u"is_user_process"_s, i(0)},
             {u"plan_handle"_s, s(u"0X06"_s)},
             {u"memory_kb"_s, SQLValue::fromDouble(2.5)}}),
    };
    // NULL and the text "x" are no session ids, so four rows give two sessions. They come back
    // ordered by id, 51 before 58, and SESSION_ID is found although its case differs.
    const auto sessions = MonitorQueries::processes(rows);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].sessionID, 51);
    // A blocking id of 0 means that nobody blocks the session and reads as no value, while the -2
    // of session 58 is kept.
    EXPECT_EQ(sessions[0].blockedBy, std::nullopt);
    EXPECT_FALSE(sessions[0].isUserProcess);
    EXPECT_EQ(sessions[0].planHandle, std::nullopt);
    // 2.5 is rounded to 3, not cut to 2.
    EXPECT_EQ(sessions[0].memoryKB, 3);
    EXPECT_EQ(sessions[1].login, u"sa"_s);
    EXPECT_EQ(sessions[1].program, u"app\n"_s); // line breaks stay
    EXPECT_EQ(sessions[1].blockedBy, -2);
    // NULL counts as a user process; the explicit 0 of session 51 clears the flag.
    EXPECT_TRUE(sessions[1].isUserProcess);
    // Text in a number column is parsed: "12" gives 12, and "many", which is no number, gives 0.
    EXPECT_EQ(sessions[1].cpuMs, 12);
    EXPECT_EQ(sessions[1].reads, 0);
    EXPECT_EQ(sessions[1].planHandle, u"0x06000500AbCd"_s);
    EXPECT_EQ(sessions[1].loginTimeMs, 123);
    EXPECT_EQ(sessions[1].host, u""_s);
}

TEST(MonitorQueries, PlanHandlesAreAsciiHexOnly) {
    const QString digits128 = QString(128, u'a');
    struct Case {
        QString text;
        bool valid;
    };
    // A valid handle is a lower-case 0x followed by 1 to 128 hex digits of either case. Together
    // with the prefix, 128 digits fill the 130 characters of the column; one digit more is
    // refused.
    const Case cases[] = {
        {u"0x"_s, false},     {u"0x"_s + digits128, true}, {u"0x"_s + digits128 + u'0', false},
        {u"0X06"_s, false},   {u"0x06G0"_s, false},        {u"0x06Ab"_s, true},
        {u"0x０６"_s, false}, // full-width digits would be spliced into the statement unquoted
        {u"0xＡＢ"_s, false}, {u"0x06 "_s, false},         {u"0x06); DROP TABLE t; --"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonitorQueries::validPlanHandle(c.text).has_value(), c.valid) << c.text.toStdString();
    EXPECT_EQ(MonitorQueries::validPlanHandle(u"0x06Ab"_s), u"0x06Ab"_s);
}

TEST(MonitorQueries, ExpensiveRowsCarryIdsAndAverages) {
    const QString handle = u"0x0600"_s;
    const std::vector<SQLRow> rows = {
        row({{u"plan_handle"_s, s(handle)},
             {u"statement_start_offset"_s, i(0)},
             {u"execution_count"_s, i(3)},
             {u"cpu_ms"_s, i(10)},
             {u"text"_s, s(u"SELECT 1"_s)},
             {u"last_run"_s, s(u"2026-12-14 10:00:00"_s)}}),
        row({{u"plan_handle"_s, s(handle)},
             {u"statement_start_offset"_s, i(0)},
             {u"execution_count"_s, i(0)},
             {u"cpu_ms"_s, i(10)}}),
        row({{u"plan_handle"_s, SQLValue()}, {u"statement_start_offset"_s, i(44)}}),
    };
    const auto list = MonitorQueries::expensive(rows);
    ASSERT_EQ(list.size(), 3u);
    // The id joins handle, start offset and row position. The first two rows share handle and
    // offset, so the position alone tells them apart; a NULL handle is written as "?".
    EXPECT_EQ(list[0].id, u"0x0600|0|0"_s);
    EXPECT_EQ(list[1].id, u"0x0600|0|1"_s);
    EXPECT_EQ(list[2].id, u"?|44|2"_s);
    // The average is a whole number: 10 ms over 3 runs gives 3. With 0 runs the total of 10 comes
    // back and nothing is divided by zero.
    EXPECT_EQ(list[0].averageCPUMs(), 3);
    EXPECT_EQ(list[1].averageCPUMs(), 10);
    EXPECT_EQ(list[0].statement, u"SELECT 1"_s);
    EXPECT_EQ(list[0].lastRun, u"2026-12-14 10:00:00"_s);
}

TEST(MonitorQueries, StatementsAreCutFromTheBatchWithoutLosingTheirStart) {
    const QString batch = u"   \n  SET NOCOUNT ON;\n  SELECT * FROM dbo.Orders WHERE id = 1;\n"_s;
    // SQL Server counts statement offsets in bytes of UTF-16 text, hence the factor 2 below:
    // SELECT starts at character 24, so its offset is 48. The end offset points at the last
    // character, here the semicolon, which the cut includes.
    const qsizetype start = batch.indexOf(u"SELECT"_s);
    const qsizetype end = batch.indexOf(u";\n", start);
    const SQLRow r = row({{u"text"_s, s(batch)},
                          {u"statement_start_offset"_s, i(start * 2)},
                          {u"statement_end_offset"_s, i(end * 2)}});
    // Offsets count from the untrimmed batch. Dropping its three leading spaces before the cut
    // would make the statement start at "ECT".
    EXPECT_EQ(ServerStateRows::statement(r), u"SELECT * FROM dbo.Orders WHERE id = 1;"_s);
    EXPECT_EQ(MonitorQueries::detail(57, {}), (SessionDetail{57, {}, {}}));
    EXPECT_EQ(MonitorQueries::detail(57, {r}).batch,
              batch.mid(3)); // spaces and tabs only: the line break stays
}

TEST(MonitorQueries, FilesWaitsOverviewAndBusyReadings) {
    const auto files = MonitorQueries::files({row({{u"database_name"_s, s(u"Sales"_s)},
                                                   {u"file_id"_s, i(2)},
                                                   {u"is_log"_s, i(1)},
                                                   {u"num_of_reads"_s, i(7)}}),
                                              row({{u"is_log"_s, SQLValue()}})});
    // A file row without a name is kept, and its NULL is_log reads as false. The waits reader
    // below drops a row whose type is NULL.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].isLog);
    EXPECT_EQ(files[0].reads, 7);
    EXPECT_FALSE(files[1].isLog);

    const auto waits =
        MonitorQueries::waits({row({{u"wait_type"_s, s(u" LCK_M_X "_s)}, {u"wait_time_ms"_s, i(5)}}),
                               row({{u"wait_type"_s, SQLValue()}})});
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].type, u" LCK_M_X "_s); // not trimmed

    const auto o = MonitorQueries::overview(row({{u"cpu_record"_s, SQLValue()}, {u"cores"_s, i(8)}}));
    // A NULL cpu_record and an absent batch_requests column both read as no value, so neither can
    // pass for a measured 0.
    EXPECT_EQ(o.cpuRecord, std::nullopt);
    EXPECT_EQ(o.cores, 8);
    EXPECT_EQ(o.batchRequests, std::nullopt);

    EXPECT_EQ(MonitorQueries::busyMs(row({{u"busy_ms"_s, i(5)}})), 5.0);
    EXPECT_EQ(MonitorQueries::busyMs(row({{u"busy_ms"_s, SQLValue::fromDouble(2.5)}})), 2.5);
    // Number text is refused here, unlike cpu_time in the process rows.
    EXPECT_EQ(MonitorQueries::busyMs(row({{u"busy_ms"_s, s(u"5"_s)}})), std::nullopt);
}

TEST(MonitorQueries, TextsCarryTheirTagsAndBuiltParts) {
    EXPECT_TRUE(MonitorQueries::detail(57).endsWith(u"\nWHERE s.session_id = 57"_s));
    EXPECT_TRUE(
        MonitorQueries::expensive(ExpensiveSort::cpu).endsWith(u"\nORDER BY qs.total_worker_time DESC"_s));
    EXPECT_TRUE(
        MonitorQueries::expensive(ExpensiveSort::executions).endsWith(u"ORDER BY qs.execution_count DESC"_s));
    EXPECT_EQ(
        MonitorQueries::plan(u"0x06"_s),
        u"SELECT /* orvek:am-plan */ query_plan FROM sys.dm_exec_text_query_plan(0x06, DEFAULT, DEFAULT)"_s);
    // The tag in each text is what the test server's rules match on to pick an answer.
    const QString texts[] = {MonitorQueries::processes(), MonitorQueries::waits(),
                             MonitorQueries::files(),     MonitorQueries::active(),
                             MonitorQueries::overview(),  MonitorQueries::cpuBusy()};
    for (const QString& t : texts) {
        EXPECT_TRUE(t.contains(u"/* orvek:am-"_s));
        EXPECT_FALSE(t.endsWith(u'\n'));
    }
    // Raw values match with their exact case.
    EXPECT_EQ(ExpensiveSorts::fromRawValue(u"Reads"_s), ExpensiveSort::reads);
    EXPECT_EQ(ExpensiveSorts::fromRawValue(u"reads"_s), std::nullopt);
}

} // namespace
} // namespace orvek
