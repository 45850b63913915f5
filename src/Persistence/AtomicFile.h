#pragma once
// Whole-file replacement: readers see the old content or the new, never part of either, and a failed
// write (full disk, unwritable folder) leaves the previous file as it was. Folders it has to make are
// the owner's alone (mode 0700).

#include "Persistence/StoreError.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace orvek::AtomicFile {

enum class Access {
    ownerOnly, // mode 0600 from the first byte on: every file of the application's own
    export_,   // a file the user chose: an existing file keeps its mode, a new one is 0600
    document,  // the user's own document: the previous file's permissions, or the umask's for a new file
};

// Creates the folder and any missing parents first.
std::expected<void, StoreError> write(const QString& path, const QByteArray& bytes,
                                      Access access = Access::ownerOnly);

// Makes `folder` and its missing parents, each new one with mode 0700; folders already there keep
// their mode. False when it could not be made.
bool makeFolder(const QString& folder);

} // namespace orvek::AtomicFile
