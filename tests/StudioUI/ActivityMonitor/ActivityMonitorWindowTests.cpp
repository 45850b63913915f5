// The activity monitor window as the user meets it: found by its saved connection or saying it no
// longer exists, its sections framed with their counts and statuses, one alert for what the actions
// report, and closing that stops the refresh once.
#include "../GrabPalette.h"
#include "MonitorWindowTestSupport.h"

#include "OrvekUI/Style/SymbolLabel.h"
#include "StudioUI/ActivityMonitor/ActiveQueriesSection.h"
#include "StudioUI/ActivityMonitor/DataFileIOSection.h"
#include "StudioUI/ActivityMonitor/ExpensiveQueriesSection.h"
#include "StudioUI/ActivityMonitor/MonitorHeader.h"
#include "StudioUI/ActivityMonitor/OverviewCharts.h"
#include "StudioUI/ActivityMonitor/ProcessesSection.h"
#include "StudioUI/ActivityMonitor/ResourceWaitsSection.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

using namespace orvek;
using namespace orvek::testing;

namespace {

class ActivityMonitorWindowTest : public MonitorWindowTest {};

QStringList monitorFrameTitles(const ActivityMonitorView& v) {
    QStringList titles;
    for (MonitorSectionFrame* f : v.frames())
        titles << f->disclosure()->text();
    return titles;
}

} // namespace

TEST_F(ActivityMonitorWindowTest, FindsItsConnectionBuildsItsModelOnceAndLaysOutEverySection) {
    serveMonitor();
    // Names with spaces and commas stay as stored; the port is plain digits.
    saved.front().name = u"Sales, EU"_s;
    tag(ConnectionColorTag::staging);
    ActivityMonitorHost& h = openMonitor();
    ASSERT_NE(h.model(), nullptr);
    const QString name = u"Sales, EU (127.0.0.1,"_s + QString::number(server->port()) + u')';
    EXPECT_EQ(h.model()->serverName(), name);
    EXPECT_FALSE(h.model()->isProduction());
    EXPECT_EQ(h.windowTitle(), u"Activity Monitor \u2014 "_s + name);
    EXPECT_EQ(qobject_cast<QStackedWidget*>(h.centralWidget())->currentWidget(), h.view());
    // Its own session under this installation's name, not the query tabs'.
    ASSERT_EQ(server->sessions().size(), 1u);
    EXPECT_EQ(server->sessions().front().appName, u"Orvek Riva Dovero INSTALL"_s);

    // Header, divider, then the scroll view with the charts and the five frames in order.
    ActivityMonitorView& v = view();
    EXPECT_GE(v.minimumSize().width(), 900);
    EXPECT_GE(v.minimumSize().height(), 600);
    EXPECT_NE(v.findChild<MonitorHeader*>(), nullptr);
    EXPECT_NE(v.findChild<QFrame*>(u"monitorDivider"_s), nullptr);
    EXPECT_EQ(v.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(v.scrollArea()->widget()->isAncestorOf(v.charts()));
    EXPECT_EQ(monitorFrameTitles(v),
              (QStringList{u"Processes"_s, u"Resource Waits"_s, u"Data File I/O"_s,
                           u"Recent Expensive Queries"_s, u"Active Expensive Queries"_s}));
    EXPECT_NE(qobject_cast<ProcessesSection*>(v.frame(u"processes"_s)->content()), nullptr);
    EXPECT_NE(qobject_cast<ResourceWaitsSection*>(v.frame(u"waits"_s)->content()), nullptr);
    EXPECT_NE(qobject_cast<DataFileIOSection*>(v.frame(u"files"_s)->content()), nullptr);
    EXPECT_NE(qobject_cast<ExpensiveQueriesSection*>(v.frame(u"expensive"_s)->content()), nullptr);
    EXPECT_NE(qobject_cast<ActiveQueriesSection*>(v.frame(u"active"_s)->content()), nullptr);

    // Hidden and shown again (a minimise does the same): the same model, never started again.
    ActivityMonitorModel* model = h.model();
    const int logins = int(server->sessions().size());
    h.hide();
    settle(1);
    h.show();
    settle(1);
    EXPECT_EQ(h.model(), model);
    EXPECT_EQ(int(server->sessions().size()), logins);
}

TEST_F(ActivityMonitorWindowTest, OnlyAProductionTagMakesAProductionModel) {
    const std::pair<ConnectionColorTag, bool> cases[] = {{ConnectionColorTag::none, false},
                                                         {ConnectionColorTag::development, false},
                                                         {ConnectionColorTag::test, false},
                                                         {ConnectionColorTag::staging, false},
                                                         {ConnectionColorTag::production, true}};
    for (const auto& [colorTag, production] : cases) {
        tag(colorTag);
        ActivityMonitorHost& h = openMonitor(std::nullopt, false);
        ASSERT_NE(h.model(), nullptr);
        EXPECT_EQ(h.model()->isProduction(), production) << int(colorTag);
        delete host.data();
        settle(1);
    }
}

TEST_F(ActivityMonitorWindowTest, AConnectionThatNoLongerExistsSaysSoAndReachesNoServer) {
    {
        // Before it first comes on screen a window has no model and shows the spinner.
        ActivityMonitorHost waiting(ActivityMonitorRequest{local().id}, context());
        EXPECT_EQ(waiting.model(), nullptr);
        QWidget* shown = qobject_cast<QStackedWidget*>(waiting.centralWidget())->currentWidget();
        EXPECT_NE(shown->findChild<QProgressBar*>(u"monitorSpinner"_s), nullptr);
    }
    ActivityMonitorHost& h = openMonitor(QUuid::createUuid());
    EXPECT_TRUE(h.isMissing());
    EXPECT_EQ(h.model(), nullptr);
    auto* notice = h.findChild<QLabel*>(u"monitorMissing"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), u"This connection no longer exists."_s);
    // Shown again: nothing is retried.
    h.hide();
    h.show();
    settle(1);
    EXPECT_TRUE(h.isMissing());
    EXPECT_TRUE(server->sessions().empty());
}

