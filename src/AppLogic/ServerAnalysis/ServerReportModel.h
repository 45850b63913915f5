#pragma once
// The model of a server report tab: an analysis job with its progress, or a finished report.

#include "AppLogic/ServerAnalysis/ServerReport.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Plans/IndexNamingConfig.h"
#include "TextKit/TimeSource.h"

#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace orvek {

class ServerReportModel : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { running, done, failed };
        Kind kind = Kind::running;
        QString text; // progress (running) or the failure (failed)
        std::optional<ServerReport> report;

        static State running(QString text) { return {Kind::running, std::move(text), {}}; }
        static State done(ServerReport report) { return {Kind::done, {}, std::move(report)}; }
        static State failed(QString text) { return {Kind::failed, std::move(text), {}}; }
        bool operator==(const State&) const = default;
    };
    using Progress = std::function<QCoro::Task<>(QString text)>;
    using Job = std::function<QCoro::Task<std::expected<ServerReport, SQLError>>(Progress)>;
    using Open = std::function<QCoro::Task<ConnectResult>()>;

    ServerReportModel(QString title, std::optional<QUuid> serverID, Job job);
    ServerReportModel(QString title, std::optional<QUuid> serverID, ServerReport report);

    // "Analyze: " and the name; the job opens its own connection, checks it, analyses the server and
    // closes the connection. The report is dated by `time`.
    static std::shared_ptr<ServerReportModel> server(const QString& name, std::optional<QUuid> serverID,
                                                     IndexNamingConfig naming, Open open,
                                                     std::shared_ptr<TimeSource> time);

    const QString& title() const { return m_title; }
    const std::optional<QUuid>& serverID() const { return m_serverID; }
    const State& state() const { return m_state; }
    std::optional<ServerReport> report() const { return m_state.report; }
    bool canRunAgain() const { return bool(m_job); }
    bool isRunning() const { return m_state.kind == State::Kind::running; }

    // Runs the job once (nothing without one); progress arriving after the run ended is dropped.
    QCoro::Task<> run();

    static QString startingText() { return QStringLiteral("Starting\u2026"); }

Q_SIGNALS:
    void stateChanged();

private:
    void setState(State state);

    QString m_title;
    std::optional<QUuid> m_serverID;
    State m_state = State::running(startingText());
    Job m_job;
};

} // namespace orvek
