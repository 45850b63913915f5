#pragma once
// Reading files dropped on the editor as text. Blocking: callers run it off the main thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace orvek::DroppedFiles {

// A file larger than this is skipped like an unreadable one: a multi-gigabyte backup dropped by
// mistake must not be read into memory.
inline constexpr qint64 maxFileSize = 64ll * 1024 * 1024;

// The texts of the readable files, in order; folders, missing, oversized and undecodable files are
// skipped. Encodings are detected as for opened files.
QStringList read(const QList<QUrl>& urls, qint64 limit = maxFileSize);

} // namespace orvek::DroppedFiles
