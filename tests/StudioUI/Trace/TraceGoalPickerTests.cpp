// The goal picker: the fresh sheet, the threshold and value inputs, the goal-change rule, when Start
// Trace may start, the keys, and the cards as drawn.

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/Tint.h"
#include "StudioUI/Trace/TraceGoalPicker.h"
#include "TracePanelFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSysInfo>

namespace orvek::testing {
namespace {

struct GoalPickerHarness {
    TracePanelLocale locale;
    std::unique_ptr<TraceGoalPicker> picker;
    std::vector<std::pair<TraceGoal, TraceGoalOptions>> started;
    int cancels = 0;
    int customs = 0;

    GoalPickerHarness() {
        picker = std::make_unique<TraceGoalPicker>(u"Shop <production>"_s);
        QObject::connect(
            picker.get(), &TraceGoalPicker::startRequested, picker.get(),
            [this](TraceGoal goal, TraceGoalOptions options) { started.emplace_back(goal, options); });
        QObject::connect(picker.get(), &TraceGoalPicker::cancelRequested, picker.get(),
                         [this] { ++cancels; });
        QObject::connect(picker.get(), &TraceGoalPicker::customRequested, picker.get(),
                         [this] { ++customs; });
        picker->show();
        picker->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(picker.get(), 2000));
        QApplication::processEvents();
    }
    void click(TraceGoal goal) {
        QAbstractButton* card = picker->card(goal);
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 6, card->height() / 2));
    }
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
};

TEST(TraceGoalPicker, AFreshPickerOffersTheSevenGoalsWithSlowQueriesChosenAt500) {
    GoalPickerHarness h;
    TraceGoalPicker& p = *h.picker;
    EXPECT_EQ(p.heading()->text(), u"What are you looking for?"_s);
    EXPECT_EQ(p.subtitle()->text(),
              u"Tracing Shop <production>. Only what answers it is captured, filtered on the server."_s);
    EXPECT_EQ(p.subtitle()->textFormat(), Qt::PlainText);
    EXPECT_EQ(p.width(), 640);
    EXPECT_EQ(p.goal(), TraceGoal::slowQueries);
    EXPECT_EQ(p.options(), (TraceGoalOptions{500, QString(), std::nullopt}));
    EXPECT_TRUE(p.card(TraceGoal::slowQueries)->isChecked());
    EXPECT_TRUE(p.thresholdRow()->isVisible());
    EXPECT_EQ(p.thresholdField()->text(), u"500"_s);
    EXPECT_FALSE(p.valueField()->isVisible());
    EXPECT_TRUE(p.startButton()->isEnabled());
    EXPECT_TRUE(p.startButton()->isDefault());
    EXPECT_FALSE(p.cancelButton()->autoDefault());
    EXPECT_FALSE(p.customButton()->autoDefault());
    EXPECT_EQ(p.card(TraceGoal::session), nullptr); // one session is never offered

    // Two columns filled row by row: the seventh card stands alone under the fifth.
    std::vector<QRect> frames;
    std::vector<QString> titles;
    for (TraceGoal goal : TraceGoals::pickable) {
        frames.push_back(p.card(goal)->geometry());
        titles.push_back(p.card(goal)->text());
    }
    EXPECT_EQ(titles, (std::vector<QString>{u"Slow queries"_s, u"Errors"_s, u"Deadlocks"_s,
                                            u"Queries from this computer"_s, u"One application"_s,
                                            u"One database"_s, u"Everything"_s}));
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].x(), frames[i % 2].x()) << i;
        EXPECT_GE(frames[i].height(), 70) << i;
        if (i >= 2) {
            EXPECT_GE(frames[i].top(), frames[i - 2].bottom() + 10) << i;
        }
    }
    EXPECT_EQ(frames[0].width(), frames[1].width());
    EXPECT_LT(frames[0].right(), frames[1].left());
    // The subtitles wrap in full, never cut.
    for (TraceGoal goal : TraceGoals::pickable) {
        auto* subtitle = p.card(goal)->findChildren<QLabel*>().at(1);
        EXPECT_EQ(subtitle->text(), TraceGoals::subtitle(goal));
        EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width())) << int(goal);
    }
}

TEST(TraceGoalPicker, TheThresholdIsReadInTheUsersLocaleAndANegativeOneCannotStart) {
    struct Case {
        QString typed;
        qint64 threshold;
        bool enabled;
    };
    const Case cases[] = {
        {u"0"_s, 0, true},        {u"-5"_s, -5, false},
        {u"abc"_s, -5, false}, // unreadable: the last number stays
        {u"1,500"_s, 1500, true}, {u"250"_s, 250, true},
        {u""_s, 250, true},
    };
    GoalPickerHarness h;
    for (const Case& c : cases) {
        h.type(h.picker->thresholdField(), c.typed);
        EXPECT_EQ(h.picker->options().thresholdMs, c.threshold) << c.typed.toStdString();
        EXPECT_EQ(h.picker->startButton()->isEnabled(), c.enabled) << c.typed.toStdString();
    }
    // Leaving the field shows the number read, grouped as the locale groups it.
    h.type(h.picker->thresholdField(), u"2500"_s);
    QTest::keyClick(h.picker->thresholdField(), Qt::Key_Tab);
    EXPECT_EQ(h.picker->thresholdField()->text(), u"2,500"_s);
}

