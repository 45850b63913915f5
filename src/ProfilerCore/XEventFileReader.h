#pragma once
// Reads a running Extended Events session's event files, pass after pass, from where the last pass
// ended. The server names positions by (file, offset); when it rejects the remembered one (error
// 25717, the file rolled away) the reader starts over from the files that remain and says so.

#include "SQLClient/SQLConnection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvek {

struct XEFileCursor {
    QString fileName; // as the server reported it in file_name
    qint64 offset = 0;
    bool operator==(const XEFileCursor&) const = default;
};

struct XEReadResult {
    QStringList events;     // event XML texts in the server's order
    bool lostTrack = false; // the reader started over: events may be missing or repeated
};

namespace XEFileLocation {
// The query that finds the session's event file target.
QString targetQuery(const QString& sessionName);
// The folder of the file the session writes + the session name + "*.xel"; SQLError::driver
// "Could not find the trace file location for <name>" when the server names no file.
QCoro::Task<std::expected<QString, SQLError>> filePattern(QString sessionName,
                                                          std::shared_ptr<SQLConnection> connection);
// The pattern for one target_data text; none when it names no file.
std::optional<QString> patternFromTargetData(const QString& targetData, const QString& sessionName);
// The path without its last component; "\" on a Windows path, "/" otherwise.
QString directory(const QString& path);
} // namespace XEFileLocation

class XEventFileReader {
public:
    XEventFileReader(std::shared_ptr<SQLConnection> connection, QString filePattern);

    // Every event written since the cursor; moves the cursor. A failure leaves the cursor as it was.
    QCoro::Task<std::expected<XEReadResult, SQLError>> readNew();

    const std::optional<XEFileCursor>& cursor() const { return m_cursor; }
    const QString& filePattern() const { return m_filePattern; }
    // The read statement from a position, or from the beginning of the files without one.
    static QString readQuery(const QString& filePattern, const std::optional<XEFileCursor>& from);

private:
    QCoro::Task<std::expected<QStringList, SQLError>> read(std::optional<XEFileCursor> from);

    const std::shared_ptr<SQLConnection> m_connection;
    const QString m_filePattern;
    std::optional<XEFileCursor> m_cursor;
    bool m_pendingLoss = false; // a restart not reported yet
};

} // namespace orvek
