// The live trace window's host: the setup a request starts from, one model per window and
// request, the one line it shows when the connection is gone or its password can't be read, and,
// end to end against the TDS test server's Extended Events stand-in, a goal captured at once and a
// closed window's session dropped on the server.
#include "TraceWindowTestSupport.h"

#include "AppLogic/Explorer/ProfilerTemplate.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "ProfilerCore/TraceSession.h"
#include "ProfilerCore/XEventsStandIn.h"
#include "SQLClient/FreeTDSConnection.h"
#include "support/EventLoopWait.h"
#include "support/GatedPasswordStore.h"
#include "support/TdsTestServer.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <chrono>

using namespace orvek;
using namespace orvek::testing;
using namespace std::chrono_literals;

namespace {

using HostStateKind = TraceViewModel::State::Kind;

class TraceWindowHostTest : public TraceWindowTest {};

// The same windows over the real client, the TDS test server and its Extended Events stand-in.
class TraceWindowHostServerTest : public TraceWindowTest {
protected:
    void SetUp() override {
        TraceWindowTest::SetUp();
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        server.addRule(xe.rule());
        connection = SavedConnection(QUuid::createUuid(), u"Test server"_s, u"127.0.0.1"_s, server.port(),
                                     server.options().user, std::nullopt, false, false);
        passwords->passwords.insert(connection.id, server.options().password);
        env.connect = FreeTDSConnection::connectFunction();
        env.makeTrace = [](ConnectionConfig config, TraceSetup setup, QString install) {
            // No real pauses: poll on every event-loop turn.
            return std::shared_ptr<TraceSessionProtocol>(std::make_shared<TraceSession>(
                std::move(config), std::move(setup), install, TraceTuning{0ms, 10, 5, 0ms},
                FreeTDSConnection::connectFunction(), TraceBudgets{5000ms, 5000ms}));
        };
        saveConnections({connection});
    }

    test::TdsTestServer server;
    XEventsStandIn xe;
};

} // namespace

