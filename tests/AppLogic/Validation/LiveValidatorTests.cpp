/*
 * Drives LiveValidator with a scripted checker and records what its diagnosticsChecked signal
 * delivers. A text goes in through textChanged, waits out the delay in the event loop, reaches the
 * checker and comes back as diagnostics paired with that text. The tests compare two records: the
 * texts the checker was asked about and the deliveries that followed. Availability and the
 * scripted answer can be changed between calls to reach the failure paths.
 */
#include "AppLogic/Validation/LiveValidator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace orvek;
using namespace std::chrono_literals;

namespace {

// Answers every check with the errors given, and records the texts it was asked about.
struct ScriptedChecking : ParseChecking {
    std::vector<QString> asked;
    ParseCheckResult answer = ParseCheckResult::checked({});
    // There is no co_await here, so the answer is the one set when the check starts; a test must
    // set it before letting the validator run.
    QCoro::Task<ParseCheckResult> check(QString text, std::stop_token) override {
        asked.push_back(text);
        ParseCheckResult copy = answer; // g++ 12 moves from a member named in co_return
        co_return copy;
    }
};

struct Delivered {
    std::vector<SQLDiagnostic> diagnostics;
    QString text;
};

class LiveValidatorTest : public ::testing::Test {
protected:
    // The provider lambda reads available and checking whenever it is called, so a test can take
    // the checker away after construction. A null pointer tells the validator that nothing can
    // check the text.
    LiveValidatorTest()
        : validator(0ms, [this] { return available ? checking : nullptr; }) {
        QObject::connect(&validator, &LiveValidator::diagnosticsChecked,
                         [this](const std::vector<SQLDiagnostic>& d, const QString& text) {
                             deliveries.push_back({d, text});
                         });
    }

    // Lets the debounced check run to its end.
    void settle() {
        QElapsedTimer timer;
        timer.start();
        // Even a delay of 0 ms needs the event loop to run. The 20 second bound lets a stuck check
        // fail the expectations that follow instead of hanging the test run.
        while (validator.hasPendingCheck() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::shared_ptr<ScriptedChecking> checking = std::make_shared<ScriptedChecking>();
    bool available = true;
    LiveValidator validator;
    std::vector<Delivered> deliveries;
};

} // namespace

TEST_F(LiveValidatorTest, TextsThatCannotBeCheckedDeliverNothingAtOnce) {
    // One character over the limit is refused; a text of exactly maxLength, further down, is still
    // checked.
    const QString tooLong(LiveValidator::maxLength + 1, u'x');
    for (const QString& text : {QString(), QStringLiteral(" \n\t\n"), tooLong}) {
        deliveries.clear();
        validator.textChanged(text);
        // There is no settle() before these expectations: the empty delivery must come from within
        // textChanged itself, so old diagnostics vanish at once.
        EXPECT_FALSE(validator.hasPendingCheck());
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_TRUE(deliveries[0].diagnostics.empty());
        EXPECT_EQ(deliveries[0].text, text);
    }
    available = false;
    deliveries.clear();
    validator.textChanged(QStringLiteral("SELECT 1"));
    EXPECT_EQ(deliveries.size(), 1u);
    EXPECT_TRUE(checking->asked.empty());

    available = true;
    const QString longest(LiveValidator::maxLength, u'x');
    validator.textChanged(longest);
    settle();
    // Comparing the complete list also proves that none of the earlier texts reached the checker.
    EXPECT_EQ(checking->asked, std::vector<QString>{longest});
}

TEST_F(LiveValidatorTest, ErrorsBecomeServerDiagnosticsOnTheirLines) {
    // The third field is a zero-based line, so 1 means the second line of the text below.
    checking->answer =
        ParseCheckResult::checked({{102, 15, 1, QStringLiteral("Incorrect syntax near 'FORM'.")}});
    const QString text = QStringLiteral("SELECT *\n  FORM t\n");
    validator.textChanged(text);
    settle();
    ASSERT_EQ(deliveries.size(), 1u);
    ASSERT_EQ(deliveries[0].diagnostics.size(), 1u);
    const SQLDiagnostic& d = deliveries[0].diagnostics[0];
    EXPECT_EQ(d.source, SQLDiagnostic::Source::server);
    EXPECT_EQ(d.message, QStringLiteral("Incorrect syntax near 'FORM'."));
    // The range leaves out the line's indentation and its line break: the second line begins at
    // offset 9, its two spaces are skipped, and the range covers the 6 characters from offset 11.
    EXPECT_EQ(text.mid(d.range.start, d.range.length()), QStringLiteral("FORM t"));

    // The same text again is not checked again, until the validator is cancelled.
    validator.textChanged(text);
    settle();
    EXPECT_EQ(checking->asked.size(), 1u);
    EXPECT_EQ(deliveries.size(), 1u);
    validator.cancel();
    validator.textChanged(text);
    settle();
    EXPECT_EQ(checking->asked.size(), 2u);
}

// An unavailable answer does not count as a check of the text, so repeating the same text asks
// again, whereas a text that was checked successfully is skipped.
TEST_F(LiveValidatorTest, AFailedCheckClearsAndIsRetried) {
    checking->answer = ParseCheckResult::unavailable(QStringLiteral("Login failed."));
    validator.textChanged(QStringLiteral("SELECT 1"));
    settle();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_TRUE(deliveries[0].diagnostics.empty());
    validator.textChanged(QStringLiteral("SELECT 1"));
    settle();
    EXPECT_EQ(checking->asked.size(), 2u);
}

TEST_F(LiveValidatorTest, AnEditCancelsThePendingCheck) {
    LiveValidator slow(50ms, [this] { return checking; });
    std::vector<QString> texts;
    QObject::connect(&slow, &LiveValidator::diagnosticsChecked,
                     [&](const std::vector<SQLDiagnostic>&, const QString& text) { texts.push_back(text); });
    slow.textChanged(QStringLiteral("SELECT"));
    // The event loop does not run between the two calls, so the first text is still waiting out
    // its 50 ms when the second replaces it. Neither the checker nor the signal may see it.
    slow.textChanged(QStringLiteral("SELECT 1"));
    QElapsedTimer timer;
    timer.start();
    while (slow.hasPendingCheck() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(checking->asked, std::vector<QString>{QStringLiteral("SELECT 1")});
    EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("SELECT 1")});
}

TEST_F(LiveValidatorTest, CheckNowReturnsAndDelivers) {
    checking->answer = ParseCheckResult::checked({{156, 15, 0, QStringLiteral("near WHERE")}});
    // waitFor runs an event loop until the task ends, so no settle() is needed. The result is
    // returned to the caller and also sent through the signal.
    const auto result = QCoro::waitFor(validator.checkNow(QStringLiteral("DELETE FROM t WHERE")));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, checking->answer);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].diagnostics.size(), 1u);
    available = false;
    // Without a checker checkNow returns no value and delivers nothing, unlike textChanged, which
    // delivers an empty list in that case.
    EXPECT_FALSE(QCoro::waitFor(validator.checkNow(QStringLiteral("x"))).has_value());
    EXPECT_EQ(deliveries.size(), 1u);
}
