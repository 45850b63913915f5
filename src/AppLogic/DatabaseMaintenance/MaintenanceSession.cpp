#include "AppLogic/DatabaseMaintenance/MaintenanceSession.h"

#include "AppLogic/Async/DetachedClose.h"
#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/DockerSupport/DockerSupport.h"
#include "SQLKit/Maintenance/RestoreMessage.h"

#include <QPointer>

#include <mutex>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

struct MaintenanceSession::Opening {
    bool done = false;
    Result<Opened> result = std::unexpected(MaintenanceError(ToolError{closedText()}));
};

// Carries one step's server messages from the connection's thread to the main thread, in order;
// adding never blocks the connection for longer than the push.
struct MaintenanceSession::MessageSink {
    std::mutex lock;
    std::vector<std::pair<int, QString>> pending;
    QPointer<MaintenanceSession> session; // read on the main thread only

    std::vector<std::pair<int, QString>> take() {
        std::lock_guard guard(lock);
        return std::exchange(pending, {});
    }
};

MaintenanceSession::MaintenanceSession(QString host, int port, BackupCatalog::Opener open,
                                       std::shared_ptr<DockerControlling> docker, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
    , m_open(std::move(open))
    , m_docker(std::move(docker)) {}

MaintenanceSession::~MaintenanceSession() {
    if (m_connection) closeDetached(std::exchange(m_connection, nullptr));
}

QString MaintenanceSession::closedText() {
    return u"The dialog was closed."_s;
}

void MaintenanceSession::setBusy(std::optional<QString> label) {
    if (label == m_busy) return;
    m_busy = std::move(label);
    Q_EMIT busyChanged();
}

void MaintenanceSession::setError(std::optional<QString> text) {
    if (text == m_error) return;
    m_error = std::move(text);
    Q_EMIT errorChanged();
}

void MaintenanceSession::setDefaults(std::optional<ServerDefaults> value) {
    if (value == m_defaults) return;
    m_defaults = std::move(value);
    Q_EMIT defaultsChanged();
}

void MaintenanceSession::setContainer(std::optional<DockerContainer> value) {
    if (value == m_container) return;
    m_container = std::move(value);
    Q_EMIT containerChanged();
}

void MaintenanceSession::setPercent(std::optional<int> value) {
    if (value == m_percent) return;
    m_percent = value;
    Q_EMIT percentChanged();
}

void MaintenanceSession::setLog(QStringList value) {
    if (value == m_log) return;
    m_log = std::move(value);
    Q_EMIT logChanged();
}

QCoro::Task<MaintenanceSession::Result<MaintenanceSession::Opened>> MaintenanceSession::connection() {
    if (m_closed) co_return std::unexpected(MaintenanceError(ToolError{closedText()}));
    if (m_connection) co_return Opened{m_connection};
    std::shared_ptr<Opening> opening = m_opening;
    if (!opening) {
        opening = std::make_shared<Opening>();
        m_opening = opening;
        runOpen(opening); // runs on by itself; every caller waits for `opening`
    }
    if (!opening->done) {
        auto waiting = nextEmission(this, &MaintenanceSession::openEnded);
        const bool alive = co_await std::move(waiting);
        if (!alive || !opening->done) co_return std::unexpected(MaintenanceError(ToolError{closedText()}));
    }
    Result<Opened> shared = opening->result; // a copy: every waiter gets the same outcome
    co_return shared;
}

QCoro::Task<> MaintenanceSession::runOpen(std::shared_ptr<Opening> opening) {
    QPointer<MaintenanceSession> self(this);
    const BackupCatalog::Opener open = m_open;
    auto opener = open();
    ConnectResult opened = co_await std::move(opener);
    if (!opened) {
        opening->result = std::unexpected(MaintenanceError(opened.error()));
    } else if (!self || self->m_closed) {
        // The sheet went away while the open ran: the new connection is not kept.
        auto closing = opened->pointer->close();
        co_await std::move(closing);
        opening->result = std::unexpected(MaintenanceError(ToolError{closedText()}));
    } else {
        self->m_connection = opened->pointer;
        opening->result = Opened{self->m_connection};
    }
    opening->done = true;
    if (!self) co_return;
    if (self->m_opening == opening) self->m_opening.reset();
    Q_EMIT self->openEnded();
}

QString MaintenanceSession::failure(const MaintenanceError& error) {
    if (const auto* sql = std::get_if<SQLError>(&error);
        sql && sql->kind == SQLError::Kind::connectionLost && m_connection)
        closeDetached(std::exchange(m_connection, nullptr));
    return failureText(error);
}

QCoro::Task<> MaintenanceSession::loadCommon() {
    QPointer<MaintenanceSession> self(this);
    auto connecting = connection();
    Result<Opened> connected = co_await std::move(connecting);
    if (!self) co_return;
    if (!connected) {
        self->setError(self->failure(connected.error()));
    } else {
        auto querying = connected->pointer->query(BackupCatalog::defaultsQuery());
        RowsResult rows = co_await std::move(querying);
        if (!self) co_return;
        if (!rows)
            self->setError(self->failure(rows.error()));
        else if (!rows->empty())
            self->setDefaults(BackupCatalog::defaults(rows->front()));
    }
    auto finding = DockerSupport::localContainer(self->m_host, self->m_port, self->m_docker);
    std::optional<DockerContainer> found = co_await std::move(finding);
    if (!self) co_return;
    self->setContainer(std::move(found));
}

void MaintenanceSession::apply(MessageSink& sink) {
    for (auto& [severity, text] : sink.take()) {
        const RestoreMessage message = RestoreMessage::read(text);
        if (severity > 10 || !message.percent) {
            m_log.append(message.text);
            Q_EMIT logChanged();
        } else {
            setPercent(message.percent);
        }
    }
}

QCoro::Task<bool> MaintenanceSession::runWithProgress(QStringList statements, QString label,
                                                      QStringList cleanup) {
    QPointer<MaintenanceSession> self(this);
    setBusy(label);
    setPercent(0);
    setLog({});
    setError(std::nullopt);

    auto sink = std::make_shared<MessageSink>();
    sink->session = this;
    // Posts from the connection's thread land on the main thread through this object, which is
    // deleted on the main thread once the last message function lets go of it.
    std::shared_ptr<QObject> relay(new QObject, [](QObject* o) { o->deleteLater(); });
    const BackupCatalog::MessageFunction message = [sink, relay](int severity, QString text) {
        {
            std::lock_guard guard(sink->lock);
            sink->pending.emplace_back(severity, std::move(text));
        }
        QMetaObject::invokeMethod(
            relay.get(),
            [sink] {
                if (sink->session) sink->session->apply(*sink);
            },
            Qt::QueuedConnection);
    };

    auto connecting = connection();
    Result<Opened> connected = co_await std::move(connecting);
    if (!self) co_return false;
    if (!connected) {
        self->setError(self->failure(connected.error()));
        self->setBusy(std::nullopt);
        co_return false;
    }
    const Connection connectionInUse = connected->pointer;
    auto running = BackupCatalog::run(statements, connectionInUse, message);
    const VoidResult ran = co_await std::move(running);
    if (self && !ran) self->setError(self->failure(ran.error()));
    if (!cleanup.isEmpty()) {
        auto cleaning = BackupCatalog::run(cleanup, connectionInUse, message);
        const VoidResult cleaned = co_await std::move(cleaning);
        if (self && !cleaned) {
            const QString text =
                u"The database couldn't be set back to MULTI_USER: "_s + self->failure(cleaned.error());
            self->setError(self->m_error ? *self->m_error + u'\n' + text : text);
        }
    }
    if (!self) co_return bool(ran);
    // Every message the step produced is in `log` or `percent` before the step reports its end.
    self->apply(*sink);
    self->setBusy(std::nullopt);
    co_return bool(ran);
}

QCoro::Task<> MaintenanceSession::close() {
    if (!m_closed) {
        m_closed = true;
        Q_EMIT isClosedChanged();
    }
    Connection connection = std::exchange(m_connection, nullptr);
    if (!connection) co_return;
    auto closing = connection->close();
    co_await std::move(closing);
}

} // namespace orvek