TEST(TraceGoalPicker, TheComputersPatternIsItsShortHostNameAndAWildcard) {
    const std::pair<QString, QString> cases[] = {
        {u"build-07.shop.internal"_s, u"build-07%"_s},
        {u"laptop"_s, u"laptop%"_s},
        {u""_s, u"%"_s},
        {u".local"_s, u"local%"_s},
        {u"..a.b"_s, u"a%"_s},
    };
    for (const auto& [host, pattern] : cases)
        EXPECT_EQ(TraceGoalPicker::thisMacPattern(host), pattern) << host.toStdString();
    EXPECT_EQ(TraceGoalPicker::thisMacPattern(),
              TraceGoalPicker::thisMacPattern(QSysInfo::machineHostName()));
}

TEST(TraceGoalPicker, ChangingGoalsFillsClearsOrCarriesTheValueByTheRule) {
    GoalPickerHarness h;
    TraceGoalPicker& p = *h.picker;
    const QString pattern = TraceGoalPicker::thisMacPattern();

    h.click(TraceGoal::application);
    EXPECT_EQ(p.goal(), TraceGoal::application);
    EXPECT_TRUE(p.valueField()->isVisible());
    EXPECT_FALSE(p.thresholdRow()->isVisible());
    EXPECT_EQ(p.valueField()->placeholderText(), u"Application name (wildcards: %)"_s);
    EXPECT_FALSE(p.startButton()->isEnabled());
    h.type(p.valueField(), u"OrdersService"_s);
    EXPECT_TRUE(p.startButton()->isEnabled());

    // One application → one database keeps the typed name.
    h.click(TraceGoal::database);
    EXPECT_EQ(p.valueField()->placeholderText(), u"Database name"_s);
    EXPECT_EQ(p.valueField()->text(), u"OrdersService"_s);

    // This computer replaces whatever was typed.
    h.click(TraceGoal::thisMac);
    EXPECT_EQ(p.valueField()->placeholderText(), u"Host name"_s);
    EXPECT_EQ(p.options().value, pattern);
    EXPECT_EQ(p.valueField()->text(), pattern);
    EXPECT_TRUE(p.startButton()->isEnabled());

    // The untouched pattern is no database name: the field empties and Start waits for one.
    h.click(TraceGoal::database);
    EXPECT_EQ(p.options().value, QString());
    EXPECT_EQ(p.valueField()->text(), QString());
    EXPECT_FALSE(p.startButton()->isEnabled());

    // An edited pattern, even by one character, is the user's and stays.
    h.click(TraceGoal::thisMac);
    QTest::keyClick(p.valueField(), Qt::Key_End);
    QTest::keyClick(p.valueField(), Qt::Key_Backspace);
    const QString edited = pattern.chopped(1);
    EXPECT_EQ(p.options().value, edited);
    h.click(TraceGoal::application);
    EXPECT_EQ(p.options().value, edited);

    // The threshold is never touched by a goal change, and a value stays while a goal without one is chosen.
    h.click(TraceGoal::slowQueries);
    h.type(p.thresholdField(), u"75"_s);
    h.click(TraceGoal::errors);
    h.click(TraceGoal::slowQueries);
    EXPECT_EQ(p.options(), (TraceGoalOptions{75, edited, std::nullopt}));
}

TEST(TraceGoalPicker, ClickingTheChosenCardAgainChangesNothing) {
    GoalPickerHarness h;
    h.click(TraceGoal::thisMac);
    h.type(h.picker->valueField(), u"ci-runner-%"_s);
    h.click(TraceGoal::thisMac); // not a change: the pattern is not put back
    EXPECT_EQ(h.picker->options().value, u"ci-runner-%"_s);
    EXPECT_TRUE(h.picker->card(TraceGoal::thisMac)->isChecked());
}

TEST(TraceGoalPicker, StartTraceFollowsTheGoalsReadiness) {
    GoalPickerHarness h;
    TraceGoalPicker& p = *h.picker;
    // A value of spaces and line breaks is no name for the three value goals.
    for (TraceGoal goal : {TraceGoal::thisMac, TraceGoal::application, TraceGoal::database}) {
        h.click(goal);
        h.type(p.valueField(), u"   "_s);
        EXPECT_FALSE(p.startButton()->isEnabled()) << int(goal);
        h.type(p.valueField(), u" Shop "_s);
        EXPECT_TRUE(p.startButton()->isEnabled()) << int(goal);
    }
    // The three goals without an input show none and can always start, a blank value left over or not.
    h.click(TraceGoal::database);
    h.type(p.valueField(), u" "_s);
    for (TraceGoal goal : {TraceGoal::errors, TraceGoal::deadlocks, TraceGoal::everything}) {
        h.click(goal);
        EXPECT_FALSE(p.valueField()->isVisible()) << int(goal);
        EXPECT_FALSE(p.thresholdRow()->isVisible()) << int(goal);
        EXPECT_TRUE(p.startButton()->isEnabled()) << int(goal);
    }
    // Without a detail area the sheet is shorter.
    const int without = p.height();
    h.click(TraceGoal::database);
    EXPECT_GT(p.height(), without);
}

