#include "AppLogic/ServerAnalysis/ServerReportModel.h"

#include "AppLogic/Explorer/CatalogSession.h"
#include "AppLogic/ServerAnalysis/ServerAnalyzer.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QCoro::Task<> noProgress(QString) {
    co_return;
}

QCoro::Task<RowsResult> queryOn(std::shared_ptr<CatalogSession> session, QString sql) {
    auto running = session->run<std::vector<SQLRow>>(
        [sql](CatalogSession::Connection c) -> QCoro::Task<RowsResult> { return c->query(sql); });
    RowsResult rows = co_await std::move(running);
    co_return rows;
}

QCoro::Task<std::expected<ServerReport, SQLError>> analyzeServer(QString name, IndexNamingConfig naming,
                                                                 ServerReportModel::Open open,
                                                                 ServerReportModel::Progress progress,
                                                                 std::shared_ptr<TimeSource> time) {
    auto session = CatalogSession::make(std::move(open));
    {
        auto p = progress(u"Connecting\u2026"_s);
        co_await std::move(p);
    }
    auto pinging = queryOn(session, u"SELECT 1 AS ok /* orvek:analyze-ping */"_s);
    const RowsResult ping = co_await std::move(pinging);
    if (!ping) {
        auto closing = session->close();
        co_await std::move(closing);
        co_return std::unexpected(ping.error());
    }
    ServerAnalyzer::Query query = [session](QString sql) { return queryOn(session, std::move(sql)); };
    auto analysing = ServerAnalyzer::run(name, query, naming, progress, std::move(time));
    ServerReport report = co_await std::move(analysing);
    auto closing = session->close();
    co_await std::move(closing);
    co_return report;
}

} // namespace

ServerReportModel::ServerReportModel(QString title, std::optional<QUuid> serverID, Job job)
    : m_title(std::move(title))
    , m_serverID(serverID)
    , m_job(std::move(job)) {}

ServerReportModel::ServerReportModel(QString title, std::optional<QUuid> serverID, ServerReport report)
    : m_title(std::move(title))
    , m_serverID(serverID)
    , m_state(State::done(std::move(report))) {}

std::shared_ptr<ServerReportModel> ServerReportModel::server(const QString& name,
                                                             std::optional<QUuid> serverID,
                                                             IndexNamingConfig naming, Open open,
                                                             std::shared_ptr<TimeSource> time) {
    Job job = [name, naming, open, time](Progress progress) {
        return analyzeServer(name, naming, open, std::move(progress), time);
    };
    return std::make_shared<ServerReportModel>(u"Analyze: "_s + name, serverID, std::move(job));
}

void ServerReportModel::setState(State state) {
    if (state == m_state) return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

QCoro::Task<> ServerReportModel::run() {
    if (!m_job) co_return;
    QPointer<ServerReportModel> self(this);
    setState(State::running(startingText()));
    Progress progress = [self](QString text) -> QCoro::Task<> {
        if (self && self->isRunning()) self->setState(State::running(std::move(text)));
        return noProgress({});
    };
    Job job = m_job; // the model may go while the job runs
    auto running = job(progress);
    std::expected<ServerReport, SQLError> result = co_await std::move(running);
    if (!self) co_return;
    if (result)
        self->setState(State::done(std::move(*result)));
    else
        self->setState(State::failed(result.error().description()));
}

} // namespace orvek
