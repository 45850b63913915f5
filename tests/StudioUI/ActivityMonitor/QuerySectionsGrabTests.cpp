/*
 * Draws the monitor's sections in a light and a dark palette and checks sampled pixels of the
 * result. Both tests refresh the model against the test server, place one section at a time in the
 * host widget and take a pair of images from grabBoth, light at index 0 and dark at index 1. The
 * images cover the whole host, so table and button positions are mapped to host coordinates before
 * sampling. showSection replaces the host, so a section reference is dead after the next call.
 */
#include "StudioUI/ActivityMonitor/ActiveQueriesSection.h"
#include "StudioUI/ActivityMonitor/DataFileIOSection.h"
#include "StudioUI/ActivityMonitor/ExpensiveQueriesSection.h"
#include "StudioUI/ActivityMonitor/ResourceWaitsSection.h"

#include "QuerySectionsServer.h"

#include <QAbstractButton>

using namespace orvek;
using namespace orvek::testing;

namespace {

class QuerySectionsGrabTest : public QuerySectionsServerTest {
protected:
    // How many pixels of the rectangle (in the host's coordinates) differ clearly from the colour.
    static int pixelsUnlike(const QImage& image, const QRect& rect, const QColor& colour) {
        int n = 0;
        const double ratio = image.devicePixelRatio();
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                // Samples one device pixel for each logical point: at a ratio of 2, point (10, 5)
                // reads pixel (20, 10). Counts therefore don't grow with the screen's scale.
                const QColor c = image.pixelColor(QPoint(int(x * ratio), int(y * ratio)));
                // The three channel differences are added, so a grey 30 steps away sums to 90 and
                // doesn't count, while 31 steps gives 93 and does.
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) >
                    90)
                    ++n;
            }
        return n;
    }
    static int reddish(const QImage& image, const QRect& rect) {
        int n = 0;
        const double ratio = image.devicePixelRatio();
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(QPoint(int(x * ratio), int(y * ratio)));
                if (c.red() > c.green() + 60 && c.red() > c.blue() + 60) ++n;
            }
        return n;
    }
    QRect inHost(const MonitorRowTable& table, const QRect& viewportRect) const {
        return QRect(table.viewport()->mapTo(host.get(), viewportRect.topLeft()), viewportRect.size());
    }
};

} // namespace

TEST_F(QuerySectionsGrabTest, TheEmptyWaitsNoteIsDrawnInLightAndDark) {
    auto& section = showSection<ResourceWaitsSection>(900);
    // One refresh gives one sample and no interval, so the table still shows its note.
    refresh();
    MonitorRowTable& table = *section.table();
    const QRect centre = inHost(
        table, QRect(table.viewport()->width() / 2 - 120, table.viewport()->height() / 2 - 8, 240, 16));
    const auto images = grabBoth(u"monitor-waits-empty"_s);
    for (size_t i = 0; i < images.size(); ++i) {
        // The background differs per palette, so the text is counted against the base colour of
        // the image being looked at.
        const QColor base = (i == 0 ? QPalette() : grabDarkPalette()).color(QPalette::Base);
        EXPECT_GT(pixelsUnlike(images[i], centre, base), 40) << (i ? "dark" : "light");
    }
    refresh();
    const auto filled = grabBoth(u"monitor-waits"_s);
    EXPECT_FALSE(table.emptyTextShown());
    // The dark table draws on the dark field.
    const QPoint field = table.viewport()->mapTo(
        host.get(), QPoint(table.viewport()->width() - 3, table.viewport()->height() - 3));
    EXPECT_LT(filled[1].pixelColor(field * filled[1].devicePixelRatio()).lightness(), 80);
    EXPECT_GT(filled[0].pixelColor(field * filled[0].devicePixelRatio()).lightness(), 180);
}

TEST_F(QuerySectionsGrabTest, FilesExpensiveAndActiveSectionsDrawInLightAndDark) {
    refresh();
    // The second refresh takes the server to its second answer, where 58 has ended and 61 waits on
    // 57.
    refresh();
    showSection<DataFileIOSection>(1000);
    grabBoth(u"monitor-files"_s);

    auto& expensive = showSection<ExpensiveQueriesSection>(1000);
    const auto expensiveImages = grabBoth(u"monitor-expensive"_s);
    // The chosen measure's segment stands out from the others.
    QAbstractButton* cpu = expensive.measureButton(ExpensiveSort::cpu);
    QAbstractButton* reads = expensive.measureButton(ExpensiveSort::reads);
    const QPoint cpuAt = cpu->mapTo(host.get(), QPoint(3, cpu->height() / 2));
    const QPoint readsAt = reads->mapTo(host.get(), QPoint(3, reads->height() / 2));
    for (const QImage& image : expensiveImages)
        EXPECT_NE(image.pixelColor(cpuAt * image.devicePixelRatio()),
                  image.pixelColor(readsAt * image.devicePixelRatio()));

    auto& active = showSection<ActiveQueriesSection>(1000);
    MonitorRowTable& table = *active.table();
    const int blocked = table.rows().rowOf(u"61"_s).value_or(-1);
    ASSERT_GE(blocked, 0);
    const QRect cell = inHost(table, table.visualRect(table.rows().index(blocked, 6)));
    const QRect freeCell =
        inHost(table, table.visualRect(table.rows().index(table.rows().rowOf(u"57"_s).value_or(0), 6)));
    for (const QImage& image : grabBoth(u"monitor-active"_s)) {
        // Row 61 has a blocker, so its cell holds red digits. Row 57 has blocker 0 and must show
        // no red at all.
        EXPECT_GT(reddish(image, cell), 5) << "the blocker's id in red";
        EXPECT_EQ(reddish(image, freeCell), 0);
    }
}