TEST_F(ActivityMonitorWindowTest, ClosingStopsTheRefreshOnceAndClosesTheConnection) {
    serveMonitor();
    ActivityMonitorHost& h = openMonitor();
    // The loop runs on: another refresh arrives.
    const int first = monitorRequests(u"orvek:am-processes"_s);
    EXPECT_TRUE(waitUntil([&] { return monitorRequests(u"orvek:am-processes"_s) > first; }));
    h.close();
    EXPECT_EQ(h.stops(), 1);
    h.close();
    EXPECT_EQ(h.stops(), 1);
    EXPECT_TRUE(waitUntil([&] { return host.isNull(); })) << "a closed monitor window goes";
    ASSERT_TRUE(waitUntil([&] {
        const auto sessions = server->sessions();
        return !sessions.empty() && sessions.front().closed.has_value();
    }));
    const int after = monitorRequests(u"orvek:am-processes"_s);
    settle(10);
    EXPECT_EQ(monitorRequests(u"orvek:am-processes"_s), after);
}

TEST_F(ActivityMonitorWindowTest, FramesShowCountsAndStatusesOpenOrClosed) {
    // File I/O fails with a message of two lines; the waits need a permission the login lacks.
    answerOnServer(
        u"orvek:am-waits"_s,
        {MonitorServerAnswers::error(
            300, u"VIEW SERVER STATE permission was denied on object 'server', database 'master'."_s, 14)});
    answerOnServer(u"orvek:am-files"_s,
                   {MonitorServerAnswers::error(8134, u"Divide by zero error encountered.\nSecond line."_s)});
    serveMonitor(); // the rules above answer first
    openMonitor();
    ActivityMonitorView& v = view();
    MonitorSectionFrame* waits = v.frame(u"waits"_s);
    MonitorSectionFrame* files = v.frame(u"files"_s);
    EXPECT_TRUE(waits->permissionLabel()->isVisible());
    EXPECT_EQ(waits->permissionLabel()->text(), u"Needs VIEW SERVER STATE"_s);
    EXPECT_EQ(waits->permissionLabel()->toolTip(),
              u"Ask an administrator: GRANT VIEW SERVER STATE TO [your login]"_s);
    EXPECT_EQ(waits->permissionLabel()->symbol(), u"lock"_s);
    EXPECT_FALSE(waits->content()->isVisible()) << "no rows while the section can't be read";
    EXPECT_TRUE(files->failureLabel()->isVisible());
    EXPECT_EQ(files->failureLabel()->text(),
              u"SQL Server error 8134: Divide by zero error encountered.\nSecond line."_s);
    EXPECT_TRUE(files->failureLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(files->content()->isVisible());
    // The sections that read show their content, and the model's row counts.
    MonitorSectionFrame* expensive = v.frame(u"expensive"_s);
    EXPECT_TRUE(expensive->content()->isVisible());
    EXPECT_FALSE(expensive->permissionLabel()->isVisible());
    EXPECT_FALSE(expensive->failureLabel()->isVisible());
    EXPECT_EQ(expensive->countLabel()->text(), u"1"_s);
    EXPECT_EQ(v.frame(u"active"_s)->countLabel()->text(), u"1"_s);
    EXPECT_EQ(waits->countLabel()->text(), u"0"_s);

    // The Processes count is what the section lists now, without grouping.
    viewState().visibleProcessCount = 12345;
    viewState().touch();
    EXPECT_EQ(v.frame(u"processes"_s)->countLabel()->text(), u"12345"_s);

    // Closing a section by its disclosure: the body goes, the count stays and follows.
    QTest::mouseClick(expensive->disclosure(), Qt::LeftButton);
    EXPECT_FALSE(viewState().expanded.contains(u"expensive"_s));
    EXPECT_FALSE(expensive->content()->isVisible());
    EXPECT_TRUE(expensive->countLabel()->isVisible());
    EXPECT_EQ(expensive->disclosure()->arrowType(), Qt::RightArrow);
    viewState().visibleProcessCount = 2;
    viewState().touch();
    EXPECT_EQ(v.frame(u"processes"_s)->countLabel()->text(), u"2"_s);
    QTest::mouseClick(expensive->disclosure(), Qt::LeftButton);
    EXPECT_TRUE(viewState().expanded.contains(u"expensive"_s));
    EXPECT_TRUE(expensive->content()->isVisible());
}

TEST_F(ActivityMonitorWindowTest, TheWindowAlertShowsTheLatestMessageAndClearsIt) {
    serveMonitor();
    openMonitor();
    Modal::clearShown();
    viewState().report(u"Session 57 has already ended."_s);
    const ModalAlert* alert = lastMonitorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, u"Activity Monitor"_s);
    EXPECT_EQ(alert->text, u"Session 57 has already ended."_s);
    EXPECT_EQ(alert->buttons, QStringList{u"OK"_s});
    EXPECT_EQ(viewState().message, std::nullopt);
}

