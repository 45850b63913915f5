#pragma once
// An activity monitor window over the editor window's models, its model reading the TDS test
// server answering the monitor's queries as SQL Server does (MonitorServer.h), on a saved connection
// the test tags; its refresh loop sleeps a thousandth of the interval, so a test sees refreshes
// without waiting seconds.

#include "../../AppLogic/ActivityMonitor/MonitorServer.h"
#include "../Support/EditorWindowTestSupport.h"
#include "../Support/RecordedIndexAdvice.h"

#include "AppLogic/Settings/IndexNamingSettings.h"
#include "StudioUI/ActivityMonitor/ActivityMonitorHost.h"
#include "StudioUI/ActivityMonitor/ActivityMonitorView.h"
#include "StudioUI/ActivityMonitor/MonitorActions.h"
#include "StudioUI/ActivityMonitor/MonitorSectionFrame.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"
#include "TextKit/TimeSource.h"

#include <qcoro/qcorotimer.h>

namespace orvek::testing {

// The monitor's answers, put on another fixture's server: MonitorServer's rules and the state its
// responders read.
struct MonitorServerAnswers : MonitorServerTest {
    void TestBody() override {}
    template <typename F>
    void on(std::unique_ptr<TdsTestServer>& target, F add) {
        server.swap(target);
        add();
        server.swap(target);
    }
    using MonitorServerTest::addSessions;
    using MonitorServerTest::answer;
    using MonitorServerTest::error;
    using MonitorServerTest::fixture;
    using MonitorServerTest::serveKill;
    using MonitorServerTest::serveMonitor;
    using MonitorServerTest::state;
    using MonitorServerTest::text;
};

class MonitorWindowTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        env.connect = FreeTDSConnection::connectFunction();
        env.installID = u"INSTALL"_s;
        env.passwords = passwords;
        env.connectionStore = store;
        advice = std::make_unique<RecordedIndexAdvice>(*model, env, dir.path());
        remakeHub({.indexAdvice = &advice->advice});
    }
    void TearDown() override {
        delete host.data();
        settle();
        advice.reset();
        EditorWindowTest::TearDown();
    }

    void serveMonitor(bool kill = false) {
        answers.on(server, [&] {
            answers.serveMonitor();
            if (kill) answers.serveKill();
        });
    }
    void answerOnServer(const QString& regex, std::vector<TdsAction> actions) {
        answers.on(server, [&] { answers.answer(regex, std::move(actions)); });
    }

    // The saved connection tagged anew in the store.
    void tag(ConnectionColorTag colorTag) {
        saved.front().colorTag = colorTag;
        ASSERT_TRUE(store->save(saved).has_value());
    }

    ActivityMonitorHostContext context() {
        ActivityMonitorHostContext c{.env = {.time = TimeSource::live()}};
        MonitorActions::MonitorServices services{.env = env};
        c.saved = [services](const QUuid& id) { return MonitorActions::saved(services, id); };
        c.env = env;
        c.actions.hub = hub.get();
        c.actions.naming = &naming;
        c.actions.showEditor = [this] { ++editorShown; };
        c.sleep = [](std::chrono::milliseconds interval) -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::max(std::chrono::milliseconds(1), interval / 1000));
        };
        return c;
    }

    // The window of the local connection (or `id`), shown; waits for its first refresh.
    ActivityMonitorHost& openMonitor(std::optional<QUuid> id = std::nullopt, bool waitForRefresh = true) {
        host = new ActivityMonitorHost(ActivityMonitorRequest{id.value_or(local().id)}, context());
        host->show();
        settle(1);
        if (waitForRefresh && host->model()) {
            EXPECT_TRUE(waitUntil([&] { return host && host->model()->lastRefreshed().has_value(); }));
        }
        return *host;
    }
    ActivityMonitorView& view() const { return *host->view(); }
    MonitorViewState& viewState() const { return host->view()->state(); }

    static const ModalAlert* lastMonitorAlert() {
        for (auto it = Modal::shown().rbegin(); it != Modal::shown().rend(); ++it)
            if (const auto* alert = std::get_if<ModalAlert>(&*it)) return alert;
        return nullptr;
    }
    std::vector<ModalAlert> monitorAlerts() const {
        std::vector<ModalAlert> out;
        for (const auto& shown : Modal::shown())
            if (const auto* alert = std::get_if<ModalAlert>(&shown)) out.push_back(*alert);
        return out;
    }
    int monitorRequests(const QString& fragment) const {
        int n = 0;
        for (const auto& s : server->sessions())
            for (const auto& r : s.requests)
                if (r.text.contains(fragment)) ++n;
        return n;
    }

    MonitorServerAnswers answers;
    AppEnvironment env{.time = TimeSource::live()};
    // The prefixes an analysis suggests with, in the test's defaults.
    IndexNamingSettings naming{defaults.get()};
    QPointer<ActivityMonitorHost> host;
    int editorShown = 0;
    // The connections recorded for plan tabs, as (plan tab, connection).
    std::unique_ptr<RecordedIndexAdvice> advice;
};

} // namespace orvek::testing
