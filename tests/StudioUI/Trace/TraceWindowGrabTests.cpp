// Pictures of the trace windows in light and dark colours, for a person to look at: a live window
// capturing the shop's trace with an event selected, and a document window. Written only when
// ORVEK_GRAB_DIR names a folder; the checks hold either way.
#include "TraceWindowTestSupport.h"

#include "StudioUI/Trace/EventDetailsPane.h"

#include <QDir>

using namespace orvek;
using namespace orvek::testing;

namespace {

class TraceWindowGrabTest : public TraceWindowTest {
protected:
    static void grabTraceWindow(QWidget* window, const QString& name) {
        const QString folder = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (folder.isEmpty()) return;
        settle();
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name + u"-light.png"_s)));
        window->setPalette(grabDarkPalette());
        settle();
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name + u"-dark.png"_s)));
        window->setPalette(QPalette());
        settle();
    }
};

} // namespace

TEST_F(TraceWindowGrabTest, ALiveWindowCapturingWithAnEventSelected) {
    TraceWindowHost& h = openLive(request(TraceGoal::slowQueries));
    arrive(tracePanelEvents());
    TraceViewModel& model = *h.model();
    ASSERT_GT(model.store().visibleCount(), 3);
    model.setSelectedEventID(model.store().visible(3).id);
    settle();
    ASSERT_TRUE(h.traceWindow()->detailsPane()->event());
    EXPECT_EQ(h.windowTitle(), u"Shop (production) \u2014 Trace running"_s);
    grabTraceWindow(&h, u"trace-window-live"_s);
}

TEST_F(TraceWindowGrabTest, ADocumentWindow) {
    TraceDocumentHost& h = openDocument(parkShopTrace());
    ASSERT_NE(h.traceWindow(), nullptr);
    const EventStore& store = h.model()->store();
    ASSERT_GT(store.visibleCount(), 0);
    h.model()->setSelectedEventID(store.visible(store.visibleCount() - 1).id); // the deadlock
    settle();
    EXPECT_EQ(h.windowTitle(), u"Shop trace \u2014 Saved trace"_s);
    grabTraceWindow(&h, u"trace-window-document"_s);
}
