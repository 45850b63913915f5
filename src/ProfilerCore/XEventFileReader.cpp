/*
 * Finds a session's event files and reads them piece by piece. XEFileLocation asks the server for
 * the target's data and builds a wildcard pattern from the file path in it; XEventFileReader
 * queries that pattern and remembers the position of the last row, so each read continues after
 * the one before. The position and the pending loss are changed across awaits, so only one
 * readNew() may run at a time.
 */
#include "ProfilerCore/XEventFileReader.h"

#include "ProfilerCore/SessionSQL.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The path follows the server's system, not this one. "C:\logs\a.xel" gives a backslash;
// "/var/a\b.xel" gives a slash, since a leading slash outweighs a backslash inside a name.
QChar separatorOf(const QString& path) {
    return !path.contains(u'\\') || path.startsWith(u'/') ? u'/' : u'\\';
}

// The server rejects a (file, offset) position it no longer has.
constexpr int invalidOffsetError = 25717;

} // namespace

QString XEFileLocation::targetQuery(const QString& sessionName) {
    return u"SELECT CAST(t.target_data AS nvarchar(max)) AS target_data\n"
           u"FROM sys.dm_xe_session_targets t\n"
           u"JOIN sys.dm_xe_sessions s ON s.address = t.event_session_address\n"
           u"WHERE s.name = "_s +
           SQLLiteral::nstring(sessionName) + u" AND t.target_name = 'event_file'"_s;
}

std::optional<QString> XEFileLocation::patternFromTargetData(const QString& targetData,
                                                             const QString& sessionName) {
    static const QRegularExpression file(u"<File name=\"([^\"]+)\""_s);
    const auto match = file.match(targetData);
    if (!match.hasMatch()) return std::nullopt;
    QString path = match.captured(1);
    // "&amp;" last, so that "&amp;lt;" becomes "&lt;" and not "<".
    path.replace(u"&lt;"_s, u"<"_s)
        .replace(u"&gt;"_s, u">"_s)
        .replace(u"&quot;"_s, u"\""_s)
        .replace(u"&apos;"_s, u"'"_s)
        .replace(u"&amp;"_s, u"&"_s);
    // Keeps the directory but swaps the file name for a wildcard, so rollover files match too: for
    // session S, "C:\logs\S_0_1.xel" becomes "C:\logs\S*.xel".
    return directory(path) + separatorOf(path) + sessionName + u"*.xel"_s;
}

QString XEFileLocation::directory(const QString& path) {
    const qsizetype last = path.lastIndexOf(separatorOf(path));
    return last < 0 ? path : path.left(last);
}

QCoro::Task<std::expected<QString, SQLError>>
XEFileLocation::filePattern(QString sessionName, std::shared_ptr<SQLConnection> connection) {
    const RowsResult rows = co_await connection->query(targetQuery(sessionName));
    if (!rows) co_return std::unexpected(rows.error());
    // No row, null data and data without a file name all end in the same error below.
    if (!rows->empty()) {
        if (const auto data = rows->front().value(u"target_data").stringValue())
            if (auto pattern = patternFromTargetData(*data, sessionName)) co_return *pattern;
    }
    co_return std::unexpected(
        SQLError::driver(u"Could not find the trace file location for "_s + sessionName));
}

XEventFileReader::XEventFileReader(std::shared_ptr<SQLConnection> connection, QString filePattern)
    : m_connection(std::move(connection))
    , m_filePattern(std::move(filePattern)) {}

QString XEventFileReader::readQuery(const QString& filePattern, const std::optional<XEFileCursor>& from) {
    // File and offset are given together or are both NULL, which reads from the start of the
    // files.
    const QString file = from ? SQLLiteral::nstring(from->fileName) : u"NULL"_s;
    const QString offset = from ? QString::number(from->offset) : u"NULL"_s;
    return u"SELECT CAST(event_data AS nvarchar(max)) AS event_data, file_name, file_offset\n"
           u"FROM sys.fn_xe_file_target_read_file("_s +
           SQLLiteral::nstring(filePattern) + u", NULL, "_s + file + u", "_s + offset + u")"_s;
}

QCoro::Task<std::expected<QStringList, SQLError>> XEventFileReader::read(std::optional<XEFileCursor> from) {
    const RowsResult rows = co_await m_connection->query(readQuery(m_filePattern, from));
    if (!rows) co_return std::unexpected(rows.error());
    // An empty result leaves the old position in place, so the next read asks from there again.
    if (!rows->empty()) {
        // Only a last row holding both values names a position.
        const SQLRow& last = rows->back();
        const auto file = last.value(u"file_name").stringValue();
        const auto offset = last.value(u"file_offset").intValue();
        if (file && offset) m_cursor = XEFileCursor{*file, *offset};
    }
    QStringList events;
    // Rows without XML are left out, though the position has already moved past them.
    for (const SQLRow& row : *rows)
        if (const auto xml = row.value(u"event_data").stringValue()) events.append(*xml);
    co_return events;
}

QCoro::Task<std::expected<XEReadResult, SQLError>> XEventFileReader::readNew() {
    if (!m_cursor) {
        auto events = co_await read(std::nullopt);
        if (!events) co_return std::unexpected(events.error());
        // Cleared only after a successful read. If a restart fails, the loss stays set and is
        // reported by the first read that works, along with its events.
        const bool lost = std::exchange(m_pendingLoss, false);
        co_return XEReadResult{std::move(*events), lost};
    }
    auto events = co_await read(m_cursor);
    if (events) co_return XEReadResult{std::move(*events), false};
    const SQLError& error = events.error();
    // After any other error the position is kept, so the next call retries from the same place and
    // skips nothing.
    if (error.kind != SQLError::Kind::server || error.number != invalidOffsetError)
        co_return std::unexpected(error);
    // The remembered position rolled away: start over; the loss stays pending until reported.
    m_cursor.reset();
    // Set before the await, since the read from the start may fail as well; with the cursor gone,
    // the next call then takes the first branch and still reports the loss.
    m_pendingLoss = true;
    auto again = co_await read(std::nullopt);
    if (!again) co_return std::unexpected(again.error());
    m_pendingLoss = false;
    co_return XEReadResult{std::move(*again), true};
}

} // namespace orvek
