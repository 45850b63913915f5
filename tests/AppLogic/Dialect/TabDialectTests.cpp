#include "AppLogic/Dialect/TabDialect.h"
#include "SQLKit/Dialect/SQLDialectSniffer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvek;
using namespace std::chrono_literals;

namespace {

using Clock = DialectTracker::Clock;
const Clock::time_point t0 = Clock::time_point{} + 1000s;
const QString postgres = QStringLiteral("SELECT now()::date");
const QString tsql = QStringLiteral("SELECT TOP 10 * FROM dbo.T WITH (NOLOCK)\nGO");

} // namespace

TEST(TabDialect, OtherLanguagesNeverSniff) {
    for (const auto language : {EditorLanguage::xml, EditorLanguage::json, EditorLanguage::text}) {
        TabDialect dialect;
        QSignalSpy tracker(&dialect, &TabDialect::trackerChanged);
        EXPECT_EQ(dialect.textChanged(postgres, t0, language), TabDialect::Outcome{TabDialect::Unchanged{}});
        EXPECT_EQ(tracker.count(), 0);
        EXPECT_FALSE(dialect.tracker().lastDetection.has_value());
        EXPECT_TRUE(dialect.tsqlChecksOn());
    }
}

TEST(TabDialect, DetectsAtMostEveryTwoSeconds) {
    TabDialect dialect;
    QSignalSpy tracker(&dialect, &TabDialect::trackerChanged);
    // The first call on a new tab always sniffs.
    EXPECT_EQ(dialect.textChanged(postgres, t0, EditorLanguage::sql),
              TabDialect::Outcome{TabDialect::Changed{}});
    EXPECT_EQ(tracker.count(), 1);
    EXPECT_EQ(dialect.foreign(), SQLDialect::postgres);
    EXPECT_FALSE(dialect.tsqlChecksOn());
    EXPECT_TRUE(dialect.showsBanner());
    EXPECT_EQ(dialect.bannerText(), QStringLiteral("This looks like PostgreSQL. T-SQL checks are off."));

    const auto early = dialect.textChanged(tsql, t0 + 500ms, EditorLanguage::sql);
    ASSERT_TRUE(std::holds_alternative<TabDialect::Deferred>(early));
    EXPECT_DOUBLE_EQ(std::get<TabDialect::Deferred>(early).seconds, 1.5);
    EXPECT_EQ(tracker.count(), 1);
    EXPECT_EQ(dialect.foreign(), SQLDialect::postgres);

    // Exactly two seconds later it sniffs again, and the same judgement notifies but changes nothing.
    EXPECT_EQ(dialect.textChanged(postgres, t0 + 2s, EditorLanguage::sql),
              TabDialect::Outcome{TabDialect::Unchanged{}});
    EXPECT_EQ(tracker.count(), 2);
    EXPECT_EQ(dialect.tracker().lastDetection, t0 + 2s);
}

TEST(TabDialect, DismissedBannerReturnsAfterTheTextWasTSQL) {
    TabDialect dialect;
    QSignalSpy dismissed(&dialect, &TabDialect::bannerDismissedChanged);
    dialect.textChanged(postgres, t0, EditorLanguage::sql);
    dialect.dismissBanner();
    dialect.dismissBanner();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(dialect.showsBanner());
    EXPECT_FALSE(dialect.tsqlChecksOn());

    EXPECT_EQ(dialect.textChanged(tsql, t0 + 2s, EditorLanguage::sql),
              TabDialect::Outcome{TabDialect::Changed{}});
    EXPECT_FALSE(dialect.foreign().has_value());
    EXPECT_FALSE(dialect.bannerDismissed());
    EXPECT_TRUE(dialect.tsqlChecksOn());
    EXPECT_FALSE(dialect.showsBanner());

    EXPECT_EQ(dialect.textChanged(postgres, t0 + 4s, EditorLanguage::sql),
              TabDialect::Outcome{TabDialect::Changed{}});
    EXPECT_TRUE(dialect.showsBanner());
}

