/*
 * Runs ParseOnly against the test server and compares both the errors it returns and the batches
 * the server received. An editor text is split at its GO lines, each batch is judged by its
 * tokens, and the accepted ones are sent between the switches that turn parse-only mode on and
 * off. Server line numbers are then mapped back to lines of the whole text. Two tests exercise the
 * splitting and judging alone, without opening a connection.
 */
#include "AppLogic/Validation/ParseOnly.h"
#include "ValidationServer.h"

#include "SQLKit/Lexing/Lexer.h"

using namespace orvek;
using namespace orvek::testing;

namespace {
using ParseOnlyTest = ValidationServerTest;

// A failed check is recorded as a test failure and gives an empty list, so a test that expects no
// errors cannot pass by mistake when the check itself failed.
std::vector<ParseError> checked(const std::shared_ptr<StreamingSQLConnection>& connection,
                                const QString& text) {
    auto result = QCoro::waitFor(ParseOnly::check(text, connection, {}));
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().description().toStdString());
    return result ? *result : std::vector<ParseError>{};
}
} // namespace

TEST_F(ParseOnlyTest, ServerErrorsLandOnTheirEditorLinesAndNothingRunsOutsideParseOnly) {
    addRule(QStringLiteral("FORM t"), {syntaxError(102, 2, QStringLiteral("Incorrect syntax near 'FORM'."))});
    addRule(QStringLiteral("WHERE$"),
            {syntaxError(156, 2, QStringLiteral("Incorrect syntax near the keyword 'WHERE'.")),
             TdsDone{std::nullopt, true}});
    // A server line of 0 must not land before the batch: the error stays on the batch's first
    // line, 10, and not on 9.
    addRule(QStringLiteral("^SELECT 0$"), {syntaxError(102, 0, QStringLiteral("line zero"))});
    auto connection = connect();
    ASSERT_TRUE(connection);
    const QString text =
        QStringLiteral("SELECT 1\nGO\nSELECT *\nFORM t\n\n\nGO\n-- delete all\nDELETE FROM t WHERE\n"
                       "GO\nSELECT 0\n");
    const std::vector<ParseError> errors = checked(connection, text);
    const std::vector<ParseError> expected{
        {102, 15, 3, QStringLiteral("Incorrect syntax near 'FORM'.")},
        {156, 15, 8, QStringLiteral("Incorrect syntax near the keyword 'WHERE'.")},
        {102, 15, 10, QStringLiteral("line zero")},
    };
    EXPECT_EQ(errors, expected);
    // Every batch went between the switches, without its trailing blank lines.
    EXPECT_EQ(sent(0),
              wrapped({QStringLiteral("SELECT 1"), QStringLiteral("SELECT *\nFORM t"),
                       QStringLiteral("-- delete all\nDELETE FROM t WHERE"), QStringLiteral("SELECT 0")}));
}

TEST_F(ParseOnlyTest, BatchesThatCouldLeaveParseOnlyModeAreNotSent) {
    auto connection = connect();
    ASSERT_TRUE(connection);
    // The switch names in plain code, the non-ASCII identifier and the unclosed string each hold a
    // batch back. The same words inside a string or comment do no harm. Batches held back add no
    // errors, so the user sees an empty list.
    const QString text = QStringLiteral("SET PARSEONLY OFF\nGO\nSELECT * FROM noexec_log\nGO\n"
                                        "SELECT * FROM Straße\nGO\n"
                                        "SELECT 'SET PARSEONLY OFF, Straße' -- noexec\nGO\n"
                                        "SELECT 2\nGO\nSELECT 'unfinished\nGO\n");
    EXPECT_TRUE(checked(connection, text).empty());
    EXPECT_EQ(sent(0), wrapped({QStringLiteral("SELECT 'SET PARSEONLY OFF, Straße' -- noexec"),
                                QStringLiteral("SELECT 2")}));
}

TEST_F(ParseOnlyTest, IsSafeToSend) {
    struct Case {
        const char* text;
        bool safe;
    };
    // Matching ignores case and finds the switch names even inside a longer identifier such as
    // x_NoExec_y. Brackets do not exempt a name, but string literals and comments are exempt.
    const Case cases[] = {
        {"SELECT 1", true},         {"set parseonly off", false},
        {"SET NOEXEC OFF", false},  {"SELECT x_NoExec_y FROM t", false},
        {"SELECT [Straße]", false}, {"SELECT N'Straße', 'noexec' /* parseonly */", true},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // The tokens must come from the very text passed beside them.
        const auto tokens = Lexer::tokenize(text);
        EXPECT_EQ(ParseOnly::isSafeToSend(tokens, text), c.safe) << c.text;
    }
}

TEST_F(ParseOnlyTest, OutgoingBatchesJudgeEachBatchByItsOwnTokens) {
    using B = ParseOnly::OutgoingBatch;
    const QString text = QStringLiteral("SELECT 1\nGO\nSELECT [Stra\u00DFe]\nGO 3\n\n  SELECT 2  \n\nGO\n"
                                        "-- only a note\nGO\nSET NOEXEC OFF\nGO\nSELECT 'open");
    const std::vector<B> expected{
        {QStringLiteral("SELECT 1"), 0},
        {QStringLiteral(""), 2},
        {QStringLiteral("  SELECT 2"), 5},
        {QString(), 10}, // a batch of comments alone (line 8) is no batch
        {QString(), 12}, // still being typed
    };
    EXPECT_EQ(ParseOnly::outgoingBatches(text), expected);

    // Thousands of one-line batches, one refused among them: every other one goes, on its line.
    QString many;
    for (int i = 0; i < 8000; ++i)
        many +=
            i == 4321 ? QStringLiteral("SET PARSEONLY OFF\nGO\n") : QStringLiteral("SELECT %1\nGO\n").arg(i);
    const std::vector<B> batches = ParseOnly::outgoingBatches(many);
    ASSERT_EQ(batches.size(), 8000u);
    for (int i = 0; i < 8000; ++i)
        EXPECT_EQ(batches[size_t(i)], (B{i == 4321 ? QString() : QStringLiteral("SELECT %1").arg(i), 2 * i}));
}

TEST_F(ParseOnlyTest, FailuresStillSwitchParseOnlyOff) {
    addRule(QStringLiteral("^lost$"), {TdsDisconnect{}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto result =
        QCoro::waitFor(ParseOnly::check(QStringLiteral("SELECT 1\nGO\nlost\nGO\nSELECT 3"), connection, {}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, SQLError::Kind::connectionLost);
    const auto batches = sent(0);
    ASSERT_GE(batches.size(), 4u);
    // Indexes 0 and 1 are the switches and 2 is SELECT 1, so the batch that loses the connection
    // is the fourth. The one after it must never be sent.
    EXPECT_EQ(batches[3], QStringLiteral("lost"));
    EXPECT_EQ(std::count(batches.begin(), batches.end(), QStringLiteral("SELECT 3")), 0);

    // A stop before a batch ends the check there, and parse-only mode is switched off again.
    auto second = connect();
    // The stop is requested before the check begins, so the server sees the four switches with
    // nothing between them.
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled =
        QCoro::waitFor(ParseOnly::check(QStringLiteral("SELECT 1"), second, stop.get_token()));
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().kind, SQLError::Kind::cancelled);
    EXPECT_EQ(sent(1), wrapped({}));
}
