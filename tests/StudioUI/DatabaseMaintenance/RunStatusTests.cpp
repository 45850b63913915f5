// The status strip under the backup and restore forms: which rows show for which state, the
// spinner before progress and the bar after, and the message box that stops growing at 90 pixels.
#include "MaintenanceTestSupport.h"

#include <QScrollBar>

using namespace orvek;
using namespace orvek::testing;

TEST(RunStatus, ShowsTheRowsItsStateCallsFor) {
    QWidget window;
    auto* strip = new RunStatus(&window);
    window.resize(600, 400);
    window.show();
    struct Case {
        const char* name;
        std::optional<QString> busy;
        std::optional<int> percent;
        QStringList log;
        std::optional<QString> error;
        bool spinner, bar;
        QString percentText;
    };
    const Case cases[] = {
        {"idle", std::nullopt, std::nullopt, {}, std::nullopt, false, false, {}},
        {"no progress yet", u"Backing up Sales\u2026"_s, std::nullopt, {}, std::nullopt, true, false, {}},
        {"zero percent", u"Backing up Sales\u2026"_s, 0, {}, std::nullopt, true, false, {}},
        {"under way",
         u"Restoring Shop\u2026"_s,
         42,
         {u"Processed 12 pages."_s},
         std::nullopt,
         false,
         true,
         u"42%"_s},
        {"complete", u"Restoring Shop\u2026"_s, 100, {}, u"Earlier failure"_s, false, true, u"100%"_s},
        {"failed", std::nullopt, 30, {u"Msg 3201"_s}, u"Cannot open backup device."_s, false, false, {}},
    };
    for (const Case& c : cases) {
        strip->setState(c.busy, c.percent, c.log, c.error);
        EXPECT_EQ(strip->isVisible(), c.busy || c.error || !c.log.isEmpty()) << c.name;
        EXPECT_EQ(strip->busyRow()->isVisible(), c.busy.has_value()) << c.name;
        EXPECT_EQ(strip->spinner()->isVisible(), c.spinner) << c.name;
        EXPECT_EQ(strip->bar()->isVisible(), c.bar) << c.name;
        if (c.bar) {
            EXPECT_EQ(strip->percentLabel()->text(), c.percentText) << c.name;
            EXPECT_EQ(strip->bar()->value(), *c.percent) << c.name;
            EXPECT_LE(strip->bar()->maximumWidth(), 240) << c.name;
        }
        if (c.busy) {
            EXPECT_EQ(strip->busyLabel()->text(), *c.busy) << c.name;
        }
        EXPECT_EQ(strip->errorRow()->isVisible(), c.error.has_value()) << c.name;
        if (c.error) {
            EXPECT_EQ(strip->errorLabel()->text(), *c.error) << c.name;
        }
        EXPECT_EQ(strip->logBox()->isVisible(), !c.log.isEmpty()) << c.name;
        if (c.busy && c.error) { // the step above the error
            EXPECT_LT(strip->busyRow()->geometry().top(), strip->errorRow()->geometry().top()) << c.name;
        }
    }
    // Nothing to show takes no room.
    strip->setState(std::nullopt, std::nullopt, {}, std::nullopt);
    EXPECT_FALSE(strip->isVisible());

    // A few lines fit; many stop at the limit and scroll. Server text stays plain.
    strip->setState(std::nullopt, std::nullopt, {u"<b>one</b>"_s, u"two"_s}, u"<i>x</i>"_s);
    QCoreApplication::processEvents();
    const int small = strip->logBox()->height();
    EXPECT_LT(small, RunStatus::logHeightLimit);
    EXPECT_EQ(strip->logBox()->toPlainText(), u"<b>one</b>\ntwo"_s);
    EXPECT_EQ(strip->errorLabel()->textFormat(), Qt::PlainText);
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << u"Processed %1 pages."_s.arg(i);
    strip->setState(std::nullopt, std::nullopt, many, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->logBox()->height(), RunStatus::logHeightLimit);
    EXPECT_GT(strip->logBox()->verticalScrollBar()->maximum(), 0);
}
