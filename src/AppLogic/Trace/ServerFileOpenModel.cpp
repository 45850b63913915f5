#include "AppLogic/Trace/ServerFileOpenModel.h"

#include "AppLogic/Async/DetachedClose.h"
#include "AppLogic/Environment/SavedPassword.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "Persistence/UserDefaults.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

const QString chooseText = u"Choose a connection and a file."_s;
const QString connectingText = u"Connecting\u2026"_s;

// Pages of pageSize up to the maximum-rows setting as it is when the read starts.
QCoro::Task<ServerFileOpenModel::ReadResult>
readPages(QString path, std::shared_ptr<SQLConnection> connection, std::shared_ptr<TimeSource> time,
          ServerTraceFile::Progress progress, std::stop_token cancel) {
    const qint64 maxEvents = AppSettings::maxRows(UserDefaults::standard());
    auto reading =
        ServerTraceFile::read(std::move(path), std::move(connection), ServerFileOpenModel::pageSize,
                              maxEvents, std::move(time), std::move(progress), std::move(cancel));
    co_return co_await reading;
}

// Spaces and tabs only: a line break stays part of the path.
QString trimmedPath(const QString& path) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = path.size();
    while (start < end && blank(path[start]))
        ++start;
    while (end > start && blank(path[end - 1]))
        --end;
    return path.mid(start, end - start);
}

QString failureText(const ServerTraceFileFailure& failure) {
    if (std::holds_alternative<TaskCancelled>(failure)) return u"Cancelled."_s;
    if (const auto* error = std::get_if<SQLError>(&failure)) return userMessage(AppError(*error));
    return userMessage(AppError(std::get<ServerTraceFileError>(failure)));
}

} // namespace

ServerFileOpenModel::ServerFileOpenModel(AppEnvironment env, std::vector<SavedConnection> connections,
                                         QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_connections(std::move(connections)) {
    if (!m_connections.empty()) m_connectionID = m_connections.front().id;
}

void ServerFileOpenModel::setConnectionID(std::optional<QUuid> id) {
    if (id == m_connectionID) return;
    m_connectionID = id;
    Q_EMIT connectionIDChanged();
    setFiles(std::nullopt);
    setStatus(std::nullopt);
}

void ServerFileOpenModel::setPath(const QString& path) {
    if (path == m_path) return;
    m_path = path;
    Q_EMIT pathChanged();
}

void ServerFileOpenModel::choose(const ServerFileEntry& entry) {
    setPath(entry.path);
}

void ServerFileOpenModel::setFiles(std::optional<std::vector<ServerFileEntry>> files) {
    if (files == m_files) return;
    m_files = std::move(files);
    Q_EMIT filesChanged();
}

void ServerFileOpenModel::setStatus(std::optional<QString> status) {
    if (status == m_status) return;
    m_status = std::move(status);
    Q_EMIT statusChanged();
}

void ServerFileOpenModel::setBusy(bool busy) {
    if (busy == m_isBusy) return;
    m_isBusy = busy;
    Q_EMIT busyChanged();
}

void ServerFileOpenModel::setReading(bool reading) {
    if (reading == m_isReading) return;
    m_isReading = reading;
    Q_EMIT readingChanged();
}

QString ServerFileOpenModel::progressText(qint64 events) {
    return u"Reading\u2026 "_s + TraceViewModel::grouped(events) + u" events"_s;
}

QCoro::Task<std::expected<SharedConnection<SQLConnection>, AppError>>
ServerFileOpenModel::connect(std::optional<int> queryTimeout) {
    const auto chosen =
        m_connectionID ? std::find_if(m_connections.begin(), m_connections.end(),
                                      [this](const SavedConnection& c) { return c.id == *m_connectionID; })
                       : m_connections.end();
    if (chosen == m_connections.end()) co_return std::unexpected(AppError(ValidationError{chooseText}));
    ConnectionConfig config = chosen->config(QString(), m_env.installID, false);
    config.queryTimeout = queryTimeout;
    auto connecting = SavedPassword::connect(m_env, chosen->id, std::move(config));
    ConnectResult connected = co_await connecting;
    if (!connected) co_return std::unexpected(AppError(connected.error()));
    co_return SharedConnection<SQLConnection>{connected->pointer};
}

QCoro::Task<> ServerFileOpenModel::connectAndList() {
    QPointer<ServerFileOpenModel> self(this);
    setBusy(true);
    setStatus(connectingText);
    auto connecting = connect(listTimeoutSeconds);
    auto connection = co_await connecting;
    if (!self) co_return;
    if (!connection) {
        setStatus(userMessage(connection.error()));
        setBusy(false);
        co_return;
    }
    const std::shared_ptr<SQLConnection> open = connection->pointer;
    auto listing = ServerTraceFile::listLogFolder(open);
    ListResult listed = co_await listing;
    closeDetached(open);
    if (!self) co_return;
    if (!listed) {
        setStatus(userMessage(AppError(listed.error()))); // the list stays
    } else if (!*listed) {
        setFiles(std::nullopt);
        setStatus(u"This server can't list files (SQL Server 2016 or earlier). Type the path."_s);
    } else {
        const bool empty = (*listed)->empty();
        setFiles(std::move(**listed));
        setStatus(empty ? std::optional(u"No .xel files in the server's log folder. Type a path."_s)
                        : std::nullopt);
    }
    setBusy(false);
}

QCoro::Task<std::optional<TraceDocumentRequest>> ServerFileOpenModel::open() {
    QPointer<ServerFileOpenModel> self(this);
    const QString path = trimmedPath(m_path);
    if (!m_connectionID || path.isEmpty()) {
        setStatus(chooseText);
        co_return std::nullopt;
    }
    setReading(true);
    m_cancelRequested = false;
    setStatus(connectingText);

    const auto fail = [this](const QString& text) {
        setStatus(text);
        setReading(false);
        m_readTask.reset();
    };

    auto connecting = connect(std::nullopt); // a read takes as long as the server needs
    auto connection = co_await connecting;
    if (!self) {
        if (connection) closeDetached(connection->pointer);
        co_return std::nullopt;
    }
    if (!connection) {
        fail(userMessage(connection.error()));
        co_return std::nullopt;
    }
    const std::shared_ptr<SQLConnection> opened = connection->pointer;
    if (m_cancelRequested) { // cancelled while the connection opened
        closeDetached(opened);
        fail(u"Cancelled."_s);
        co_return std::nullopt;
    }
    setStatus(progressText(0));

    // Reports reach the model through the event loop; one that comes after the read ended is dropped.
    ServerTraceFile::Progress progress = [self](ServerTraceFileProgress report) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, events = report.eventsRead] {
                if (self && self->m_isReading) self->setStatus(progressText(events));
            },
            Qt::QueuedConnection);
    };
    m_readTask.emplace();
    auto reading = readPages(path, opened, m_env.timeSource(), std::move(progress), m_readTask->get_token());
    ReadResult read = co_await reading;
    closeDetached(opened);
    if (!self) co_return std::nullopt;
    if (!read) {
        fail(failureText(read.error()));
        co_return std::nullopt;
    }
    setStatus(std::nullopt);
    const QUuid id =
        OpenDocuments::shared().add(std::move(*read), ServerFileEntry::nameOf(path), std::nullopt);
    setReading(false);
    m_readTask.reset();
    co_return TraceDocumentRequest{id};
}

void ServerFileOpenModel::cancel() {
    m_cancelRequested = true;
    if (m_readTask) m_readTask->request_stop();
}

} // namespace orvek
