#pragma once
// One live trace: its own connection, a server-side Extended Events session made from a setup, the
// polling of the session's event file, and one stream of updates for the consumer. Every road out of
// a started session drops the server session within a fixed budget.

#include "Persistence/TraceSetup.h"
#include "ProfilerCore/TraceError.h"
#include "ProfilerCore/TraceTuning.h"
#include "ProfilerCore/TraceUpdate.h"
#include "SQLClient/SQLConnection.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <memory>

namespace orvek {

class XEventFileReader;

using TraceStartResult = std::expected<TraceUpdateStream, TraceFailure>;

// What the trace models see of a session.
class TraceSessionProtocol {
public:
    virtual ~TraceSessionProtocol() = default;
    // Fixed when the session is made; readable from any thread.
    virtual QString sessionName() const = 0;
    // Creates and starts the capture; the stream ends with `stopped`. Called once. A stand-in that
    // never captures may keep this default, which fails.
    virtual QCoro::Task<TraceStartResult> start();
    // Stops the capture and drops the server session; any number of times, before, during or after
    // start(). The default does nothing.
    virtual QCoro::Task<> stop();
};

// How long a clean-up keeps its caller waiting; the clean-up itself runs on to its end.
struct TraceBudgets {
    std::chrono::milliseconds stop{5000};
    std::chrono::milliseconds failure{2000};
};

class TraceSession final : public TraceSessionProtocol, public std::enable_shared_from_this<TraceSession> {
public:
    // Names the session after the install; creates nothing on the server. Without a connect
    // function, FreeTDS connects. Own it through std::shared_ptr: a running capture keeps itself alive.
    TraceSession(ConnectionConfig config, TraceSetup setup, const QString& installID, TraceTuning tuning,
                 ConnectFunction connect = {}, TraceBudgets budgets = {});
    ~TraceSession() override;

    QString sessionName() const override { return m_sessionName; }
    const ConnectionConfig& config() const { return m_config; }
    const TraceSetup& setup() const { return m_setup; }
    const TraceTuning& tuning() const { return m_tuning; }
    const ConnectFunction& connectFunction() const { return m_connect; }

    QCoro::Task<TraceStartResult> start() override;
    QCoro::Task<> stop() override;

    // The failure text when the server session disappears under a running capture.
    static QString sessionGoneText();

private:
    struct PollState;
    // `self` keeps the session alive while the loop runs.
    QCoro::Task<> pollLoop(std::shared_ptr<TraceSession> self, std::shared_ptr<PollState> state);
    QCoro::Task<> fail(QString text);
    // Steps that may fail after the connection is open: preflight, create, start, locate.
    QCoro::Task<std::expected<QString, TraceFailure>>
    createOnServer(std::shared_ptr<SQLConnection> connection);

    const QString m_sessionName;
    const ConnectionConfig m_config;
    const TraceSetup m_setup;
    const TraceTuning m_tuning;
    const ConnectFunction m_connect;
    const TraceBudgets m_budgets;

    std::shared_ptr<SQLConnection> m_connection;
    std::shared_ptr<XEventFileReader> m_reader;
    TraceUpdateProducer m_producer;
    std::shared_ptr<PollState> m_poll; // the running poll loop's cancellation and end
    bool m_finished = false;
    bool m_stopRequested = false;
};

} // namespace orvek
