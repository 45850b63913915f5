// Whether a tab's result grid can be edited, end to end: a run against the TDS test server, the
// table read through the catalog reader, and the edit model applying back into the run's result.

#include "../../SQLClient/ServerFixture.h"
#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "WorkspaceTestSupport.h"
#include "support/EventLoopWait.h"
#include "support/GatedPasswordStore.h"
#include "support/TdsCatalog.h"

#include <QSignalSpy>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

namespace {

class ResultEditorTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        server->addRule(TdsCatalog::sample().rule());
        TdsResultSet customers;
        customers.columns = {{u"Id"_s, TdsType::Int, 0, 0, 0, false},
                             {u"Name"_s, TdsType::NVarChar, 200},
                             {u"Upper"_s, TdsType::NVarChar, 200}};
        customers.rows = {{qlonglong(1), u"Ada"_s, u"ADA"_s}, {qlonglong(2), u"Bob"_s, u"BOB"_s}};
        server->addRule({u"SELECT Id, Name, UPPER(Name) AS Upper FROM dbo.Customers"_s, false, {customers}});
        saved = ws.add(u"Shop server"_s, u"Shop"_s, ConnectionColorTag::none, u"127.0.0.1"_s, server->port(),
                       server->options().user);
        // A keyring the test can hold, so that a table's catalog read waits at its connect while the
        // user acts.
        keyring->put(saved.id, server->options().password);
        EditorWindowServices services = ws.services(FreeTDSConnection::connectFunction());
        services.env.passwords = keyring;
        window = std::make_unique<EditorWindowModel>(std::move(services));
        tab = window->newTab(saved.id, u"Shop"_s, {});
        ASSERT_TRUE(QCoro::waitFor(window->setConnection(saved.id, u"Shop"_s, *tab)));
    }
    void run(const QString& text) {
        QCoro::waitFor(tab->runModel()->run(text, std::nullopt, 0, RunMode::script, {}));
    }

    // Starts deciding whether result `index` can be edited and returns once its table's catalog read
    // waits at the keyring, which stays closed until the test opens it.
    QCoro::Task<ResultEditorState> decideHeldAtTheKeyring(std::int64_t index) {
        keyring->close();
        auto deciding = window->resultEditor(*tab, index);
        EXPECT_TRUE(test::waitUntil([&] { return keyring->held() == 1; }));
        return deciding;
    }

    Workspace ws;
    std::shared_ptr<test::GatedPasswordStore> keyring = std::make_shared<test::GatedPasswordStore>();
    SavedConnection saved;
    std::unique_ptr<EditorWindowModel> window;
    EditorTabModel* tab = nullptr;
};

} // namespace

TEST_F(ResultEditorTest, NoResultsDerivedAndUnreadableTablesAreReadOnly) {
    EditorTabModel bare;
    EXPECT_EQ(QCoro::waitFor(window->resultEditor(bare, 0)).reason, u"Read-only: no results"_s);
    // Rows come back, but the catalog holds no such table (dropped since, or not visible).
    TdsResultSet gone;
    gone.columns = {{u"Id"_s, TdsType::Int, 0, 0, 0, false}, {u"Name"_s, TdsType::NVarChar, 200}};
    gone.rows = {{qlonglong(1), u"Ada"_s}};
    server->addRule({u"SELECT Id, Name FROM dbo.Gone"_s, false, {gone}});
    run(u"SELECT Id, Name FROM dbo.Gone"_s);
    ASSERT_EQ(tab->runModel()->results().size(), 1u);
    EXPECT_EQ(QCoro::waitFor(window->resultEditor(*tab, 1)).reason, u"Read-only: no results"_s);
    EXPECT_TRUE(tab->runModel()->resultEditors().isEmpty()) << "recorded nothing";

    // The window's own loader reads the catalog, which doesn't know the table.
    const ResultEditorState state = QCoro::waitFor(window->resultEditor(*tab, 0));
    EXPECT_EQ(state.kind, ResultEditorState::Kind::readOnly);
    EXPECT_EQ(state.reason, u"Read-only: couldn't read dbo.Gone (dbo.Gone no longer exists (or this login "
                            u"can't see it).)"_s);

    const auto derived = tab->runModel()->addTransposed(0, {0});
    ASSERT_TRUE(derived);
    const ResultEditorState copy = QCoro::waitFor(window->resultEditor(*tab, *derived));
    EXPECT_TRUE(copy.reason.startsWith(u"Read-only: "_s));
    EXPECT_TRUE(copy.reason.endsWith(u" from Result 1"_s)) << copy.reason.toStdString();
}

