/*
 * Checks the state around a query run without any server: messages, error marks and modes of the
 * run model, the persisted toggle, remembered parameters and the history's JSON and file. The
 * model tests build a fresh model over services whose connect refuses, so what they see comes from
 * direct calls on the model. The toggle test goes through a temporary defaults store that it
 * reopens halfway, and the history store writes into a temporary folder and is then read back both
 * as raw bytes and as entries.
 */
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryHistoryEntry.h"
#include "AppLogic/Query/QueryParameterMemory.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Query/TransactionMode.h"
#include "AppLogic/Workspace/HistoryStore.h"
#include "Persistence/UserDefaults.h"

#include "../TestDefaults.h"
#include "TextKit/ManualTimeSource.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace orvek {
namespace {

using testing::TempDefaults;

// Connect fails and confirm agrees, so a test neither opens a session nor waits for an answer. The
// coroutine lambdas capture nothing on purpose: captures would live in the lambda object, not in
// the coroutine's frame, and could be gone when it resumes.
QueryRunServices idleServices(int rowCap = 10, bool isProduction = false) {
    return {.connect = []() -> QCoro::Task<ConnectResult> {
                co_return std::unexpected(SQLError::driver(QStringLiteral("no")));
            },
            .connectionName = QStringLiteral("S"),
            .isProduction = isProduction,
            .rowCap = rowCap,
            .confirm = [](QString) -> QCoro::Task<bool> { co_return true; },
            .dmlGuard = [] { return DMLGuard::off; },
            .time = testing::ManualTimeSource::make()};
}

// Handed out by pointer because the model is a QObject, which can be neither copied nor moved.
std::unique_ptr<QueryRunModel> idleModel(int rowCap = 10) {
    return std::make_unique<QueryRunModel>(idleServices(rowCap));
}

TEST(QueryRunModel, FormatMs) {
    // Whole milliseconds up to 999, then seconds with two decimals. 1005 ms divides to a double
    // just under 1.005 and so gives 1.00, while 1006 lies past the midpoint and gives 1.01.
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0 ms"},
                                                          {999, "999 ms"},
                                                          {1000, "1.00 s"},
                                                          {61500, "61.50 s"},
                                                          {1005, "1.00 s"},
                                                          {1006, "1.01 s"},
                                                          // Exact binary ties go to the even digit,
                                                          // as printf rounds them.
                                                          {1125, "1.12 s"},
                                                          {1375, "1.38 s"},
                                                          {1625, "1.62 s"},
                                                          {10125, "10.12 s"},
                                                          // Near-ties fall as their binary value does.
                                                          {1015, "1.01 s"},
                                                          {4095, "4.09 s"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(QueryRunModel::formatMs(ms), QString::fromUtf8(text)) << ms;
}

// The cap is raised to one, never rejected: 0 and -5 both end as 1, and 7 stays 7.
TEST(QueryRunModel, RowCapBelowOneIsOneAndEnvironmentFollowsProduction) {
    EXPECT_EQ(idleModel(0)->rowCap(), 1);
    EXPECT_EQ(idleModel(-5)->rowCap(), 1);
    EXPECT_EQ(idleModel(7)->rowCap(), 7);
    QueryRunModel production(idleServices(1, true));
    EXPECT_EQ(production.environment(), ConnectionColorTag::production);
}

TEST(QueryRunModel, ParseResultReplacesTheMessages) {
    auto model = idleModel();
    model->add(RunMessage::Kind::info, QStringLiteral("from the last run"));
    model->showParseResult(
        ParseCheckResult::checked({{102, 15, 3, QStringLiteral("Incorrect syntax near 'FORM'.")}}));
    ASSERT_EQ(model->messages().size(), 1u);
    EXPECT_EQ(model->messages()[0].kind, RunMessage::Kind::error);
    EXPECT_EQ(model->messages()[0].text,
              QStringLiteral("Msg 102, Level 15, Line 4: Incorrect syntax near 'FORM'."));
    EXPECT_EQ(model->messages()[0].editorLine, 3);
    EXPECT_EQ(model->errorMarks().size(), 1u);

    // No result at all stands for having no connection to ask. It also replaces the list, so the
    // syntax error from before is gone.
    model->showParseResult(std::nullopt);
    ASSERT_EQ(model->messages().size(), 1u);
    EXPECT_EQ(model->messages()[0].text,
              QStringLiteral("Choose a connection to check the SQL on the server."));
}

// A mark needs both an error and a line: the first message lacks the line, the second is only
// info, so the third alone is listed. Ids count from 0 in the order of adding, which makes the
// last one 2.
TEST(QueryRunModel, ErrorMarksListOnlyErrorsWithALineAndIdsKeepGrowing) {
    auto model = idleModel();
    model->add(RunMessage::Kind::error, QStringLiteral("no line"));
    model->add(RunMessage::Kind::info, QStringLiteral("info"), 3);
    model->add(RunMessage::Kind::error, QStringLiteral("marked"), 4);
    ASSERT_EQ(model->errorMarks().size(), 1u);
    EXPECT_EQ(model->errorMarks()[0], (ErrorMark{4, QStringLiteral("marked")}));
    EXPECT_EQ(model->messages().back().id, 2);
}

TEST(QueryRunModel, SessionResetForgetsCountAndOptions) {
    auto model = idleModel();
    model->sessionWasReset();
    EXPECT_TRUE(model->messages().empty()); // count 0: no line
    EXPECT_FALSE(model->mayHaveOpenTransaction());
}

// The second call sets the mode already in force and must stay silent, or listeners would react to
// a change that did not happen.
TEST(QueryRunModel, ModeChangesNotifyOnce) {
    auto model = idleModel();
    QSignalSpy spy(model.get(), &QueryRunModel::transactionModeChanged);
    model->setTransactionMode(TransactionMode::manual);
    model->setTransactionMode(TransactionMode::manual);
    EXPECT_EQ(spy.count(), 1);
}

// Without a session there is no transaction to end, so both calls report success and add no
// message.
TEST(QueryRunModel, CommitWithoutConnectionSendsNothing) {
    auto model = idleModel();
    EXPECT_TRUE(QCoro::waitFor(model->commit()));
    EXPECT_TRUE(QCoro::waitFor(model->rollback()));
    EXPECT_TRUE(model->messages().empty());
}

TEST(TransactionMode, RawValues) {
    for (TransactionMode m : TransactionModes::allCases)
        EXPECT_EQ(TransactionModes::fromRawValue(TransactionModes::rawValue(m)), m);
    // A text that is no raw value gives nothing, rather than falling back to some mode.
    EXPECT_EQ(TransactionModes::fromRawValue(QStringLiteral("Auto")), std::nullopt);
    EXPECT_EQ(TransactionModes::displayName(TransactionMode::manual), QStringLiteral("Manual"));
}

TEST(PersistedToggle, StartsFromStoredBooleanAndWritesOnlyChanges) {
    TempDefaults defaults;
    {
        PersistedToggle toggle(QStringLiteral("editorStatisticsIOTime"), defaults.get(), false);
        EXPECT_FALSE(toggle.isOn());
        // Reading the default must not store it: the key appears only once the value really
        // changes.
        EXPECT_FALSE(defaults->contains(QStringLiteral("editorStatisticsIOTime")));
        toggle.setIsOn(false); // same value: nothing written
        EXPECT_FALSE(defaults->contains(QStringLiteral("editorStatisticsIOTime")));
        // The spy starts after the setIsOn call above, so its count covers the toggle alone.
        QSignalSpy spy(&toggle, &PersistedToggle::isOnChanged);
        toggle.toggle();
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(defaults->boolean(QStringLiteral("editorStatisticsIOTime")), true);
    }
    defaults.relaunch();
    // The default passed here is false, so true can only come from what the first toggle stored.
    EXPECT_TRUE(PersistedToggle(QStringLiteral("editorStatisticsIOTime"), defaults.get(), false).isOn());

    // Text is not taken for a boolean, even when it reads "true"; the toggle then starts from its
    // default.
    defaults->setText(QStringLiteral("resultsDataBars"), QStringLiteral("true"));
    EXPECT_FALSE(PersistedToggle(QStringLiteral("resultsDataBars"), defaults.get(), false).isOn());

    // With no store the toggle still works, keeping its value in memory only.
    PersistedToggle memoryOnly(QStringLiteral("k"), nullptr, true);
    memoryOnly.toggle();
    EXPECT_FALSE(memoryOnly.isOn());
}

TEST(QueryParameterMemory, PrefillsRememberedValuesUnderTheNameUsedNow) {
    QueryParameterMemory memory;
    // Both names differ only in case and so share one memory, where the later one wins: 41 as int
    // gives way to 42 as bigint.
    memory.remember({{QStringLiteral("@Customer"), QStringLiteral("int"), QStringLiteral("41"), false},
                     {QStringLiteral("@CUSTOMER"), QStringLiteral("bigint"), QStringLiteral("42"), false}});
    const auto filled = memory.prefill({QStringLiteral("@customer"), QStringLiteral("@Other")},
                                       QStringLiteral("SELECT @customer, @Other"), std::nullopt);
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_EQ(filled[0], (QueryParameter{QStringLiteral("@customer"), QStringLiteral("bigint"),
                                         QStringLiteral("42"), false}));
    // A name never seen still gets an entry, in the order asked for: no value, not null, but with
    // a type already filled in.
    EXPECT_EQ(filled[1].name, QStringLiteral("@Other"));
    EXPECT_TRUE(filled[1].value.isEmpty());
    EXPECT_FALSE(filled[1].isNull);
    EXPECT_FALSE(filled[1].type.isEmpty());
}

TEST(QueryHistoryEntry, JsonLeavesOutAbsentOptionalsAndRefusesWrongTypes) {
    // The 250 ms become .25 in the JSON, which holds seconds since the epoch; a quarter is exact
    // in binary, so the date survives the round trip unchanged.
    QueryHistoryEntry e{QUuid::createUuid(),
                        QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC),
                        QStringLiteral("srv"),
                        std::nullopt,
                        QStringLiteral("SELECT 1\nGO\nSELECT 2"),
                        12,
                        3,
                        std::nullopt};
    const QJsonObject o = e.toJson();
    EXPECT_FALSE(o.contains(QStringLiteral("database")));
    EXPECT_FALSE(o.contains(QStringLiteral("error")));
    EXPECT_EQ(o.value(QStringLiteral("id")).toString(), e.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("date")).toDouble(), 1700000000.25);
    EXPECT_EQ(QueryHistoryEntry::fromJson(o), e);

