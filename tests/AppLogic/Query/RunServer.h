#pragma once
#include "QStringPrinting.h"
// A TDS test server with the answers every session needs, and a run model connected to it through
// the real FreeTDS client.

#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/AppSettings.h"
#include "SQLClient/FreeTDSConnection.h"
#include "TextKit/ManualTimeSource.h"
#include "support/EventLoopWait.h"
#include "support/SentBatches.h"
#include "support/TdsTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace orvek::testing {

using namespace orvek::test;

struct RecordedHistory : QueryHistoryRecording {
    std::vector<QueryHistoryEntry> entries;
    void record(const QueryHistoryEntry& entry) override { entries.push_back(entry); }
};

// Moves `time` on by `step` at every change of the model's results, as a window that takes that
// long to follow each one would see it, so the streamed events are applied in slices of a known
// number of changes. Until `context` goes.
inline void stepOnEveryResultsChange(QueryRunModel& model, ManualTimeSource& time,
                                     std::chrono::milliseconds step, QObject& context) {
    QObject::connect(&model, &QueryRunModel::resultsChanged, &context,
                     [&time, step] { time.advance(std::chrono::duration<double>(step).count()); });
}

class RunServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<TdsTestServer>();
        server->addRule({QStringLiteral("^SET ANSI_NULLS ON;"), true, {}});
        for (int spid = 51; spid < 90; ++spid) {
            TdsResultSet set;
            set.columns = {{QStringLiteral("spid"), TdsType::SmallInt}};
            set.rows = {{QVariant(qlonglong(spid))}};
            server->addRule({QStringLiteral("SELECT @@SPID AS spid"), false, {set}, 1});
        }
        ASSERT_TRUE(server->start()) << server->lastError().toStdString();
    }

    ConnectionConfig config() const {
        return ConnectionConfig(QStringLiteral("127.0.0.1"), server->port(), server->options().user,
                                server->options().password, std::nullopt, false, false,
                                QStringLiteral("OrvekTests"));
    }

    std::unique_ptr<QueryRunModel> makeModel(std::optional<QString> database = QStringLiteral("Sales"),
                                             int rowCap = 100000) {
        const ConnectionConfig c = config();
        auto connect = [c]() { return FreeTDSConnection::connectFunction()(c); };
        auto confirm = [this](QString question) -> QCoro::Task<bool> {
            questions.append(question);
            co_return confirmAnswer;
        };
        return std::make_unique<QueryRunModel>(
            QueryRunServices{.connect = connect,
                             .connectionName = QStringLiteral("Test server"),
                             .database = std::move(database),
                             .rowCap = rowCap,
                             .history = &history,
                             .confirm = confirm,
                             .dmlGuard = [] { return DMLGuard::everyConnection; },
                             .actualPlan = &actualPlan,
                             .statistics = &statistics,
                             .time = time});
    }

    void addRule(const QString& text, std::vector<TdsAction> actions, bool regex = false) {
        server->addRule({text, regex, std::move(actions)});
    }

    static void runScript(QueryRunModel& model, const QString& text, RunMode mode = RunMode::script,
                          std::vector<QueryParameter> parameters = {}) {
        QCoro::waitFor(model.run(text, std::nullopt, 0, mode, std::move(parameters)));
    }

    // The batches the n-th session received, in order, without the login's own.
    std::vector<QString> sent(std::size_t session = 0) const {
        const auto sessions = server->sessions();
        if (session >= sessions.size()) return {};
        std::vector<QString> out = sentBatches(sessions[session]);
        for (QString& text : out)
            text = text.trimmed();
        return out;
    }

    static std::vector<QString> texts(const QueryRunModel& model) {
        std::vector<QString> out;
        for (const auto& m : model.messages())
            out.push_back(m.text);
        return out;
    }

    std::unique_ptr<TdsTestServer> server;
    RecordedHistory history;
    PersistedToggle actualPlan{AppSettings::includeActualPlanKey(), nullptr, false,
                               PersistedToggle::Reading::lenient};
    PersistedToggle statistics{QStringLiteral("editorStatisticsIOTime"), nullptr, false};
    QStringList questions;
    bool confirmAnswer = true;
    // The run models' clock: a slice of streamed events ends only when a test moves it.
    std::shared_ptr<ManualTimeSource> time = ManualTimeSource::make();
};

} // namespace orvek::testing