TEST(TabDialect, CheckAsTSQLTurnsChecksOnForGood) {
    TabDialect dialect;
    QSignalSpy forced(&dialect, &TabDialect::forcedTSQLChanged);
    QSignalSpy tracker(&dialect, &TabDialect::trackerChanged);
    dialect.textChanged(postgres, t0, EditorLanguage::sql);
    dialect.checkAsTSQL();
    dialect.checkAsTSQL();
    EXPECT_EQ(forced.count(), 1);
    EXPECT_TRUE(dialect.tsqlChecksOn());
    EXPECT_FALSE(dialect.showsBanner());
    EXPECT_FALSE(dialect.foreign().has_value());
    EXPECT_EQ(dialect.bannerText(), QStringLiteral("This looks like another dialect. T-SQL checks are off."));
    for (const auto& text : {postgres, tsql})
        EXPECT_EQ(dialect.textChanged(text, t0 + 10s, EditorLanguage::sql),
                  TabDialect::Outcome{TabDialect::Unchanged{}});
    EXPECT_EQ(tracker.count(), 1);
}

TEST(TabDialect, LongTextsAreJudgedOnTheirFirstCharactersOnly) {
    // The marker straddles the cut: whole, the text reads as PostgreSQL; cut, the "::" is broken.
    const QString head = QStringLiteral("SELECT now()");
    QString text = head + QString(TabDialect::sniffLimit - 1 - head.size(), u' ') + QStringLiteral("::date");
    ASSERT_GT(text.size(), TabDialect::sniffLimit);
    TabDialect cut;
    EXPECT_EQ(cut.textChanged(text, t0, EditorLanguage::sql), TabDialect::Outcome{TabDialect::Unchanged{}});
    EXPECT_FALSE(cut.foreign().has_value());

    // Moved one character earlier, the whole marker sits inside the judged part.
    text.remove(head.size(), 6);
    TabDialect whole;
    EXPECT_EQ(whole.textChanged(text, t0, EditorLanguage::sql), TabDialect::Outcome{TabDialect::Changed{}});
    EXPECT_EQ(whole.foreign(), SQLDialect::postgres);
}

TEST(TabDialect, LongTextsAreCutAfterTheirFirstCharactersNotUnits) {
    // A marker ending right at the cut or one character past it, behind filler whose characters
    // take one unit, two (a line break), or a letter and a combining accent.
    const QString head = QStringLiteral("SELECT now()");
    const QString marker = QStringLiteral("::date");
    for (const QString& filler :
         {QStringLiteral(" "), QStringLiteral("\r\n"), QStringLiteral("e\u0301"), QStringLiteral("\u00e9")}) {
        for (const qsizetype past : {0, 1}) {
            const qsizetype count = TabDialect::sniffLimit - head.size() - marker.size() + past;
            const QString text = head + filler.repeated(count) + marker + QStringLiteral(" tail");
            ASSERT_GT(text.size(), TabDialect::sniffLimit);
            TabDialect dialect;
            dialect.textChanged(text, t0, EditorLanguage::sql);
            EXPECT_EQ(dialect.foreign(), past == 0 ? std::optional(SQLDialect::postgres) : std::nullopt)
                << "filler " << filler.toStdString() << ", past " << past;
        }
    }
}

TEST(TabDialect, AVerdictMadeElsewhereLandsLikeOneMadeAtOnce) {
    TabDialect dialect;
    QSignalSpy tracker(&dialect, &TabDialect::trackerChanged);
    EXPECT_EQ(dialect.startJudging(t0, EditorLanguage::xml), TabDialect::Start{TabDialect::Unchanged{}});
    ASSERT_EQ(dialect.startJudging(t0, EditorLanguage::sql), TabDialect::Start{TabDialect::Judge{}});
    // The detection time counts from the start, so edits meanwhile are put off.
    EXPECT_EQ(dialect.tracker().lastDetection, t0);
    EXPECT_EQ(dialect.startJudging(t0 + 1s, EditorLanguage::sql),
              TabDialect::Start{TabDialect::Deferred{1.0}});
    EXPECT_TRUE(dialect.tsqlChecksOn()); // T-SQL until the verdict lands
    EXPECT_EQ(dialect.finishJudging(SQLDialectSniffer::detect(postgres)),
              TabDialect::Outcome{TabDialect::Changed{}});
    EXPECT_EQ(tracker.count(), 1);
    EXPECT_TRUE(dialect.showsBanner());

    // Checked as T-SQL before a verdict lands: the verdict changes nothing.
    ASSERT_EQ(dialect.startJudging(t0 + 2s, EditorLanguage::sql), TabDialect::Start{TabDialect::Judge{}});
    dialect.checkAsTSQL();
    EXPECT_EQ(dialect.finishJudging(SQLDialectSniffer::detect(postgres)),
              TabDialect::Outcome{TabDialect::Unchanged{}});
    EXPECT_EQ(tracker.count(), 1);
    EXPECT_TRUE(dialect.tsqlChecksOn());
}
