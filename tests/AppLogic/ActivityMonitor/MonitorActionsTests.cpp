/*
 * Runs ActivityMonitorModel against a scripted server to check selecting a session, killing one,
 * reading a plan and analysing a statement. Each test registers answers by a pattern matched
 * against the SQL text, then starts the model's coroutines and waits for them. Counting the
 * requests that carry a tag such as orvek:am-kill proves what was sent and, as often, what was
 * not. The user's reply to a prompt is replaced by a coroutine that records the question, and the
 * clock is set by hand.
 */
#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "MonitorServer.h"
#include "TextKit/ManualTimeSource.h"

using namespace orvek;
using namespace orvek::testing;

namespace {

// A free function rather than a coroutine lambda: its parameters are kept in the coroutine's own
// frame, while a lambda's captures would die with the closure. The vector behind the pointer must
// outlive the task.
QCoro::Task<bool> answering(bool yes, std::vector<KillDecision::Confirmation>* asked,
                            KillDecision::Confirmation c) {
    asked->push_back(std::move(c));
    co_return yes;
}

class MonitorActionsTest : public MonitorServerTest {
protected:
    // Collects the prompts in the order they were put, so its size tells whether a kill got as far
    // as asking.
    std::vector<KillDecision::Confirmation> asked;

    // The callable captures the fixture and writes to its list, so it must not be used after the
    // test ends.
    ActivityMonitorModel::Confirm confirm(bool yes) {
        return [this, yes](KillDecision::Confirmation c) { return answering(yes, &asked, std::move(c)); };
    }

    // The monitor's clock: a date no real clock reads now.
    std::shared_ptr<orvek::testing::ManualTimeSource> time =
        std::make_shared<orvek::testing::ManualTimeSource>(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));

    // The model shares the fixture's clock, which lets a test compare a report's time with
    // time->now().
    std::unique_ptr<ActivityMonitorModel> makeModel(bool production = false) {
        return std::make_unique<ActivityMonitorModel>(u"sql1"_s, production, u"Orvek Riva Dovero 42"_s,
                                                      opener(), time);
    }

    // The offsets count bytes of UTF-16 text, two per character, and an end of -1 means up to the
    // end of the batch.
    static TdsResultSet detailSet(const QString& batch, int start, int end) {
        TdsResultSet set;
        set.columns = {text(u"text"_s, -1),
                       {u"statement_start_offset"_s, TdsType::Int},
                       {u"statement_end_offset"_s, TdsType::Int}};
        set.rows = {{batch, start, end}};
        return set;
    }
};

TEST_F(MonitorActionsTest, TheDetailBelongsToTheLatestSelection) {
    const QString batch57 = u"SET NOCOUNT ON;\nSELECT 57;"_s;
    const QString batch58 = u"  -- nightly load\n  UPDATE dbo.Orders SET Total = 0;\n"_s;
    // The first line and its line break take 16 characters, so SELECT starts at byte 32.
    answer(u"s\\.session_id = 57$"_s, {detailSet(batch57, 32, -1)});
    // UPDATE starts at character 20, byte 40. The end offset points at the last character, the
    // semicolon at 51, which still belongs to the statement: (102 - 40) / 2 + 1 = 32 characters.
    answer(u"s\\.session_id = 58$"_s, {detailSet(batch58, 40, 2 * 51)});
    answer(u"s\\.session_id = 59$"_s,
           {error(297, u"The user does not have permission to perform this action."_s)});
    answer(u"s\\.session_id = 60$"_s, {TdsResultSet{detailSet({}, 0, 0).columns, {}}});
    auto model = makeModel();
    // Both selections are started before either is waited for. Waiting for the first one too gives
    // the answer for 57 its chance to overwrite 58, which it must not do.
    auto first = model->select(57);
    auto second = model->select(58);
    wait(std::move(first));
    wait(std::move(second));
    EXPECT_EQ(model->selectedSessionID(), 58);
    // Leading blanks are trimmed from the batch text, but its closing line break stays.
    EXPECT_EQ(model->detail(), (SessionDetail{58, u"UPDATE dbo.Orders SET Total = 0;"_s,
                                              u"-- nightly load\n  UPDATE dbo.Orders SET Total = 0;\n"_s}));

    wait(model->select(57));
    EXPECT_EQ(model->detail()->statement, u"SELECT 57;"_s);
    // Error 297 is turned into a hint in place of the statement. Session 60 below returns no row
    // and gets a detail with empty texts, which differs from having no detail at all.
    wait(model->select(59));
    EXPECT_EQ(model->detail(), (SessionDetail{59, u"-- Needs VIEW SERVER STATE"_s, {}}));
    wait(model->select(60));
    EXPECT_EQ(model->detail(), (SessionDetail{60, {}, {}}));
    const int sent = requestsMatching(u"orvek:am-detail"_s);
    // Clearing the selection drops the detail without asking the server, so the request count
    // stays the same.
    wait(model->select(std::nullopt));
    EXPECT_EQ(model->detail(), std::nullopt);
    EXPECT_EQ(requestsMatching(u"orvek:am-detail"_s), sent);
}