TEST(TraceGoalPicker, ReturnStartsOnlyWhenReadyAndEscapeOnlyAsksToCancel) {
    GoalPickerHarness h;
    TraceGoalPicker& p = *h.picker;
    h.click(TraceGoal::application);
    QTest::keyClick(p.valueField(), Qt::Key_Return); // disabled: nothing
    EXPECT_TRUE(h.started.empty());
    h.type(p.valueField(), u" Orders% "_s);
    QTest::keyClick(p.valueField(), Qt::Key_Return); // the field passes Return to the sheet
    ASSERT_EQ(h.started.size(), 1u);
    // Handed back as held: the value untrimmed, the threshold kept, no session.
    EXPECT_EQ(h.started[0].first, TraceGoal::application);
    EXPECT_EQ(h.started[0].second, (TraceGoalOptions{500, u" Orders% "_s, std::nullopt}));

    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_EQ(h.cancels, 1);
    EXPECT_TRUE(p.isVisible()); // the window closes the sheet, never the sheet itself
    p.close();                  // the window's close button asks the same
    EXPECT_EQ(h.cancels, 2);
    EXPECT_TRUE(p.isVisible());

    QTest::mouseClick(p.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(p.customButton(), Qt::LeftButton);
    EXPECT_EQ(h.cancels, 3);
    EXPECT_EQ(h.customs, 1);
    EXPECT_EQ(h.started.size(), 1u);
    QTest::mouseClick(p.startButton(), Qt::LeftButton);
    EXPECT_EQ(h.started.size(), 2u);
}

// The colour a fill leaves on the sheet's background.
QColor tracePickerComposite(const QColor& background, const QColor& fill) {
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(background);
    QPainter painter(&pixel);
    painter.fillRect(0, 0, 1, 1, fill);
    painter.end();
    return pixel.pixelColor(0, 0);
}

bool tracePickerNear(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(TraceGoalPicker, TheChosenCardIsFilledAndOutlinedInTheAccentTheOthersFaintlyInBothThemes) {
    GoalPickerHarness h;
    TraceGoalPicker& p = *h.picker;
    h.click(TraceGoal::deadlocks);
    for (const QPalette& palette : {QPalette(), grabDarkPalette()}) {
        p.setPalette(palette);
        QApplication::processEvents();
        const QImage image = p.grab().toImage();
        const QColor window = p.palette().color(QPalette::Window);
        const QColor accent = p.palette().color(QPalette::Highlight);
        const auto sample = [&](TraceGoal goal, QPoint inCard) {
            const QRect frame = p.card(goal)->geometry();
            const qreal ratio = image.devicePixelRatio();
            return image.pixelColor(int((frame.left() + inCard.x()) * ratio),
                                    int((frame.top() + inCard.y()) * ratio));
        };
        const QRect frame = p.card(TraceGoal::deadlocks)->geometry();
        // Inside the card, clear of its text and its outline: the bottom padding.
        const QPoint inside(frame.width() / 2, frame.height() - 5);
        const QColor chosen = sample(TraceGoal::deadlocks, inside);
        const QColor other = sample(TraceGoal::errors, inside);
        EXPECT_TRUE(tracePickerNear(chosen, tracePickerComposite(window, withAlpha(accent, 0.12))))
            << chosen.name().toStdString();
        EXPECT_TRUE(tracePickerNear(
            other, tracePickerComposite(window, withAlpha(ExplorerColors::secondary(p.palette()), 0.06))))
            << other.name().toStdString();
        EXPECT_NE(chosen, other);
        // The outline: the accent on the chosen card's edge, nothing on another's.
        const QPoint edge(0, frame.height() / 2);
        EXPECT_TRUE(tracePickerNear(sample(TraceGoal::deadlocks, edge), accent, 40))
            << sample(TraceGoal::deadlocks, edge).name().toStdString();
        EXPECT_FALSE(tracePickerNear(sample(TraceGoal::errors, edge), accent, 40));
    }
}

TEST(TraceGoalPicker, GrabsInLightAndDark) {
    GrabPairs grabs;
    GoalPickerHarness h;
    h.picker->setPalette(QPalette());
    QApplication::processEvents();
    grabs.keep(h.picker->grab(), u"trace-goal-picker-light"_s);
    h.click(TraceGoal::application);
    h.type(h.picker->valueField(), u"OrdersService"_s);
    h.picker->setPalette(grabDarkPalette());
    QApplication::processEvents();
    grabs.keep(h.picker->grab(), u"trace-goal-picker-dark"_s);
}

} // namespace
} // namespace orvek::testing
