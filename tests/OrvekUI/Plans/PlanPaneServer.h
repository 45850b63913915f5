/*
 * Feeds plan tests with canned server replies and holds the objects they run on. capture()
 * registers a reply for each batch, runs the script through the model and returns the documents,
 * which a test passes to makePane() in the inputs. The catalog helpers build rows by position, and
 * catalogSet() pads and types them into one result set. A test that wants advice calls
 * useServerCatalog() before makePane(), so that the provider exists when the inputs are filled.
 */
#pragma once
// Plans as a run captures them from the TDS test server, a pane over them, and an index-advice
// provider whose catalog reads go to the same server.

#include "AppLogic/IndexCatalog/IndexAdviceModel.h"
#include "AppLogic/IndexCatalog/IndexAdviceProvider.h"
#include "AppLogic/IndexCatalog/IndexCatalog.h"
#include "AppLogic/IndexCatalog/ModelAdviceProvider.h"
#include "AppLogic/Query/RunServer.h"
#include "OrvekUI/Plans/PlanView.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <memory>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

// An ASSERT can't be used in a function that returns a value, so a file that doesn't open records
// a failure and the caller gets an empty string.
inline QString planFixture(const QString& path) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/") + path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The columns of the index catalog statement, in its order, typed as SQL Server types them.
inline TdsResultSet catalogSet(std::vector<TdsRow> rows) {
    // The order is a contract: catalogColumn() and catalogIndex() fill their values by position,
    // so a name added or moved here must be matched in both.
    static const QStringList names{
        u"k"_s,           u"s"_s,         u"t"_s,         u"col"_s,         u"cid"_s,      u"type"_s,
        u"len"_s,         u"prec"_s,      u"scale"_s,     u"ident"_s,       u"nrows"_s,    u"samename"_s,
        u"iid"_s,         u"iname"_s,     u"itype"_s,     u"isunique"_s,    u"pk"_s,       u"uq"_s,
        u"disabled"_s,    u"filter"_s,    u"ord"_s,       u"descending"_s,  u"included"_s, u"icid"_s,
        u"fillfactor"_s,  u"padded"_s,    u"ignoredup"_s, u"norecompute"_s, u"rowlocks"_s, u"pagelocks"_s,
        u"compression"_s, u"dataspace"_s, u"spacetype"_s, u"partcol"_s};
    static const QStringList texts{u"k"_s,         u"s"_s,         u"t"_s,      u"col"_s,
                                   u"type"_s,      u"iname"_s,     u"filter"_s, u"compression"_s,
                                   u"dataspace"_s, u"spacetype"_s, u"partcol"_s};
    TdsResultSet set;
    // Names in texts become NVarChar, of length 256 or -1 (max) for filter; nrows is BigInt and
    // the others Int.
    for (const QString& name : names) {
        if (texts.contains(name))
            set.columns.push_back({name, TdsType::NVarChar, name == u"filter" ? -1 : 256});
        else
            set.columns.push_back({name, name == u"nrows" ? TdsType::BigInt : TdsType::Int});
    }
    // Short rows are filled up to the 34 columns, so a column row may stop after its twelfth
    // value.
    for (TdsRow& row : rows) {
        row.resize(names.size());
        set.rows.push_back(std::move(row));
    }
    return set;
}

inline TdsRow catalogColumn(const QString& table, const QString& column, int cid, const QString& type,
                            int length, qlonglong rows) {
    return {u"c"_s, u"dbo"_s, table, column, cid, type, length, 0, 0, 0, rows, 0};
}

