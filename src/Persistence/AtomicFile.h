#pragma once
// Whole-file replacement: readers see the old content or the new, never part of either, and a failed
// write (full disk, unwritable folder) leaves the previous file as it was.

#include "Persistence/StoreError.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace orvek::AtomicFile {

enum class Access {
    default_,  // the previous file's permissions, or the umask's for a new file
    ownerOnly, // mode 0600 from the first byte on, for secrets and full SQL history
};

// Creates the folder and any missing parents first.
std::expected<void, StoreError> write(const QString& path, const QByteArray& bytes,
                                      Access access = Access::default_);

} // namespace orvek::AtomicFile
