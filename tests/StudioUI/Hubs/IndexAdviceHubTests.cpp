// The index advice of the editor's tabs: which server a tab's plans are checked against, the
// explorer session that reads the catalog (connected there first when needed), what the advice
// says when it can't be checked, and models that live exactly as long as their tabs.

#include "../Support/IndexAdviceServerTest.h"
#include "AppLogic/Explorer/ExplorerServer.h"

#include <QFile>
#include <QSignalSpy>

namespace orvek::testing {
namespace {

PlanDocument plan(const QString& name) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR) + u"/plans/"_s + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    auto parsed = PlanDocument::parse(1, QString::fromUtf8(file.readAll()));
    EXPECT_TRUE(parsed.has_value());
    return parsed ? *parsed : PlanDocument();
}

class IndexAdvice : public IndexAdviceServerTest {
protected:
    SavedConnection& addConnection(const QString& name) {
        saved.push_back(SavedConnection(QUuid::createUuid(), name, u"127.0.0.1"_s, server->port(),
                                        server->options().user, std::nullopt, false, false));
        EXPECT_TRUE(store->save(saved).has_value());
        return saved.back();
    }

    // Loads the plan in the tab's model; the stored failure text, or none when it loaded.
    std::optional<QString> check(const EditorTabModel& tab, const PlanDocument& document) {
        IndexAdviceModel& m = advice->model(tab);
        QCoro::waitFor(m.load(document));
        const auto load = m.loads().value(document.text());
        EXPECT_NE(load.state, IndexAdviceModel::Load::State::loading);
        if (load.state == IndexAdviceModel::Load::State::failed) return load.message;
        return std::nullopt;
    }
};

TEST_F(IndexAdvice, ATabIsCheckedOnItsOwnServerElseTheRecordedOneElseTheLastOtherTabs) {
    const QUuid a = local().id;
    const QUuid b = addConnection(u"B"_s).id;
    // The explorer can't connect: each server it is asked to connect asks the keyring once.
    keyring->setRefusing(true);
    const PlanDocument document = plan(u"estimated_scan.sqlplan"_s);

    auto* onA = model->newTab(a, std::nullopt, u"SELECT 1"_s);
    auto* onB = model->newTab(b, std::nullopt, u"SELECT 2"_s);
    auto* recorded = model->openPlan(document, u"Recorded"_s, std::nullopt);
    hub->indexAdvice()->setPlanConnection(a, recorded->id()); // as the plan actions record it
    auto* loose = model->openPlan(document, u"Loose"_s, std::nullopt);
    model->newTab(std::nullopt, std::nullopt, u"-- not connected"_s);

    struct Case {
        EditorTabModel* tab;
        QUuid server;
    };
    const Case cases[] = {{onA, a}, {onB, b}, {recorded, a}, {loose, b}};
    for (const auto& c : cases) {
        keyring->clearAsked();
        EXPECT_EQ(check(*c.tab, document), u"Couldn't connect to the server."_s)
            << c.tab->title().toStdString();
        EXPECT_EQ(keyring->asked(), std::vector<QUuid>{c.server}) << c.tab->title().toStdString();
    }

    // The recorded connection outlives the tab that was selected when the plan opened.
    model->close(onA->id());
    settle();
    EXPECT_EQ(advice->serverID(recorded->id()), a);

    // With no connected tab left there is nothing to check against, and the advice says so.
    model->close(onB->id());
    settle();
    auto* last = model->openPlan(document, u"Last"_s, std::nullopt);
    EXPECT_EQ(check(*last, document), u"No connection to check against."_s);
    const PlanIndexAdvice shown = advice->model(*last).advice(document);
    EXPECT_EQ(shown.check, PlanIndexAdvice::Check::notChecked(
                               u"Couldn't read the tables' indexes: No connection to check against."_s));
}

TEST_F(IndexAdvice, APlanToldItsServerAfterItsViewAskedReadsAgainOnThatServer) {
    // A plan opened from the activity monitor: its view asks for the advice as the tab opens, before
    // the monitor records the server the plan came from.
    const QUuid a = local().id;
    // The explorer can't connect: each server it is asked to connect asks the keyring once.
    keyring->setRefusing(true);
    const PlanDocument document = plan(u"estimated_scan.sqlplan"_s);
    auto* tab = model->openPlan(document, u"Session 57 plan"_s, std::nullopt);
    EXPECT_EQ(check(*tab, document), u"No connection to check against."_s);
    EXPECT_TRUE(keyring->asked().empty());

    QSignalSpy changed(&advice->provider(*tab), &IndexAdviceProvider::changed);
    hub->indexAdvice()->setPlanConnection(a, tab->id());
    ASSERT_TRUE(waitUntil([&] {
        return advice->model(*tab).loads().value(document.text()).state !=
               IndexAdviceModel::Load::State::loading;
    }));
    EXPECT_EQ(keyring->asked(), std::vector<QUuid>{a});
    EXPECT_EQ(advice->model(*tab).loads().value(document.text()).message,
              u"Couldn't connect to the server."_s);
    EXPECT_GE(changed.count(), 1);

    // The same server told again reads nothing more.
    hub->indexAdvice()->setPlanConnection(a, tab->id());
    settle();
    EXPECT_EQ(keyring->asked().size(), 1u);
}

