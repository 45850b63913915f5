#pragma once
// The untyped half of JSONFile: reading a JSON array from disk, setting an unreadable file aside and
// writing an array through the house writer.

#include "Persistence/StoreError.h"

#include <QJsonArray>
#include <QString>

#include <expected>
#include <optional>

namespace orvek::JsonFileIO {

// Absent when no file exists. A file whose content is not one JSON array is set aside (see
// setAside) and reported as a Decode error; a file that can't be read is left where it is.
std::expected<std::optional<QJsonArray>, StoreError> readArray(const QString& path);

// Moves the file at path to a name beside it that carries the current time, e.g.
// "connections.unreadable-20261213-183000.json", and returns the Decode error to show, which tells
// the reason and the new name (or that the file could not be moved); its `setAsideAs` is the new path.
StoreError setAside(const QString& path, const QString& reason);

// For a file some of whose entries could not be read while others could: moves the file aside as
// setAside does, so that the unreadable entries are kept there whole, and writes the `readable` ones
// back to `path`, so that they stay where they were and later loads are clean. Returns the Decode
// notice to show, naming how many entries were left out, the first reason and where the file went;
// its `setAsideAs` is the new path. When the file could not be moved or the readable entries written
// back, the file is left (or put back) as it was and `setAsideAs` is empty: it must not be saved over.
StoreError keepReadable(const QString& path, const QJsonArray& readable, qsizetype unreadable,
                        const QString& firstReason);

// Whether a file exists at path.
bool exists(const QString& path);

// The error for a save refused because the file on disk could not be read and is still there.
StoreError refusedSave(const QString& path, const StoreError& loadError);

// Pretty-printed through the house writer, replaced atomically.
std::expected<void, StoreError> writeArray(const QString& path, const QJsonArray& array);

} // namespace orvek::JsonFileIO
