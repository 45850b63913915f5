#pragma once
// The untyped half of JSONFile: reading a JSON array from disk, setting an unreadable file aside and
// writing an array through the house writer.

#include "Persistence/StoreError.h"
#include "TextKit/TimeSource.h"

#include <QJsonArray>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace orvek::JsonFileIO {

// How a store moves its file aside: the path it went to, or why it could not be moved. Stores whose
// set-aside files carry names of their own give their own; moveAside below, at the time the store's
// clock reads, is the default.
using AsideMove = std::function<std::expected<QString, QString>()>;
// How a store writes a list in its own form (compact or pretty, its file's access).
using ArrayWrite = std::function<std::expected<void, StoreError>(const QJsonArray&)>;

// The one name every store gives a file it sets aside: "<name>.corrupt-<yyyyMMdd-HHmmss>.<suffix>"
// in local time, the n-th of one second (n = 2, 3, ...) with "-<n>" after the time, e.g.
// "connections.corrupt-20261213-183000.json", "connections.corrupt-20261213-183000-2.json".
QString asideName(const QString& fileName, const QDateTime& now, int n = 1);
// Moves the file at path to the first free such name beside it, never over another file; the new
// path, or why it could not be moved. The content is kept byte for byte.
std::expected<QString, QString> moveAside(const QString& path, const QDateTime& now);

// Absent when no file exists. A file whose content is not one JSON array is set aside (see
// setAside) and reported as a Decode error; a file that can't be read is left where it is.
std::expected<std::optional<QJsonArray>, StoreError> readArray(const QString& path, const TimeSource& time);
// The same with the store's own way of moving the file.
std::expected<std::optional<QJsonArray>, StoreError> readArray(const QString& path, const AsideMove& move);

// Moves the file at path aside as moveAside does, and returns the Decode error to show, which tells
// the reason and the new name (or that the file could not be moved); its `setAsideAs` is the new path.
StoreError setAside(const QString& path, const QString& reason, const TimeSource& time);
// The same with the store's own way of moving the file.
StoreError setAside(const QString& path, const QString& reason, const AsideMove& move);

// For a file some of whose entries could not be read while others could: moves the file aside as
// setAside does, so that the unreadable entries are kept there whole, and writes the `readable` ones
// back to `path`, so that they stay where they were and later loads are clean. Returns the Decode
// notice to show, naming how many entries were left out, the first reason and where the file went;
// its `setAsideAs` is the new path. When the file could not be moved or the readable entries written
// back, the file is left (or put back) as it was and `setAsideAs` is empty: it must not be saved over.
StoreError keepReadable(const QString& path, const QJsonArray& readable, qsizetype unreadable,
                        const QString& firstReason, const TimeSource& time);
// The same with the store's own way of moving the file and of writing the readable entries back.
StoreError keepReadable(const QString& path, const QJsonArray& readable, qsizetype unreadable,
                        const QString& firstReason, const AsideMove& move, const ArrayWrite& write);

// Whether a file exists at path.
bool exists(const QString& path);

// The error for a save refused because the file on disk could not be read and is still there.
StoreError refusedSave(const QString& path, const StoreError& loadError);

// Pretty-printed through the house writer, replaced atomically.
std::expected<void, StoreError> writeArray(const QString& path, const QJsonArray& array);

} // namespace orvek::JsonFileIO
