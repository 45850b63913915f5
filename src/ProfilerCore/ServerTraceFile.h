#pragma once
// Extended Events files that lie on the server, read through the server page by page into a trace
// document, and the .xel files of the server's error-log folder. Works over a connection the caller
// opened; one statement at a time; keeps nothing between calls.

#include "ProfilerCore/TraceFile.h"
#include "ProfilerCore/TraceFileError.h"
#include "SQLClient/SQLConnection.h"
#include "TextKit/TimeSource.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

namespace orvek {

struct ServerTraceFileProgress {
    qint64 eventsRead = 0;
    qint64 skipped = 0;
    bool operator==(const ServerTraceFileProgress&) const = default;
};

struct ServerFileEntry {
    QString path;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> modified;
    bool operator==(const ServerFileEntry&) const = default;

    // The last component, backslashes taken as slashes, a trailing slash ignored.
    QString name() const;
    static QString nameOf(const QString& path);
};

// Why a server file read ended without a document: the connection's error, the file's, or the
// caller's cancellation (checked before each page).
using ServerTraceFileFailure = std::variant<SQLError, ServerTraceFileError, TaskCancelled>;

namespace ServerTraceFile {

using Progress = std::function<void(ServerTraceFileProgress)>;

// One page from a position (or from the start).
QString pageQuery(const QString& path, int pageSize, const std::optional<std::pair<QString, qint64>>& cursor);
QString versionQuery();
QString folderQuery(const QString& folder);

// The document's header is dated by `time` when the read ends.
QCoro::Task<std::expected<TraceDocument, ServerTraceFileFailure>>
read(QString path, std::shared_ptr<SQLConnection> connection, int pageSize, qint64 maxEvents,
     std::shared_ptr<TimeSource> time, Progress progress, std::stop_token cancel = {});

// Newest first; none when the server cannot list files (before version 14, no log path, or the
// listing fails).
QCoro::Task<std::expected<std::optional<std::vector<ServerFileEntry>>, SQLError>>
listLogFolder(std::shared_ptr<SQLConnection> connection);

} // namespace ServerTraceFile

} // namespace orvek
