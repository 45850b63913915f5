#pragma once
// Whole-file replacement: readers see the old content or the new, never part of either, and a failed
// write (full disk, unwritable folder) leaves the previous file as it was. Folders it has to make are
// the owner's alone (mode 0700).

#include "Persistence/StoreError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>
#include <functional>

namespace orvek::AtomicFile {

enum class Access {
    ownerOnly, // mode 0600 from the first byte on: every file of the application's own
    export_,   // a file the user chose: an existing file keeps its mode, a new one is 0600
    document,  // the user's own document: the previous file's permissions, or the umask's for a new file
};

// Creates the folder and any missing parents first.
std::expected<void, StoreError> write(const QString& path, const QByteArray& bytes,
                                      Access access = Access::ownerOnly);

// The bytes of a file too large to hold whole a second time, one slice after another: each call
// answers the next slice, an empty one at the end (the end is asked once, after every byte was
// written and before the file is synced and put in place, so a source can let go of what it read
// from there). A slice stays valid until the next call. An error instead of a slice: the source
// failed, with the reason the error shows; nothing is put in place.
using Slices = std::function<std::expected<QByteArrayView, QString>()>;

// As write(), the bytes coming a slice at a time; still synced and renamed into place whole.
std::expected<void, StoreError> writeSlices(const QString& path, const Slices& next,
                                            Access access = Access::ownerOnly);

// Makes `folder` and its missing parents, each new one with mode 0700; folders already there keep
// their mode. False when it could not be made.
bool makeFolder(const QString& folder);

} // namespace orvek::AtomicFile
