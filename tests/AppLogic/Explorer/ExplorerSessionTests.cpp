/*
 * Runs statements through an ExplorerSession against a scripted server and checks the answers, the
 * errors and the order in which statements arrived. SetUp adds the rule that answers answerSQL
 * with the single cell 42, and a test adds its own rules for other texts. Each task is driven to
 * its end with QCoro::waitFor before sent(*server) is compared, and that list starts with the
 * ServerInfo query of the explorer's own connection.
 */
#include "AppLogic/Explorer/ExplorerSession.h"
#include "ExplorerModelFixture.h"

using namespace orvek;
using namespace orvek::testing;

namespace {

const QString answerSQL = QStringLiteral("SELECT answer FROM dbo.Answers");

// An error and an empty result both give nullopt, so a comparison with "42" fails for either. A
// row must have at least one value.
std::optional<QString> answerCell(const RowsResult& rows) {
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front().values.front().stringValue();
}

// The connection and both texts are taken by value, because the coroutine's frame must still hold
// them after it suspends. The first failing statement ends the series with its error, and the
// second is then not sent.
QCoro::Task<CatalogSession::Result<QStringList>> bothAnswers(CatalogSession::Connection connection, QString first,
                                                      QString second) {
    QStringList cells;
    for (const QString& sql : {first, second}) {
        auto querying = connection->query(sql);
        RowsResult rows = co_await std::move(querying);
        if (!rows) co_return std::unexpected(rows.error());
        cells << answerCell(rows).value_or(QString());
    }
    co_return cells;
}

class ExplorerSessionTest : public ExplorerModelTest {
protected:
    void SetUp() override {
        ExplorerModelTest::SetUp();
        server->addRule(
            containing(answerSQL, {textResult({QStringLiteral("answer")}, {{QStringLiteral("42")}})}));
    }
};

} // namespace

TEST_F(ExplorerSessionTest, AStatementRunsOnTheExplorersConnection) {
    connectLocal();
    // The value is a temporary gone long before the session answers.
    const RowsResult rows = QCoro::waitFor(ExplorerSession(model.get()).rows(saved.id, answerSQL));
    ASSERT_TRUE(rows) << rows.error().description().toStdString();
    EXPECT_EQ(answerCell(rows), QStringLiteral("42"));

    const ExplorerSession::Query query = ExplorerSession(model.get()).query(saved.id);
    EXPECT_EQ(answerCell(QCoro::waitFor(query(answerSQL))), QStringLiteral("42"));

    // No connection of its own: both went the way of the explorer's probe.
    ASSERT_EQ(server->sessions().size(), 1u);
    EXPECT_EQ(sent(*server), (std::vector<QString>{ServerInfo::query(), answerSQL, answerSQL}));
}

TEST_F(ExplorerSessionTest, FailuresComeBackAsErrors) {
    struct Case {
        const char* name;
        bool connected;
        bool explorerGone;
        QString sql;
        QString error;
    };
    const Case cases[] = {
        {"the server's error", true, false, QStringLiteral("SELECT * FROM dbo.Missing"),
         QStringLiteral("Invalid object name 'dbo.Missing'.")},
        {"a server the explorer doesn't hold", false, false, answerSQL,
         CatalogSession::noLongerConnectedText()},
        {"the explorer gone", true, true, answerSQL, CatalogSession::noLongerConnectedText()},
    };
    // The first case looks for this message text in the error's description, so the two must
    // change together.
    server->addRule(
        containing(QStringLiteral("dbo.Missing"),
                   {TdsMessage{208, 1, 16, 1, QStringLiteral("Invalid object name 'dbo.Missing'."), {}},
                    TdsDone{std::nullopt, true}}));
    for (const Case& c : cases) {
        // A new model for each case: the second needs one without the connection that the first
        // made.
        model = makeModel();
        if (c.connected) connectLocal();
        const ExplorerSession session(model.get());
        // The session was built while the model was alive, so it has to notice by itself that the
        // model has gone.
        if (c.explorerGone) model.reset();
        const RowsResult rows = QCoro::waitFor(session.rows(saved.id, c.sql));
        ASSERT_FALSE(rows) << c.name;
        EXPECT_TRUE(rows.error().description().contains(c.error))
            << c.name << ": " << rows.error().description().toStdString();
    }
}

TEST_F(ExplorerSessionTest, ASeriesRunsWholeBeforeTheNextRead) {
    // Still contains answerSQL, so the same rule answers it, while the differing text tells it
    // apart in the sent list.
    const QString other = QStringLiteral("SELECT answer FROM dbo.Answers /* other */");
    connectLocal();
    const ExplorerSession session(model.get());
    CatalogSession::Body<QStringList> body = [](CatalogSession::Connection connection) {
        return bothAnswers(std::move(connection), answerSQL, answerSQL);
    };
    // Both tasks are made before either is waited for, so the single read has its chance to slip
    // in between the two statements of the series.
    auto series = session.run<QStringList>(saved.id, std::move(body));
    auto single = session.rows(saved.id, other);
    const CatalogSession::Result<QStringList> cells = QCoro::waitFor(std::move(series));
    ASSERT_TRUE(cells);
    EXPECT_EQ(*cells, (QStringList{QStringLiteral("42"), QStringLiteral("42")}));
    EXPECT_TRUE(QCoro::waitFor(std::move(single)));
    EXPECT_EQ(sent(*server), (std::vector<QString>{ServerInfo::query(), answerSQL, answerSQL, other}));
}
