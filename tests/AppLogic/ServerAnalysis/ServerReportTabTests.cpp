/*
 * Checks how a workspace window shows server reports and fix scripts in tabs, and how the opener
 * of a monitor connection gets its password. Report tabs are found again by title, and the window
 * keeps the report model of each by tab id. The opener tests replace the connect function, so they
 * reach no server and see the configuration a login would have used.
 */
#include "../Workspace/WorkspaceTestSupport.h"
#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Environment/SavedPassword.h"
#include "AppLogic/ServerAnalysis/ConfigChecks.h"
#include "AppLogic/ServerAnalysis/ServerReportModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"

#include <qcoro/qcorotask.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The reports are empty, so the title is all that tells two of them apart.
std::shared_ptr<ServerReportModel> finished(const QString& title) {
    return std::make_shared<ServerReportModel>(title, std::nullopt, ServerReport{});
}

TEST(ServerReportTab, ReportTabsAreReusedByExactTitleAndForgottenWhenClosed) {
    Workspace ws;
    auto window = ws.window();
    EditorTabModel* first = window->openServerReport(finished(u"Analyze: sql1"_s));
    const auto count = window->tabs().size();
    auto replacement = finished(u"Analyze: sql1"_s);
    EditorTabModel* again = window->openServerReport(replacement);
    EXPECT_EQ(again, first);
    EXPECT_EQ(window->tabs().size(), count);
    // The tab stays the same object but now shows the newer model.
    EXPECT_EQ(window->serverReport(*first), replacement);
    EXPECT_EQ(window->selectedTabID(), first->id());

    // Titles are compared with case, so SQL1 gets a tab of its own.
    EditorTabModel* other = window->openServerReport(finished(u"Analyze: SQL1"_s));
    EXPECT_NE(other, first);
    EXPECT_EQ(other->kind(), EditorTabKind::serverReport);
    EXPECT_EQ(other->title(), u"Analyze: SQL1"_s);

    // The id is copied because the tab object may be gone after the close.
    const QUuid closedID = first->id();
    window->close(closedID);
    // No event loop runs here, so deferred deletions have to be carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->openServerReport(finished(u"Analyze: sql2"_s));
    EXPECT_FALSE(window->serverReports.contains(closedID));
    EditorTabModel* query = window->newTab(std::nullopt, std::nullopt, u"SELECT 1"_s);
    EXPECT_EQ(window->serverReport(*query), nullptr);
}

TEST(ServerReportTab, FixScriptsOpenInQueryTabsForReview) {
    Workspace ws;
    const SavedConnection& saved = ws.add(u"sql1"_s);
    auto window = ws.window();
    const ServerFinding cost = ConfigChecks::costThreshold(5);
    EditorTabModel* tab = window->openFix(cost, saved.id);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->title(), u"Fix: Cost threshold for parallelism is the default 5"_s);
    EXPECT_EQ(tab->text(), *cost.fixScript);
    EXPECT_EQ(tab->connectionID(), saved.id);
    EXPECT_EQ(tab->database(), u"master"_s);
    EXPECT_EQ(window->selectedTabID(), tab->id());
    const auto tabs = window->tabs().size();
    // A threshold of 50 passes the check and has no fix script, so no tab is opened.
    EXPECT_EQ(window->openFix(ConfigChecks::costThreshold(50), saved.id), nullptr);
    EXPECT_EQ(window->tabs().size(), tabs);
}

// Notes the configuration and fails at once, so no connection is made. The vector has to outlive
// the task.
QCoro::Task<ConnectResult> capture(std::vector<ConnectionConfig>* into, ConnectionConfig config) {
    into->push_back(config);
    co_return std::unexpected(SQLError::driver(u"not here"_s));
}

TEST(MonitorConnection, TheOpenerReadsThePasswordAtEveryOpening) {
    Workspace ws;
    const SavedConnection saved = ws.add(u"sql1"_s);
    std::vector<ConnectionConfig> opened;
    // A copy of the environment, so replacing connect leaves the workspace's own untouched.
    AppEnvironment env = ws.services().env;
    env.connect = [&opened](ConnectionConfig c) { return capture(&opened, std::move(c)); };
    auto open = MonitorConnection::opener(env, saved, 5);
    // Nothing stored: the opening asks for the password rather than logging in with an empty one.
    const ConnectResult unstored = QCoro::waitFor(open());
    ASSERT_FALSE(unstored.has_value());
    EXPECT_EQ(userMessage(unstored.error()), QString::fromUtf16(SavedPassword::notStoredText));
    EXPECT_TRUE(opened.empty());
    ws.passwords->stored = QString(); // an empty password the user saved is sent as it is
    (void)QCoro::waitFor(open());
    ws.passwords->stored = u"s3cret"_s;
    (void)QCoro::waitFor(open());
    // A keyring that fails stops the opening with its error: no login with an empty password.
    ws.passwords->failure = StoreError{StoreError::Kind::keychain, u"The keyring is locked."_s};
    // The stored password is still set, yet the keyring's error wins.
    const ConnectResult refused = QCoro::waitFor(open());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(userMessage(refused.error()), u"The keyring is locked."_s);
    // Four openings were made and only two got as far as connecting: the one with the saved empty
    // password and the one after it. The size is asserted because both entries are indexed next.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].password, QString());
    EXPECT_EQ(opened[1].password, u"s3cret"_s);
    // The 5 is the timeout given to the opener.
    EXPECT_EQ(opened[0].queryTimeout, 5);
    EXPECT_EQ(opened[0].appName, u"Orvek Riva Dovero INSTALL"_s);
}

} // namespace
