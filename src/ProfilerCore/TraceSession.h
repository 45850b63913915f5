#pragma once
// One live trace's server-side session. This holds what the session is made from; starting,
// polling and stopping the capture build on it.

#include "Persistence/TraceSetup.h"
#include "ProfilerCore/TraceTuning.h"
#include "SQLClient/SQLConnection.h"

#include <QString>

namespace orvek {

// What the trace models see of a session.
class TraceSessionProtocol {
public:
    virtual ~TraceSessionProtocol() = default;
    // Fixed when the session is made; readable from any thread.
    virtual QString sessionName() const = 0;
};

class TraceSession final : public TraceSessionProtocol {
public:
    // Names the session after the install; creates nothing on the server.
    TraceSession(ConnectionConfig config, TraceSetup setup, const QString& installID, TraceTuning tuning,
                 ConnectFunction connect);

    QString sessionName() const override { return m_sessionName; }
    const ConnectionConfig& config() const { return m_config; }
    const TraceSetup& setup() const { return m_setup; }
    const TraceTuning& tuning() const { return m_tuning; }
    const ConnectFunction& connectFunction() const { return m_connect; }

private:
    const QString m_sessionName;
    const ConnectionConfig m_config;
    const TraceSetup m_setup;
    const TraceTuning m_tuning;
    const ConnectFunction m_connect;
};

} // namespace orvek
