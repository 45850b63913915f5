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

// Whether a file exists at path.
bool exists(const QString& path);

// The error for a save refused because the file on disk could not be read and is still there.
StoreError refusedSave(const QString& path, const StoreError& loadError);

// Pretty-printed through the house writer, replaced atomically.
std::expected<void, StoreError> writeArray(const QString& path, const QJsonArray& array);

} // namespace orvek::JsonFileIO
