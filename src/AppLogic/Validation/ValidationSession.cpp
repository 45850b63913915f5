#include "AppLogic/Validation/ValidationSession.h"

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Validation/ParseOnly.h"
#include "TextKit/TimeSource.h"

#include <QLocale>
#include <QPointer>

#include <optional>

namespace orvek {

ValidationSession::ValidationSession(Open open, RequiredTimeSource time, QObject* parent)
    : QObject(parent)
    , m_open(std::move(open))
    , m_time(std::move(time)) {}

void ValidationSession::setTimeLimit(std::chrono::milliseconds limit) {
    m_timeLimit = limit;
}

QString ValidationSession::overranText(std::chrono::milliseconds limit) {
    const double seconds = double(limit.count()) / 1000.0;
    const QString amount =
        seconds == 1.0 ? QStringLiteral("1 second")
                       : QLocale(QLocale::English).toString(seconds, 'g', 3) + QStringLiteral(" seconds");
    return QStringLiteral("The server did not finish checking the SQL within ") + amount + u'.';
}

namespace {

// One check's stop: the caller's own, or its time limit running out first. Past the limit the
// connection is cancelled once more at each further limit, so that no statement the check still
// sends (switching parse-only mode off after a stop) waits on the server without end either.
struct CheckStop {
    std::stop_source source;
    bool overran = false;
    bool ended = false;
    std::shared_ptr<StreamingSQLConnection> connection;
    TimeSource::Cancel timer;
};

void armLimit(const std::shared_ptr<TimeSource>& time, double seconds, const std::shared_ptr<CheckStop>& stop,
              QObject* context) {
    stop->timer = time->schedule(
        seconds,
        // Neither the clock nor the check is held by what the clock holds.
        [weakTime = std::weak_ptr<TimeSource>(time), seconds, weakStop = std::weak_ptr<CheckStop>(stop),
         context] {
            const std::shared_ptr<TimeSource> time = weakTime.lock();
            const std::shared_ptr<CheckStop> stop = weakStop.lock();
            if (!time || !stop || stop->ended) return;
            stop->overran = true;
            if (!stop->source.stop_requested())
                stop->source.request_stop(); // the check cancels its connection
            else if (stop->connection)
                stop->connection->cancel();
            armLimit(time, seconds, stop, context);
        },
        context);
}

} // namespace

QCoro::Task<ParseCheckResult> ValidationSession::check(QString text, std::stop_token token) {
    QPointer<ValidationSession> self(this);
    const quint64 ticket = m_nextTicket++;
    // Checks run strictly one after another, in the order they were asked for.
    while (self && self->m_serving != ticket)
        co_await nextEmission(self.data(), &ValidationSession::turnEnded);
    if (!self) co_return ParseCheckResult::unavailable(ParseCheckResult::cancelledText());
    ParseCheckResult result = co_await self->perform(std::move(text), token);
    if (self) {
        ++self->m_serving;
        Q_EMIT self->turnEnded();
    }
    co_return result;
}

QCoro::Task<ParseCheckResult> ValidationSession::perform(QString text, std::stop_token token) {
    QPointer<ValidationSession> self(this);
    if (token.stop_requested()) co_return ParseCheckResult::unavailable(ParseCheckResult::cancelledText());
    auto stop = std::make_shared<CheckStop>();
    const std::stop_callback forward(token, [stop] { stop->source.request_stop(); });
    const std::chrono::milliseconds limit = m_timeLimit;
    armLimit(m_time.shared(), std::chrono::duration<double>(limit).count(), stop, this);
    struct LimitScope {
        CheckStop& stop;
        ~LimitScope() {
            stop.ended = true;
            if (stop.timer) stop.timer();
        }
    } limitScope{*stop};
    const std::stop_token bounded = stop->source.get_token();

    if (!m_connection) {
        ConnectResult opened = co_await m_open();
        if (!self) co_return ParseCheckResult::unavailable(ParseCheckResult::cancelledText());
        if (!opened) co_return ParseCheckResult::unavailable(userMessage(AppError(opened.error())));
        // A session that came back silently after a cancel would have parse-only mode off and run
        // what the user is still typing; it must fail instead.
        opened->pointer->setSilentReopenAllowed(false);
        self->m_connection = opened->pointer;
        // Stopped while it opened: nothing was sent yet.
        if (bounded.stop_requested() && !stop->overran)
            co_return ParseCheckResult::unavailable(ParseCheckResult::cancelledText());
        if (stop->overran) {
            self->m_connection.reset();
            co_await opened->pointer->close();
            co_return ParseCheckResult::unavailable(overranText(limit));
        }
    }
    std::shared_ptr<StreamingSQLConnection> connection = m_connection;
    stop->connection = connection;
    auto checked = co_await ParseOnly::check(std::move(text), connection, bounded);
    if (checked) co_return ParseCheckResult::checked(std::move(*checked));
    const bool overran = stop->overran;
    if (checked.error().kind == SQLError::Kind::cancelled && !overran)
        co_return ParseCheckResult::unavailable(ParseCheckResult::cancelledText());
    // A check that outlived its limit is a failed one: its server is not to be trusted with the next.
    if (self && self->m_connection == connection) self->m_connection.reset();
    co_await connection->close();
    co_return ParseCheckResult::unavailable(overran ? overranText(limit)
                                                    : userMessage(AppError(checked.error())));
}

QCoro::Task<> ValidationSession::close() {
    if (!m_connection) co_return;
    auto connection = std::exchange(m_connection, nullptr);
    co_await connection->close();
}

} // namespace orvek
