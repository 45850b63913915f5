// Runs in a query tab of the composed application against answers a hostile server sends: a value
// that never ends and packets that never end the message. Cancel ends both within the cancel
// time-out (a short one here), on a plain and on an encrypted connection; the messages say once that
// the connection was closed (and, with a transaction open, that closing rolled it back), and the
// next run in the same tab reconnects and shows its rows; a value past the bound arrives cut, and
// says so in the grid and in a copy.

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "SQLClient/FreeTDSRowReader.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "support/TestCertificates.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

constexpr std::chrono::milliseconds cancelTimeOut{300};
// The most characters a streamed value keeps here: small, so the test's value past it stays small.
constexpr qsizetype longestText = 100'000;

// The application's own connection layer, with a short cancel time-out and a small value bound.
QCoro::Task<orvek::ConnectResult> connectWithShortCancelTimeOut(ConnectionConfig config) {
    FreeTDSConnection::ConnectResult opened = co_await FreeTDSConnection::connect(std::move(config));
    if (!opened) co_return std::unexpected(opened.error());
    opened->pointer->setAttentionGrace(cancelTimeOut);
    opened->pointer->setLongestText(longestText);
    co_return SharedConnection<StreamingSQLConnection>{opened->pointer};
}

// One row that says the answer has begun, then `endless` ("value" or "emptyPackets"), which takes
// no notice of an attention.
QJsonObject hostileRule(const QString& pattern, const QString& endless) {
    const QJsonObject started{{u"columns"_s, QJsonArray{textColumnRule(u"state"_s)}},
                              {u"rows"_s, QJsonArray{QJsonArray{u"started"_s}}}};
    return {{u"pattern"_s, pattern},
            {u"uses"_s, -1},
            {u"actions"_s, QJsonArray{QJsonObject{{u"resultSet"_s, started}},
                                      QJsonObject{{u"endless"_s, endless}, {u"answersAttention"_s, false}}}}};
}

const QString longQuery = u"SELECT Body FROM dbo.Long"_s;
const qsizetype longLength = longestText + 1000;

QJsonObject longValueRule() {
    const QJsonObject column{{u"name"_s, u"Body"_s}, {u"type"_s, u"nvarchar"_s}, {u"length"_s, u"max"_s}};
    const QJsonObject set{{u"columns"_s, QJsonArray{column}},
                          {u"rows"_s, QJsonArray{QJsonArray{QString(longLength, u'x')}}}};
    return {{u"pattern"_s, longQuery},
            {u"uses"_s, -1},
            {u"actions"_s, QJsonArray{QJsonObject{{u"resultSet"_s, set}}}}};
}

class StudioHostileAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        server.rules = {versionProbeRule(), hostileRule(u"SELECT endless value"_s, u"value"_s),
                        hostileRule(u"SELECT endless packets"_s, u"emptyPackets"_s),
                        textResultRule(u"SELECT n FROM single"_s, {u"n"_s}, {{u"1"_s}}), longValueRule()};
        // Offered, not demanded: the plain connection and the encrypted one reach the same server.
        const test::TestCertificate ca = test::makeTestCa();
        const test::TestCertificate certificate = test::makeServerCertificate(ca);
        server.tls = QJsonObject{{u"certificatePem"_s, certificate.certificatePem},
                                 {u"privateKeyPem"_s, certificate.privateKeyPem},
                                 {u"required"_s, false}};
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        const SavedConnection local(QUuid::createUuid(), u"Local Test"_s, u"127.0.0.1"_s, server.port,
                                    u"orvek"_s, std::nullopt, false, false);
        const SavedConnection sealed(QUuid::createUuid(), u"Encrypted"_s, u"127.0.0.1"_s, server.port,
                                     u"orvek"_s, std::nullopt, true, true);
        ASSERT_TRUE(app.connections->save({local, sealed}));
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, local.id));
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, sealed.id));
        connection = local.id;
        encrypted = sealed.id;
        app.connect = [](ConnectionConfig config) {
            return connectWithShortCancelTimeOut(std::move(config));
        };
        app.start();
    }

    EditorTabView* tabView() { return app.frontTabView(); }
    ResultsPane* pane() { return tabView() ? qobject_cast<ResultsPane*>(tabView()->results()) : nullptr; }

    EditorTabModel* openTab(const QString& text, bool encrypt = false) {
        EditorTabModel* tab = app.model().newTab(encrypt ? encrypted : connection, std::nullopt, text);
        [&] {
            ASSERT_NE(tab, nullptr);
            ASSERT_TRUE(
                test::waitUntil([&] { return tabView() && tabView()->tab() == tab && tab->runModel(); }));
        }();
        return tab;
    }

    void press(KeyCommand command) { app.pressCommand(command); }

    // What the run told, its closing timing line left out.
    static QStringList said(const QueryRunModel& run) {
        QStringList texts;
        for (const RunMessage& m : run.messages())
            if (m.kind != RunMessage::Kind::timing) texts << m.text;
        return texts;
    }

    static int saidCount(const QueryRunModel& run, const QString& text) {
        int n = 0;
        for (const RunMessage& m : run.messages())
            n += m.text == text;
        return n;
    }

    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    QUuid connection;
    QUuid encrypted;
};