// A nonclustered (2) or clustered (1) index on one key column; a heap is type 0 without a name.
inline TdsRow catalogIndex(const QString& table, int iid, const QVariant& name, int type,
                           const QVariant& column, int pk = 0) {
    // pk fills both isunique and pk, so 1 makes a unique primary key. A null column, as for a
    // heap, leaves ord and icid null as well; otherwise both are 1, which suits an index with a
    // single key column.
    return {u"i"_s,
            u"dbo"_s,
            table,
            column,
            QVariant(),
            QVariant(),
            QVariant(),
            QVariant(),
            QVariant(),
            QVariant(),
            QVariant(),
            QVariant(),
            iid,
            name,
            type,
            pk,
            pk,
            0,
            0,
            QVariant(),
            column.isNull() ? QVariant() : QVariant(1),
            0,
            0,
            column.isNull() ? QVariant() : QVariant(1),
            0,
            0,
            0,
            0,
            1,
            1,
            QVariant(),
            u"PRIMARY"_s,
            u"FG"_s,
            QVariant()};
}

class PlanPaneServerTest : public RunServerTest {
protected:
    void SetUp() override {
        RunServerTest::SetUp();
        model = makeModel();
    }
    // Users go before what they use: the pane may point to the provider, the provider is built on
    // advice, and the base fixture is torn down last.
    void TearDown() override {
        pane.reset();
        provider.reset();
        advice.reset();
        model.reset();
        RunServerTest::TearDown();
    }

    // Runs the texts as one script (batches split by GO), each answered with its plan; the run's
    // captured documents.
    std::vector<PlanDocument> capture(const std::vector<std::pair<QString, QString>>& batches, bool actual) {
        QString script;
        for (const auto& [text, plan] : batches) {
            // Each batch text gets its own rule, answered with one integer result and the plan.
            // Two texts A and B run as "A", GO on its own line, "B".
            TdsRule rule{text, false, {intRows(1)}};
            rule.plan = plan;
            server->addRule(rule);
            script += (script.isEmpty() ? QString() : u"\nGO\n"_s) + text;
        }
        // The switch is set before the run, since it decides which kind of plan the run asks for.
        actualPlan.setIsOn(actual);
        if (actual)
            runScript(*model, script);
        else
            QCoro::waitFor(model->explain(script, std::nullopt, 0));
        return model->planDocuments();
    }

    // The catalog reads of the provider go to the test server on their own connection.
    void useServerCatalog() {
        const ConnectionConfig c = config();
        // A coroutine lambda's captures live in the closure, not in the coroutine frame. c is
        // therefore read before the first co_await, and what follows uses only locals and by-value
        // parameters.
        IndexAdviceModel::Loader loader = [c](QString database,
                                              QStringList tables) -> QCoro::Task<IndexCatalog::Result> {
            auto connecting = FreeTDSConnection::connectFunction()(c);
            ConnectResult connection = co_await std::move(connecting);
            if (!connection) co_return std::unexpected(connection.error());
            // The query function holds its own share of the connection, which keeps it open for as
            // long as a read can still call it.
            std::shared_ptr<SQLConnection> shared = connection->pointer;
            IndexCatalog::Query query = [shared](QString sql) { return shared->query(std::move(sql)); };
            auto reading = IndexCatalog::indexes(std::move(tables), std::move(database), std::move(query));
            IndexCatalog::Result result = co_await std::move(reading);
            co_return result;
        };
        advice = std::make_unique<IndexAdviceModel>(
            naming, [] { return std::optional<QString>(u"Shop"_s); }, loader);
        provider = std::make_unique<ModelAdviceProvider>(*advice);
    }

    // A second call replaces the pane, so a reference from an earlier call is no longer valid.
    // Events are processed so that the layout is done before the test measures anything.
    PlanView& makePane(PlanView::Inputs inputs, QSize size = {1100, 700}) {
        pane = std::make_unique<PlanView>(std::move(inputs));
        pane->resize(size);
        pane->show();
        QApplication::processEvents();
        return *pane;
    }

    IndexNamingSettings naming{nullptr};
    std::unique_ptr<QueryRunModel> model;
    std::unique_ptr<IndexAdviceModel> advice;
    std::unique_ptr<ModelAdviceProvider> provider;
    std::unique_ptr<PlanView> pane;
};

} // namespace orvek::testing