TEST_F(IndexAdvice, ASavedConnectionIsConnectedInTheExplorerAndReadOverItsSession) {
    server->addRule(
        containing(u"CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS version"_s, {probeResult()}));
    TdsResultSet catalog;
    catalog.columns = {{u"schema_name"_s, TdsType::NVarChar}};
    server->addRule({u"^WITH t AS \\("_s, true, {catalog}});
    const PlanDocument document = plan(u"nested_lookup.sqlplan"_s);
    auto* tab = newTab(u"SELECT 1"_s);
    EXPECT_EQ(explorer->connectionState(local().id).kind, ConnectionState::Kind::notConnected);

    QSignalSpy changed(&advice->provider(*tab), &IndexAdviceProvider::changed);
    EXPECT_EQ(advice->provider(*tab).advice(document).check, PlanIndexAdvice::Check::checking());
    QCoro::waitFor(advice->provider(*tab).load(document));
    EXPECT_EQ(advice->model(*tab).loads().value(document.text()).state,
              IndexAdviceModel::Load::State::loaded);
    EXPECT_EQ(advice->provider(*tab).advice(document).check, PlanIndexAdvice::Check::checked());
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(explorer->connectionState(local().id).kind, ConnectionState::Kind::connected);
    // One statement for both tables, in the plan's database.
    int reads = 0;
    for (const auto& session : server->sessions())
        for (const auto& request : session.requests)
            if (request.statement.startsWith(u"WITH t AS ("_s)) {
                ++reads;
                EXPECT_EQ(request.database, u"Shop"_s);
                EXPECT_TRUE(request.statement.contains(u"o.name = N'Customers'"_s));
            }
    EXPECT_EQ(reads, 1);

    // A tab on a connection that was deleted can't be connected.
    auto* orphan = model->newTab(addConnection(u"Deleted"_s).id, std::nullopt, u"SELECT 1"_s);
    ASSERT_TRUE(orphan->connectionID());
    saved.pop_back();
    ASSERT_TRUE(store->save(saved).has_value());
    EXPECT_EQ(check(*orphan, document), u"Couldn't connect to the server."_s);
}

TEST_F(IndexAdvice, ModelsArePerTabAndGoWithTheirTabs) {
    // The explorer can't connect: each server it is asked to connect asks the keyring once.
    keyring->setRefusing(true);
    const PlanDocument document = plan(u"estimated_scan.sqlplan"_s);
    auto* first = newTab(u"SELECT 1"_s);
    auto* second = newTab(u"SELECT 1"_s);
    IndexAdviceModel& own = advice->model(*first);
    EXPECT_EQ(&advice->model(*first), &own);
    EXPECT_NE(&advice->model(*second), &own);

    // The same plan in two tabs is checked once in each, and once only per tab.
    check(*first, document);
    check(*second, document);
    check(*first, document);
    EXPECT_EQ(keyring->asked().size(), 2u);

    // Closing a tab drops its model and its recorded connection at the next ask for any tab.
    auto* planTab = model->openPlan(document, u"Plan"_s, std::nullopt);
    advice->setPlanConnection(QUuid::createUuid(), planTab->id());
    QPointer<IndexAdviceModel> closed(&advice->model(*first));
    const QUuid planID = planTab->id();
    model->close(first->id());
    model->close(planID);
    settle();
    EXPECT_TRUE(closed);
    advice->model(*second);
    EXPECT_FALSE(closed);
    EXPECT_EQ(advice->serverID(planID), local().id); // the last connected tab, no longer the record
}

TEST_F(IndexAdvice, ACheckAfterItsWindowClosedSaysSo) {
    auto other = std::make_unique<EditorWindowModel>(services());
    IndexAdviceHub closing(*other, *explorer, naming);
    auto* tab = other->newTab(local().id, std::nullopt, u"SELECT 1"_s);
    IndexAdviceModel& advised = closing.model(*tab);
    other.reset();

    const PlanDocument document = plan(u"nested_lookup.sqlplan"_s);
    QCoro::waitFor(advised.load(document));
    const auto load = advised.loads().value(document.text());
    EXPECT_EQ(load.state, IndexAdviceModel::Load::State::failed);
    EXPECT_EQ(load.message, u"The window was closed."_s);
    EXPECT_EQ(explorer->connectionState(local().id).kind, ConnectionState::Kind::notConnected);
}

} // namespace
} // namespace orvek::testing