TEST_F(ResultEditorTest, AnEditableResultKeepsItsModelAndAppliesIntoTheRun) {
    run(u"SELECT Id, Name, UPPER(Name) AS Upper FROM dbo.Customers"_s);
    const ResultEditorState state = QCoro::waitFor(window->resultEditor(*tab, 0));
    ASSERT_EQ(state.kind, ResultEditorState::Kind::editable) << state.reason.toStdString();
    GridEditModel* editor = state.editor();
    EXPECT_EQ(editor->database(), u"Shop"_s);
    EXPECT_EQ(editor->rows().size(), 2u);
    EXPECT_EQ(editor->readOnlyReason(GridRowID::existing(0), 2),
              u"Computed by the query, not a column of dbo.Customers"_s);
    const std::size_t sessions = server->sessions().size();
    const ResultEditorState again = QCoro::waitFor(window->resultEditor(*tab, 0));
    EXPECT_EQ(again, state) << "the same model object";
    EXPECT_EQ(server->sessions().size(), sessions) << "nothing read again";
    EXPECT_EQ(tab->gridEditors(), (std::vector<GridEditModel*>{editor}));

    ASSERT_TRUE(editor->setText(u"Ann"_s, GridRowID::existing(0), 1));
    EXPECT_TRUE(tab->hasPendingEdits());
    EXPECT_EQ(window->tabsWithPendingEdits(), (std::vector<EditorTabModel*>{tab}));
    EXPECT_EQ(tab->pendingEditsSummary(), u"1 updated"_s);
    // The server answers the batch with its built-in answers and finds no row on the re-read.
    QSignalSpy results(tab->runModel(), &QueryRunModel::resultsChanged);
    EXPECT_TRUE(QCoro::waitFor(editor->apply()));
    EXPECT_EQ(results.count(), 1);
    EXPECT_EQ(tab->runModel()->results()[0].rows.size(), 1u);
    EXPECT_EQ(tab->runModel()->results()[0].totalRows, 1);
    EXPECT_FALSE(tab->hasPendingEdits());

    // A new run empties the decisions: decided anew.
    run(u"SELECT Id, Name, UPPER(Name) AS Upper FROM dbo.Customers"_s);
    const ResultEditorState fresh = QCoro::waitFor(window->resultEditor(*tab, 0));
    ASSERT_EQ(fresh.kind, ResultEditorState::Kind::editable);
    EXPECT_NE(fresh.editor(), editor);
}

TEST_F(ResultEditorTest, ADecisionWhoseRunWasReplacedMeanwhileIsNotRecorded) {
    run(u"SELECT Id, Name, UPPER(Name) AS Upper FROM dbo.Customers"_s);
    auto deciding = decideHeldAtTheKeyring(0);
    tab->runModel()->setResultEditor(0, ResultEditorState::readOnly(u"Read-only: replaced"_s));
    keyring->open();
    const ResultEditorState state = QCoro::waitFor(std::move(deciding));
    EXPECT_EQ(state.kind, ResultEditorState::Kind::editable);
    EXPECT_EQ(tab->runModel()->resultEditors().value(0).reason, u"Read-only: replaced"_s);
}

TEST_F(ResultEditorTest, ASetReplacedWhileItsTableIsReadGetsNoEditorOfRowsItNoLongerHas) {
    run(u"SELECT Id, Name, UPPER(Name) AS Upper FROM dbo.Customers"_s);
    auto deciding = decideHeldAtTheKeyring(0);
    // The user runs something else meanwhile, on the tab's own open session.
    run(u"SELECT 1 AS One"_s);
    keyring->open();
    const ResultEditorState state = QCoro::waitFor(std::move(deciding));
    EXPECT_EQ(state.kind, ResultEditorState::Kind::readOnly);
    EXPECT_EQ(state.reason, u"Read-only: no results"_s);
    EXPECT_TRUE(tab->runModel()->resultEditors().isEmpty());
}

} // namespace orvek::testing
