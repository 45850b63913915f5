#include "ProfilerCore/ServerTraceFile.h"

#include "ProfilerCore/EventXMLParser.h"
#include "ProfilerCore/SessionSQL.h"

#include <QDateTime>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString ServerFileEntry::nameOf(const QString& path) {
    QString slashed = path;
    slashed.replace(u'\\', u'/');
    while (slashed.size() > 1 && slashed.endsWith(u'/'))
        slashed.chop(1);
    return slashed.mid(slashed.lastIndexOf(u'/') + 1);
}

QString ServerFileEntry::name() const {
    return nameOf(path);
}

namespace ServerTraceFile {

namespace {

using Key = std::pair<QString, qint64>;

Key keyOf(const SQLRow& row) {
    return {row.value(u"file_name").stringValue().value_or(QString()),
            row.value(u"file_offset").intValue().value_or(-1)};
}

} // namespace

QString pageQuery(const QString& path, int pageSize, const std::optional<Key>& cursor) {
    return u"SELECT TOP ("_s + QString::number(pageSize) +
           u") CAST(event_data AS nvarchar(max)) AS event_data, file_name, file_offset\n"
           u"FROM sys.fn_xe_file_target_read_file("_s +
           SQLLiteral::nstring(path) + u", NULL, "_s +
           (cursor ? SQLLiteral::nstring(cursor->first) + u", "_s + QString::number(cursor->second)
                   : u"NULL, NULL"_s) +
           u")"_s;
}

QString versionQuery() {
    return u"SELECT CAST(SERVERPROPERTY('ProductMajorVersion') AS int) AS v,\n"
           u"       CAST(SERVERPROPERTY('ErrorLogFileName') AS nvarchar(4000)) AS log"_s;
}

QString folderQuery(const QString& folder) {
    return u"SELECT full_filesystem_path AS path, size_in_bytes AS size,\n"
           u"       CONVERT(nvarchar(30), last_write_time, 126) AS modified\n"
           u"FROM sys.dm_os_enumerate_filesystem("_s +
           SQLLiteral::nstring(folder) +
           u", N'*.xel')\nWHERE is_directory = 0\nORDER BY last_write_time DESC"_s;
}

QCoro::Task<std::expected<TraceDocument, ServerTraceFileFailure>>
read(QString path, std::shared_ptr<SQLConnection> connection, int pageSize, qint64 maxEvents,
     std::shared_ptr<TimeSource> time, Progress progress, std::stop_token cancel) {
    int size = std::max(pageSize, 1);
    std::vector<TraceEvent> events;
    qint64 skipped = 0;
    std::optional<Key> cursor;
    const auto report = [&] {
        if (progress) progress({qint64(events.size()), skipped});
    };
    const auto document = [&](bool truncated) {
        TraceDocument d;
        d.header = {TraceFile::format,
                    TraceFile::version,
                    double(time->now().toMSecsSinceEpoch()) / 1000.0,
                    std::nullopt,
                    ServerFileEntry::nameOf(path),
                    std::nullopt,
                    qint64(events.size())};
        d.events = std::move(events);
        d.skippedEvents = skipped;
        d.truncated = truncated;
        return d;
    };
    // Takes in a row; false when the limit was reached and the read must end truncated.
    const auto takeIn = [&](const SQLRow& row) {
        const auto xml = row.value(u"event_data").stringValue();
        if (!xml) {
            ++skipped;
            return true;
        }
        auto event = EventXMLParser::parse(*xml);
        if (!event) {
            ++skipped;
            return true;
        }
        if (qint64(events.size()) >= maxEvents) return false;
        events.push_back(std::move(*event));
        return true;
    };

    for (;;) {
        if (cancel.stop_requested()) co_return std::unexpected(ServerTraceFileFailure(TaskCancelled{}));
        const RowsResult rows = co_await connection->query(pageQuery(path, size, cursor));
        if (!rows) {
            if (rows.error().kind == SQLError::Kind::server)
                co_return std::unexpected(
                    ServerTraceFileFailure(ServerTraceFileError::cannotOpen(path, rows.error().message)));
            co_return std::unexpected(ServerTraceFileFailure(rows.error()));
        }
        if (rows->empty() && !cursor)
            co_return std::unexpected(ServerTraceFileFailure(ServerTraceFileError::cannotOpen(
                path, u"no trace files match this path, or they're empty."_s)));
        if (qsizetype(rows->size()) < size) {
            for (const SQLRow& row : *rows)
                if (!takeIn(row)) {
                    report();
                    co_return document(true);
                }
            report();
            co_return document(false);
        }
        // A full page: TOP may have cut its last block, so that block comes again whole next time.
        std::size_t keep = rows->size() - 1;
        const Key last = keyOf(rows->back());
        while (keep > 0 && keyOf((*rows)[keep - 1]) == last)
            --keep;
        if (keep == 0) {
            size *= 2; // one block fills the page
            continue;
        }
        for (std::size_t i = 0; i < keep; ++i)
            if (!takeIn((*rows)[i])) {
                report();
                co_return document(true);
            }
        report();
        cursor = keyOf((*rows)[keep - 1]);
    }
}

QCoro::Task<std::expected<std::optional<std::vector<ServerFileEntry>>, SQLError>>
listLogFolder(std::shared_ptr<SQLConnection> connection) {
    const RowsResult version = co_await connection->query(versionQuery());
    if (!version) co_return std::unexpected(version.error());
    using Listing = std::optional<std::vector<ServerFileEntry>>;
    if (version->empty()) co_return Listing();
    const auto major = version->front().value(u"v").intValue();
    const auto log = version->front().value(u"log").stringValue();
    if (!major || *major < 14 || !log) co_return Listing();
    const QChar separator = log->contains(u'\\') && !log->startsWith(u'/') ? u'\\' : u'/';
    const qsizetype last = log->lastIndexOf(separator);
    if (last < 0) co_return Listing();
    const RowsResult rows = co_await connection->query(folderQuery(log->left(last)));
    if (!rows) co_return Listing();
    std::vector<ServerFileEntry> entries;
    const QTimeZone zone = QTimeZone::systemTimeZone(); // one reader for the whole list
    for (const SQLRow& row : *rows) {
        const auto path = row.value(u"path").stringValue();
        if (!path) continue;
        ServerFileEntry entry{*path, row.value(u"size").intValue().value_or(0), std::nullopt};
        if (const auto modified = row.value(u"modified").stringValue()) {
            QDateTime when = QDateTime::fromString(modified->left(23), u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
            if (when.isValid() && modified->size() >= 23) {
                when.setTimeZone(zone);
                entry.modified = when;
            }
        }
        entries.push_back(std::move(entry));
    }
    co_return Listing(std::move(entries));
}

} // namespace ServerTraceFile

} // namespace orvek