TEST_F(TraceWindowHostTest, TheStartingSetupTakesTheTemplateThenTheGoalKeepingOnlyTheShownNoise) {
    TraceSetup last = TraceSetup::defaultSetup();
    last.events = {EventKind::rpc_completed};
    last.shownNoise = {NoiseRule::sessionSetup};
    const TraceSetup standard =
        ProfilerTemplates::setup(ProfilerTemplate::standard, TraceSetup::defaultSetup());
    const TraceSetup tsql = ProfilerTemplates::setup(ProfilerTemplate::tsql, TraceSetup::defaultSetup());
    const TraceGoalOptions threshold500{500, QString(), std::nullopt};
    const TraceGoalOptions app{0, u"OrdersService"_s, std::nullopt};
    const auto withNoise = [](TraceSetup setup, std::set<NoiseRule> noise) {
        setup.shownNoise = std::move(noise);
        return setup;
    };
    struct Case {
        const char* name;
        std::optional<QString> templateName;
        std::optional<TraceGoal> goal;
        std::optional<TraceGoalOptions> options;
        std::optional<TraceSetup> lastSetup;
        std::optional<TraceSetup> expected;
    };
    const std::vector<Case> cases{
        {"nothing asked", std::nullopt, std::nullopt, std::nullopt, last, last},
        {"no last setup", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"Standard", u"Standard"_s, std::nullopt, std::nullopt, last, standard},
        {"TSQL", u"TSQL"_s, std::nullopt, std::nullopt, std::nullopt, tsql},
        {"lower case is not a template", u"standard"_s, std::nullopt, std::nullopt, last, last},
        {"unknown template", u"Replay"_s, std::nullopt, std::nullopt, last, last},
        {"goal without options", std::nullopt, TraceGoal::slowQueries, std::nullopt, last,
         withNoise(TraceGoals::setup(TraceGoal::slowQueries, threshold500), {NoiseRule::sessionSetup})},
        {"goal with options", std::nullopt, TraceGoal::application, app, last,
         withNoise(TraceGoals::setup(TraceGoal::application, app), {NoiseRule::sessionSetup})},
        {"goal without a last setup", std::nullopt, TraceGoal::errors, threshold500, std::nullopt,
         withNoise(TraceGoals::setup(TraceGoal::errors, threshold500), {})},
        {"template and goal", u"Standard"_s, TraceGoal::deadlocks, threshold500, last,
         withNoise(TraceGoals::setup(TraceGoal::deadlocks, threshold500), standard.shownNoise)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TraceWindowRequest r(connection.id, QUuid::createUuid(), c.templateName, c.goal, c.options);
        EXPECT_EQ(TraceWindowHost::startingSetup(r, c.lastSetup), c.expected);
    }
}

TEST_F(TraceWindowHostTest, BuildsOneModelPerWindowOnFirstShowingAndOnePerRequest) {
    TraceWindowHost waiting(request(), *connections, context());
    EXPECT_EQ(waiting.model(), nullptr);

    TraceWindowHost& first = openLive(request(std::nullopt, u"TSQL"_s));
    ASSERT_NE(first.model(), nullptr);
    EXPECT_EQ(first.model()->title(), connection.name);
    EXPECT_EQ(first.model()->setup(),
              ProfilerTemplates::setup(ProfilerTemplate::tsql, TraceSetup::defaultSetup()));
    EXPECT_EQ(first.model()->throttle(), 0.25);
    EXPECT_EQ(kindOf(*first.model()), HostStateKind::idle); // the host starts nothing; the picker is up
    ASSERT_NE(first.traceWindow(), nullptr);
    EXPECT_NE(first.traceWindow()->goalPicker(), nullptr);
    EXPECT_TRUE(sessions.empty());
    // Nothing reached the store: the template stays in the window's copy.
    EXPECT_EQ(storedLastSetup(), std::nullopt);

    TraceViewModel* model = first.model();
    first.hide();
    first.show();
    settle();
    EXPECT_EQ(first.model(), model);

    TraceWindowHost& second = openLive(request());
    ASSERT_NE(second.model(), nullptr);
    EXPECT_NE(second.model(), model);
}

TEST_F(TraceWindowHostTest, ADeletedConnectionSaysSoInOneLineAndReadsNothing) {
    passwords->failing = true; // a read would say so instead
    TraceWindowHost& h = openLive(
        TraceWindowRequest(QUuid::createUuid(), QUuid::createUuid(), std::nullopt, TraceGoal::slowQueries));
    EXPECT_EQ(h.model(), nullptr);
    EXPECT_EQ(h.traceWindow(), nullptr);
    EXPECT_EQ(h.notice(), u"This connection no longer exists."_s);
    EXPECT_TRUE(h.noticeLabel()->isVisible());
    const QWidget* frame = h.noticeLabel()->parentWidget();
    EXPECT_GE(frame->minimumWidth(), 400);
    EXPECT_GE(frame->minimumHeight(), 200);
    h.hide();
    h.show();
    settle();
    EXPECT_EQ(h.model(), nullptr);
    EXPECT_TRUE(sessions.empty());
}

TEST_F(TraceWindowHostTest, ClosingACapturingWindowStopsItsSessionOnceAndMinimisingDoesNot) {
    TraceWindowHost& h = openLive(request(TraceGoal::errors));
    ASSERT_EQ(sessions.size(), 1u);
    const QString name = sessions.front()->sessionName();
    EXPECT_TRUE(TraceRegistry::shared().openSessionNames().contains(name));
    h.showMinimized();
    settle();
    h.hide();
    settle();
    EXPECT_EQ(sessions.front()->stops, 0);
    h.show();
    settle();
    QPointer<TraceWindowHost> window(&h);
    h.close();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(sessions.front()->stops, 1);
    EXPECT_FALSE(TraceRegistry::shared().openSessionNames().contains(name));
}

TEST_F(TraceWindowHostServerTest, AFailingPasswordStoreShowsItsErrorAndNothingReachesTheServer) {
    passwords->failing = true;
    TraceWindowHost& h = openLive(request(TraceGoal::slowQueries));
    EXPECT_EQ(h.model(), nullptr);
    EXPECT_EQ(h.notice(), u"Couldn't read the saved password: Locked."_s);
    EXPECT_TRUE(h.noticeLabel()->isVisible());
    settle(10);
    EXPECT_TRUE(server.sessions().empty());
    EXPECT_TRUE(xe.snapshot().sessions.empty());
}

TEST_F(TraceWindowHostServerTest, AGoalWindowCapturesAtOnceAndClosingItDropsTheSessionOnTheServer) {
    TraceWindowHost& h = openLive(request(TraceGoal::slowQueries));
    ASSERT_NE(h.model(), nullptr);
    EXPECT_EQ(h.traceWindow()->goalPicker(), nullptr);
    TraceViewModel* model = h.model();
    ASSERT_TRUE(test::waitUntil([&] { return kindOf(*model) != HostStateKind::starting; }));
    ASSERT_EQ(kindOf(*model), HostStateKind::capturing) << model->statusItems().join(u" | "_s).toStdString();
    const XEventsState state = xe.snapshot();
    ASSERT_EQ(state.sessions.size(), 1u);
    const auto& [name, session] = *state.sessions.begin();
    EXPECT_TRUE(session.running);
    // The goal's threshold, 500 ms, reaches the server in microseconds.
    EXPECT_TRUE(session.createStatement.contains(u"[duration]"_s)) << session.createStatement.toStdString();
    EXPECT_TRUE(session.createStatement.contains(u"500000"_s)) << session.createStatement.toStdString();
    EXPECT_EQ(h.windowTitle(), u"Test server \u2014 Trace running"_s);

    QPointer<TraceWindowHost> window(&h);
    QPointer<TraceViewModel> stopping(model);
    h.close();
    // The window goes at once; the model stays until the session is dropped and its stop is done.
    ASSERT_TRUE(test::waitUntil([&] { return window.isNull() && stopping.isNull(); }));
    EXPECT_TRUE(xe.snapshot().sessions.empty());
    EXPECT_FALSE(TraceRegistry::shared().openSessionNames().contains(name));
    EXPECT_TRUE(test::waitUntil([&] {
        const auto logins = server.sessions();
        return std::all_of(logins.begin(), logins.end(), [](const auto& s) { return s.closed.has_value(); });
    }));
}

TEST_F(TraceWindowHostServerTest, StopAndEditDropsTheSessionOnTheServerAndRunStartsAnother) {
    TraceWindowHost& h = openLive(request(TraceGoal::slowQueries));
    TraceViewModel* model = h.model();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return kindOf(*model) != HostStateKind::starting; }));
    ASSERT_EQ(kindOf(*model), HostStateKind::capturing) << model->statusItems().join(u" | "_s).toStdString();
    ASSERT_EQ(xe.snapshot().sessions.size(), 1u);
    const QString first = xe.snapshot().sessions.begin()->first;

    TraceWindow& w = *h.traceWindow();
    Modal::queueAnswer(ModalAnswer::firstButton);
    click(w.toolbar(), w.toolbar()->columnsAction());
    EXPECT_EQ(askedTexts(), QStringList{TraceWindow::stopQuestion()});
    ASSERT_TRUE(test::waitUntil([&] { return w.propertiesSheet() != nullptr; }));
    EXPECT_EQ(kindOf(*model), HostStateKind::stopped);
    EXPECT_TRUE(xe.snapshot().sessions.empty()) << "dropped before the sheet opened";
    EXPECT_EQ(w.propertiesSheet()->currentTab(), PropertiesTab::events);

    QTest::mouseClick(w.propertiesSheet()->runButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return kindOf(*model) == HostStateKind::capturing; }))
        << model->statusItems().join(u" | "_s).toStdString();
    const XEventsState state = xe.snapshot();
    ASSERT_EQ(state.sessions.size(), 1u);
    EXPECT_NE(state.sessions.begin()->first, first);
    EXPECT_TRUE(state.sessions.begin()->second.running);
}