TEST_F(MonitorActionsTest, AKillReachesOnlyTheSessionTheUserSaw) {
    serveMonitor();
    serveKill();
    addSessions({{57, u"app"_s, u"SalesApp"_s, {}, true, 851'000'000'001}});
    auto model = makeModel(true);
    wait(model->refresh());

    // While the prompt was open, 57 logged out and its id went to another login.
    {
        std::lock_guard g(state->lock);
        state->sessions[57] = {57, u"payroll"_s, u"Payroll"_s, {}, true, 851'000'009'999};
    }
    // The model still holds the login time from its refresh, ending in 000'001, while the server
    // now has 009'999 for the same id. The kill compares both, so the new login survives and the
    // user is told that the session has ended.
    const auto ended = wait(model->kill(57, confirm(true)));
    EXPECT_EQ(ended, u"Session 57 has already ended."_s);
    EXPECT_TRUE(state->kills.empty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].secondConfirmation, u"This is a production server. Kill session 57 anyway?"_s);

    // The refresh picks up the new login time, and the same call now goes through.
    wait(model->refresh());
    const auto killed = wait(model->kill(57, confirm(true)));
    EXPECT_EQ(killed, std::nullopt);
    EXPECT_EQ(state->kills, std::vector<QString>{u"KILL 57"_s});
    EXPECT_TRUE(model->processes().empty()); // refreshed after the kill

    // Declined, own and invalid sessions send nothing.
    const int batches = requestsMatching(u"orvek:am-kill"_s);
    EXPECT_EQ(wait(model->kill(70, confirm(false))), std::nullopt);
    EXPECT_EQ(wait(model->kill(51, confirm(true))),
              u"Session 51 is Activity Monitor's own connection; it can't kill itself."_s);
    EXPECT_EQ(wait(model->kill(0, confirm(true))), u"0 isn't a session id."_s);
    EXPECT_EQ(requestsMatching(u"orvek:am-kill"_s), batches);
    // Two prompts for 57 and the declined one for 70. Sessions 51 and 0 are refused before the
    // user is asked.
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(MonitorActionsTest, AKillTheServerRefusesReturnsItsMessageWithoutRefreshing) {
    // The model is never refreshed here, so 80 is killed by an id it knows nothing else about.
    answer(u"orvek:am-kill"_s, {error(6107, u"Only user processes can be killed."_s, 14)});
    auto model = makeModel();
    const auto text = wait(model->kill(80, confirm(true)));
    EXPECT_EQ(text, u"SQL Server error 6107: Only user processes can be killed."_s);
    // A refused kill changes nothing on the server, so the process list isn't read again.
    EXPECT_EQ(requestsMatching(u"orvek:am-processes"_s), 0);
    EXPECT_EQ(asked[0].message.contains(u"own connections"_s), false); // not listed: no program name
}

TEST_F(MonitorActionsTest, PlansAreReadOnlyForRealHandlesAndLargePlansArrive) {
    const QString handle = u"0x06000500D1A2B3C4E0F1A2B3C4D5E6F7"_s;
    QString xml = fixture("estimated_scan.sqlplan");
    ASSERT_FALSE(xml.isEmpty());
    QStringList values;
    // The numbers 0 to 11999 with their separators come to 72,888 characters, which is 145,776
    // bytes in UTF-16 and well above the size asserted below.
    for (int i = 0; i < 12000; ++i)
        values << QString::number(i);
    xml.replace(u"WHERE o.Status = 3"_s, u"WHERE o.Status IN ("_s + values.join(u", "_s) + u')');
    ASSERT_GT(xml.size() * 2, 65536);
    TdsResultSet plan;
    plan.columns = {text(u"query_plan"_s, -1)};
    plan.rows = {{xml}};
    answer(u"dm_exec_text_query_plan\\("_s + handle + u","_s, {plan});
    // An empty result and a row holding NULL are two ways of having no plan, and both must come
    // back as an empty optional, not as an error.
    answer(u"dm_exec_text_query_plan\\(0x0600FFFF,"_s, {TdsResultSet{plan.columns, {}}});
    answer(u"dm_exec_text_query_plan\\(0x0600EEEE,"_s, {TdsResultSet{plan.columns, {{QVariant()}}}});
    auto model = makeModel();

    // The handle becomes part of the SQL text as a bare literal, so its form is checked before
    // anything is sent. The full-width digits in the second value would pass a Unicode digit test
    // but aren't hexadecimal digits to the server.
    for (const QString& bad :
         {u"0X0600"_s, u"0x０６"_s, QString(u"0x"_s + QString(129, u'a')), u"0x06); KILL 1; --"_s}) {
        const auto refused = wait(model->plan(bad));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().description(), u"That isn't a plan handle."_s);
    }
    EXPECT_EQ(requestsMatching(u"orvek:am-plan"_s), 0);

    const auto gone = wait(model->plan(u"0x0600FFFF"_s));
    ASSERT_TRUE(gone);
    EXPECT_EQ(*gone, std::nullopt);
    EXPECT_EQ(*wait(model->plan(u"0x0600EEEE"_s)), std::nullopt);

    const auto got = wait(model->plan(handle));
    ASSERT_TRUE(got && *got) << (got ? "" : got.error().description().toStdString());
    ASSERT_EQ((*got)->statements.size(), 1u);
    // 11999 closes the IN list, so finding it shows that the long text arrived and was parsed
    // beyond that point.
    EXPECT_TRUE((*got)->statements[0].text().contains(u"11999)"_s));
}

TEST_F(MonitorActionsTest, AnalysingOneStatementReadsItsCatalogsAndReports) {
    const QString handle = u"0x06000500D1A2B3C4"_s;
    TdsResultSet plan;
    plan.columns = {text(u"query_plan"_s, -1)};
    plan.rows = {{fixture("estimated_scan.sqlplan")}};
    answer(u"orvek:am-plan"_s, {plan});
    // Catalog queries fail for lack of permission. The analysis must still succeed and carry the
    // failure as a note.
    answer(u"sp_executesql"_s,
           {error(229, u"The SELECT permission was denied on the object 'indexes'."_s, 14)});
    auto model = makeModel();

    // No plan handle is set, so the call fails before a connection is opened.
    ExpensiveQuery gone;
    gone.statement = u"SELECT 1"_s;
    const auto refused = wait(model->analysis(gone, IndexNamingConfig{}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(), u"The plan is no longer in the cache."_s);
    EXPECT_EQ(opens, 0);

    ExpensiveQuery q;
    q.statement = u"SELECT o.OrderID, o.Total\n  FROM dbo.Orders AS o WHERE o.Status = 3;"_s;
    q.planHandle = handle;
    q.executions = 12;
    q.cpuMs = 3400;
    const auto result = wait(model->analysis(q, IndexNamingConfig{}));
    ASSERT_TRUE(result) << result.error().description().toStdString();
    const ServerReport& report = result->second;
    // The title is the statement with its line break and indent folded into one space, cut to 59
    // characters plus the ellipsis, 60 in all.
    EXPECT_EQ(report.server, u"SELECT o.OrderID, o.Total FROM dbo.Orders AS o WHERE o.Stat\u2026"_s);
    EXPECT_EQ(report.generatedAt, time->now());
    EXPECT_EQ(
        report.notes,
        QStringList{
            u"Indexes in [Shop] not checked: SQL Server error 229: The SELECT permission was denied on the object 'indexes'."_s});
    ASSERT_FALSE(report.findings.empty());
    // The missing index is still reported without the catalog, but its text has to say that
    // existing indexes weren't compared.
    EXPECT_EQ(report.findings[0].category, FindingCategory::missingIndex);
    EXPECT_TRUE(report.findings[0].what.contains(u"(not checked against the table's existing indexes)"_s));
    EXPECT_EQ(report.findings[0].fixDatabase, u"Shop"_s);
    EXPECT_FALSE(result->first.statements.empty());
}

} // namespace
