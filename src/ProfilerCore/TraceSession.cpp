#include "ProfilerCore/TraceSession.h"

#include "ProfilerCore/SessionSQL.h"

namespace orvek {

TraceSession::TraceSession(ConnectionConfig config, TraceSetup setup, const QString& installID,
                           TraceTuning tuning, ConnectFunction connect)
    : m_sessionName(SessionName::make(installID))
    , m_config(std::move(config))
    , m_setup(std::move(setup))
    , m_tuning(tuning)
    , m_connect(std::move(connect)) {}

} // namespace orvek