// The window reads the saved password on the password thread: while a locked keyring waits it says so
// and answers; closing it ends the wait and the keyring's late answer builds no model and starts nothing,
// while a window left open builds its model once the keyring answers.
TEST_F(TraceWindowHostTest, WhileTheKeyringWaitsTheWindowSaysSoAndClosingItDropsTheLateAnswer) {
    struct Case {
        const char* name;
        bool close;
    };
    for (const Case& c : {Case{"answered", false}, Case{"closed first", true}}) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<test::GatedPasswordStore>();
        gate->put(connection.id, u"s3cret"_s);
        gate->close();
        env.passwords = gate;
        auto* h = new TraceWindowHost(request(TraceGoal::errors), *connections, context());
        QPointer<TraceWindowHost> window(h);
        hosts.push_back(h);
        h->show();
        ASSERT_TRUE(test::waitUntil([&] { return gate->held() == 1; }));
        turn();
        EXPECT_EQ(h->model(), nullptr);
        EXPECT_EQ(h->notice(), TraceWindowHost::keyringWaitText());
        EXPECT_TRUE(h->noticeLabel()->isVisible());
        if (c.close) h->close();
        gate->open();
        settle();
        if (c.close) {
            if (window) {
                EXPECT_EQ(window->model(), nullptr);
            }
            EXPECT_TRUE(sessions.empty());
        } else {
            ASSERT_NE(h->model(), nullptr);
            models.push_back(h->model());
            EXPECT_EQ(h->notice(), QString());
            ASSERT_EQ(sessions.size(), 1u); // a goal window captures at once
            EXPECT_EQ(sentPasswords.back(), u"s3cret"_s);
        }
        sessions.clear();
        sentPasswords.clear();
    }
}