TEST_F(StudioHostileAnswers, CancelEndsAnAnswerThatNeverEndsAndTheTabRunsAgain) {
    // A server that takes no notice of the attention is given up on once the cancel time-out has
    // passed, or sooner when it goes on sending more than a stopping server still could.
    const QStringList closedTexts{
        u"The server did not answer the cancel within 0.3 seconds, so the "
        u"connection was closed. The next run reconnects."_s,
        u"The server went on sending after the cancel, more than 32 MB without "
        u"finishing a row, so the connection was closed. The next run reconnects."_s};
    const QString rolledBack = u"Closing the connection rolled back the open transaction."_s;
    const struct Road {
        QString query;
        bool encrypt;
        bool transaction; // one is open when the run begins
    } roads[] = {
        {u"SELECT endless value"_s, false, false}, {u"SELECT endless packets"_s, false, false},
        {u"SELECT endless value"_s, true, false},  {u"SELECT endless packets"_s, true, false},
        {u"SELECT endless value"_s, false, true},  {u"SELECT endless packets"_s, true, true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.query.toStdString() + (road.encrypt ? ", TLS" : ", plain") +
                     (road.transaction ? ", a transaction open" : ""));
        EditorTabModel* tab = openTab(road.transaction ? u"BEGIN TRAN"_s : road.query, road.encrypt);
        ASSERT_FALSE(HasFatalFailure());
        QueryRunModel& run = *tab->runModel();
        if (road.transaction) {
            press(KeyCommand::runScript);
            ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && run.openTransactions() == 1; }))
                << said(run).join(u'\n').toStdString();
            textViewOf(tabView()->controller())->setText(road.query);
        }
        press(KeyCommand::runScript);
        // The first row has come: the answer that never ends is under way.
        ASSERT_TRUE(test::waitUntil([&] {
            return !run.results().empty() && run.results().front().totalRows == 1;
        })) << server.errors().toStdString();
        ASSERT_TRUE(run.isRunning());
        press(KeyCommand::cancelQuery);
        ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning(); })) << "Cancel did not end the run";
        // Told once, and only, that the connection was closed: not also that the query was cancelled
        // as if the session were kept, nor that the connection was lost.
        const QStringList texts = said(run);
        ASSERT_EQ(texts.size(), road.transaction ? 3 : 2) << texts.join(u'\n').toStdString();
        EXPECT_EQ(texts[0], u"(1 row affected)"_s);
        EXPECT_TRUE(closedTexts.contains(texts[1])) << texts[1].toStdString();
        if (road.transaction) {
            EXPECT_EQ(texts[2], rolledBack);
        }
        EXPECT_EQ(run.openTransactions(), 0);

        // The same tab runs again, on a new session.
        textViewOf(tabView()->controller())->setText(u"SELECT n FROM single"_s);
        press(KeyCommand::runScript);
        ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && !run.results().empty(); }))
            << said(run).join(u'\n').toStdString() << (run.isRunning() ? "running" : "not running");
        ASSERT_TRUE(test::waitUntil(
            [&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == 1; }));
        EXPECT_EQ(run.results().front().rows.front().front(), SQLValue::fromString(u"1"_s));
        for (const QString& closed : closedTexts)
            EXPECT_EQ(saidCount(run, closed), 0);
    }
}

// A value longer than the bound arrives cut, with the mark at its end, and the grid's copy of the
// cell carries the mark too.
TEST_F(StudioHostileAnswers, AValuePastTheBoundArrivesCutAndSaysSo) {
    EditorTabModel* tab = openTab(longQuery);
    ASSERT_FALSE(HasFatalFailure());
    QueryRunModel& run = *tab->runModel();
    press(KeyCommand::runScript);
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning(); })) << server.errors().toStdString();
    ASSERT_EQ(run.results().size(), 1u);
    ASSERT_EQ(run.results().front().rows.size(), 1u);
    const QString expected = QString(longestText, u'x') + FreeTDSRowReader::cutMark(longestText);
    const SQLValue& value = run.results().front().rows.front().front();
    ASSERT_TRUE(value.stringValue());
    EXPECT_TRUE(*value.stringValue() == expected) << value.stringValue()->size();

    ASSERT_TRUE(test::waitUntil(
        [&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == 1; }));
    ResultGridView* grid = pane()->grid();
    grid->table()->setFocus();
    grid->table()->setCurrentIndex(grid->table()->model()->index(0, 0));
    QCoreApplication::processEvents();
    QGuiApplication::clipboard()->clear();
    QAction* copy = app.menuItem(u"Edit"_s, u"Copy"_s);
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    QCoreApplication::processEvents();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.endsWith(FreeTDSRowReader::cutMark(longestText))) << copied.right(60).toStdString();
}

} // namespace
} // namespace orvek::apptest
