#pragma once
// A file's size and content modification time, taken when a tab reads or writes it; a different
// stamp later means the file was changed outside. The time is held as the session file stores it
// (seconds since 2001-01-01 00:00:00 UTC), so a stamp read back from the session compares equal to
// a fresh one of the same unchanged file.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvek {

struct FileStamp {
    qint64 size = 0;
    double modified = 0; // seconds since 2001-01-01 00:00:00 UTC, with the nanoseconds as fraction

    // Exact: a difference of any fraction of a second is a change.
    bool operator==(const FileStamp&) const = default;

    // None when the file is missing or its attributes can't be read. Any thread.
    static std::optional<FileStamp> of(const QString& path);
    // From a stat time: seconds and nanoseconds since 1970.
    static double referenceSeconds(qint64 unixSeconds, qint64 nanoseconds);

    // {"size": n, "modified": seconds since 2001}.
    QJsonObject toJson() const;
    // Both keys required, as numbers; "size" integral.
    static std::optional<FileStamp> fromJson(const QJsonValue& value);
};

} // namespace orvek