    // A date of the wrong type or a missing duration refuses the whole entry, whereas a null in an
    // optional field reads the same as leaving it out.
    QJsonObject stringDate = o;
    stringDate.insert(QStringLiteral("date"), QStringLiteral("2024-01-01"));
    EXPECT_FALSE(QueryHistoryEntry::fromJson(stringDate));
    QJsonObject noDuration = o;
    noDuration.remove(QStringLiteral("durationMs"));
    EXPECT_FALSE(QueryHistoryEntry::fromJson(noDuration));
    QJsonObject nulls = o;
    nulls.insert(QStringLiteral("database"), QJsonValue::Null);
    EXPECT_EQ(QueryHistoryEntry::fromJson(nulls), e);
}

TEST(HistoryStore, AppendsCompactLinesToAnOwnerOnlyFile) {
    QTemporaryDir dir;
    // The subfolder does not exist yet; recording has to succeed without the caller creating it.
    HistoryStore store(dir.path() + QStringLiteral("/sub"));
    QueryHistoryEntry e{QUuid::createUuid(),
                        QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC),
                        QStringLiteral("srv"),
                        QStringLiteral("db"),
                        QStringLiteral("SELECT 1\nGO\nSELECT 2"),
                        5,
                        1,
                        QStringLiteral("Cancelled")};
    // The same entry goes in twice, id and all, because recording appends and does not look for
    // duplicates.
    store.record(e);
    store.record(e);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store.filePath()).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last line feed
    // JSON escapes the line feeds inside the SQL. A raw one would split the entry over several
    // lines and break reading line by line.
    EXPECT_TRUE(lines[0].contains("SELECT 1\\nGO\\nSELECT 2"));
    EXPECT_EQ(store.entries(), (std::vector<QueryHistoryEntry>{e, e}));
}

} // namespace
} // namespace orvek
