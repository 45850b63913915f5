#pragma once
// The server session on which a saved connection's texts are checked in parse-only mode, apart from
// the tabs' own sessions. It opens its connection on first use, runs one check at a time in the
// order they were asked for, and drops the connection after any failure. Main thread only.

#include "AppLogic/Validation/ParseCheck.h"
#include "SQLClient/SQLConnection.h"
#include "TextKit/TimeSource.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace orvek {

class ValidationSession : public QObject, public ParseChecking {
    Q_OBJECT
public:
    using Open = std::function<QCoro::Task<ConnectResult>()>;

    // How long one check may take, its connection's opening included, before it is cancelled and
    // its connection dropped: the user is typing meanwhile, and a server that answers a check
    // without end must not hold a session reading on their behalf.
    static constexpr std::chrono::milliseconds defaultTimeLimit{10000};

    // `time`: the clock the time limit is counted on.
    ValidationSession(Open open, RequiredTimeSource time, QObject* parent = nullptr);
    void setTimeLimit(std::chrono::milliseconds limit);
    static QString overranText(std::chrono::milliseconds limit);

    QCoro::Task<ParseCheckResult> check(QString text, std::stop_token token) override;
    // Forgets and closes the connection, if one is open.
    QCoro::Task<> close();

    bool isOpen() const { return bool(m_connection); }

Q_SIGNALS:
    void turnEnded();

private:
    QCoro::Task<ParseCheckResult> perform(QString text, std::stop_token token);

    Open m_open;
    RequiredTimeSource m_time;
    std::chrono::milliseconds m_timeLimit = defaultTimeLimit;
    std::shared_ptr<StreamingSQLConnection> m_connection;
    quint64 m_nextTicket = 0; // the ticket the next check gets
    quint64 m_serving = 0;    // the ticket whose check runs now
};

} // namespace orvek
