// The trace document window's host: the parked document taken once, the same panes with no capture
// controls, and a request whose document is gone saying so as it closes.
#include "TraceWindowTestSupport.h"

#include "StudioUI/Trace/EventDetailsPane.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Adds nothing to its base: the subclass only gives these tests a suite name of their own. Each
// test parks a trace, opens a host on the returned id, and checks the host's model, window and
// toolbar.
class TraceDocumentHostTest : public TraceWindowTest {};

} // namespace

TEST_F(TraceDocumentHostTest, TakesTheParkedDocumentOnceAndASecondWindowSaysItIsGoneAndCloses) {
    const QUuid id = parkShopTrace();
    {
        // Before it first comes on screen the window shows the progress indicator and takes nothing.
        TraceDocumentHost waiting(TraceDocumentRequest{id}, context());
        // The cast yields null if the central widget is anything but a stack, so the check below
        // must stop the test before the pointer is used.
        auto* stack = qobject_cast<QStackedWidget*>(waiting.centralWidget());
        ASSERT_NE(stack, nullptr);
        EXPECT_TRUE(stack->currentWidget()->isAncestorOf(waiting.progress()));
        EXPECT_GE(stack->currentWidget()->minimumWidth(), 400);
        EXPECT_GE(stack->currentWidget()->minimumHeight(), 200);
    }
    // The waiting host was destroyed without being shown, so the id is still parked. Had its
    // constructor taken the document, this window would find nothing.
    TraceDocumentHost& first = openDocument(id);
    ASSERT_NE(first.model(), nullptr);
    EXPECT_EQ(first.model()->store().count(), qsizetype(tracePanelEvents().size()));
    EXPECT_EQ(first.model()->filePath(), u"/tmp/shop.orvektrace"_s);
    EXPECT_EQ(first.windowTitle(), u"Shop trace \u2014 Saved trace"_s);
    EXPECT_FALSE(OpenDocuments::shared().take(id)) << "taken out for good";

    // Shown again: the same model, nothing taken a second time.
    TraceViewModel* model = first.model();
    // Hiding and showing sends a second show event. The id is spent by now, so another attempt to
    // take it would leave the window missing its document.
    first.hide();
    first.show();
    settle();
    EXPECT_EQ(first.model(), model);
    EXPECT_FALSE(first.isMissing());

    // A fresh id is needed because the first was used up above. The owner window takes this one,
    // which leaves nothing for the second host.
    const QUuid again = parkShopTrace();
    TraceDocumentHost& owner = openDocument(again);
    ASSERT_NE(owner.model(), nullptr);
    // On the heap because closing deletes the window, and the QPointer turns null when that
    // happens. A host on the stack would be destroyed twice.
    auto* second = new TraceDocumentHost(TraceDocumentRequest{again}, context());
    QPointer<TraceDocumentHost> closing(second);
    second->show();
    // These checks run before settle(), since `second` dangles once the pending close has been
    // processed.
    EXPECT_TRUE(second->isMissing());
    EXPECT_EQ(second->model(), nullptr);
    EXPECT_TRUE(second->missingLabel()->isVisible());
    EXPECT_EQ(second->missingLabel()->text(), u"This trace is no longer available. Open the file again."_s);
    settle();
    EXPECT_TRUE(closing.isNull()) << "the window closed";
    EXPECT_NE(owner.model(), nullptr);
}

TEST_F(TraceDocumentHostTest, ADocumentWindowHasTheFileActionsButNoCaptureControlsNorPicker) {
    TraceDocumentHost& h = openDocument(parkShopTrace());
    TraceWindow* w = h.traceWindow();
    ASSERT_NE(w, nullptr);
    TraceWindowToolbar& bar = *w->toolbar();
    for (QAction* capture : {bar.stopAction(), bar.runAction(), bar.pauseAction(), bar.resumeAction(),
                             bar.clearAction(), bar.propertiesAction(), bar.columnsAction()})
        EXPECT_EQ(capture, nullptr);
    QStringList titles;
    // Hidden actions and those without text, such as separators, are skipped, so the list holds
    // only the titles a user can read.
    for (QAction* action : bar.actions())
        if (action->isVisible() && !action->text().isEmpty()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{u"Highlight Rules\u2026"_s, u"Save"_s}));
    EXPECT_EQ(bar.exportButton()->text(), u"Export"_s);
    QStringList exports;
    for (QAction* action : bar.exportMenu()->actions())
        exports << action->text();
    EXPECT_EQ(exports, (QStringList{u"CSV\u2026"_s, u"JSON\u2026"_s}));
    EXPECT_EQ(w->goalPicker(), nullptr);
    EXPECT_FALSE(w->isLive());
    // No key of the capture does anything here either.
    w->editProperties(PropertiesTab::events);
    // Called directly, as no toolbar action leads here. Together with the properties call and the
    // key press, it must open no sheet or picker, start no session and leave the state at viewing.
    w->showGoals();
    press(&h, Qt::Key_P);
    EXPECT_EQ(w->propertiesSheet(), nullptr);
    EXPECT_EQ(w->goalPicker(), nullptr);
    EXPECT_EQ(kindOf(*h.model()), TraceViewModel::State::Kind::viewing);
    EXPECT_TRUE(sessions.empty());

    // Open in Editor from a document has no connection.
    h.model()->setSelectedEventID(h.model()->store().visible(0).id);
    settle();
    ASSERT_NE(w->detailsPane()->openButton(), nullptr);
    QTest::mouseClick(w->detailsPane()->openButton(), Qt::LeftButton);
    // Stops the test on a wrong count, because front() on an empty container is undefined
    // behaviour.
    ASSERT_EQ(editor.queries.size(), 1u);
    EXPECT_EQ(editor.queries.front().connectionID, std::nullopt);
    EXPECT_EQ(editor.queries.front().database, u"Shop"_s);
}