TEST_F(ActivityMonitorWindowTest, OutsideATestHostOneAlertPerWindowTakesTheLatestText) {
    serveMonitor();
    openMonitor();
    Modal::setTestHost(false);
    viewState().report(u"first"_s);
    viewState().report(u"second"_s);
    QMessageBox* box = view().alert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"second"_s);
    EXPECT_EQ(view().findChildren<QMessageBox*>().size(), 1);
    box->button(QMessageBox::Ok)->click();
    Modal::setTestHost(true);
    settle(1);
    EXPECT_EQ(viewState().message, std::nullopt);
}

TEST_F(ActivityMonitorWindowTest, GrabsLightAndDark) {
    answerOnServer(
        u"orvek:am-waits"_s,
        {MonitorServerAnswers::error(
            300, u"VIEW SERVER STATE permission was denied on object 'server', database 'master'."_s, 14)});
    serveMonitor();
    openMonitor();
    host->resize(ActivityMonitorHost::defaultSize);
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    for (const bool dark : {false, true}) {
        host->setPalette(dark ? grabDarkPalette() : QPalette());
        settle(2);
        const QImage image = host->grab().toImage();
        if (!out.isEmpty())
            image.save(out + u"/activity-monitor-"_s + (dark ? u"dark"_s : u"light"_s) + u".png"_s);
        // The window's ground follows the palette.
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 4).lightness() < 100, dark);
        // The permission notice is drawn in the secondary colour, never the window's own text colour.
        const QColor notice =
            view().frame(u"waits"_s)->permissionLabel()->palette().color(QPalette::WindowText);
        EXPECT_NE(notice, host->palette().color(QPalette::WindowText));
    }
}
