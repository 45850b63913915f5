#include "Persistence/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace orvek::AtomicFile {

bool makeFolder(const QString& folder) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(absolute).isDir()) return true;
    // Parents first: each component that isn't there yet is made private as it is made.
    const QString parent = QFileInfo(absolute).absolutePath();
    if (parent != absolute && !makeFolder(parent)) return false;
    const QByteArray native = QFile::encodeName(absolute);
    if (::mkdir(native.constData(), 0700) != 0) return errno == EEXIST && QFileInfo(absolute).isDir();
    ::chmod(native.constData(), 0700); // the umask may have taken more, never less
    return true;
}

namespace {

// A write cut short reports only its count (Qt then says "Unknown error"), so the rest is written
// again: either it goes (none), or it fails with the system's reason, in words a user reads.
std::optional<QString> restOfShortWrite(QSaveFile& file, QByteArrayView rest) {
    errno = 0;
    while (!rest.isEmpty()) {
        const qint64 wrote = file.write(rest.data(), rest.size());
        if (wrote <= 0) break;
        rest = rest.sliced(wrote);
    }
    if (rest.isEmpty()) return std::nullopt;
    const int error = errno;
    if (error == ENOSPC) return QStringLiteral("the disk is full.");
    if (error == EDQUOT) return QStringLiteral("the disk quota is used up.");
    if (error != 0) return QString::fromLocal8Bit(std::strerror(error)) + u'.';
    return file.errorString();
}

} // namespace

std::expected<void, StoreError> writeSlices(const QString& path, const Slices& next, Access access) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // Whether there is a previous file whose mode the save file carries over.
    const bool existed = info.exists();
    if (!makeFolder(folder))
        return std::unexpected(StoreError{
            StoreError::Kind::createFolder,
            QStringLiteral("The folder “%1” could not be created.").arg(QDir::toNativeSeparators(folder))});

    const auto failure = [&](const QString& reason) {
        return std::unexpected(
            StoreError{StoreError::Kind::write,
                       QStringLiteral("The file “%1” could not be saved: %2").arg(info.fileName(), reason)});
    };
    QSaveFile file(path);
    // Unbuffered: through the buffer, a write cut short by a full disk is lost in the flush and
    // commit() then puts the truncated file in place. Unbuffered, write() reports the short count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failure(file.errorString());
    // Narrow the temporary file before any byte reaches it; the rename keeps its mode.
    const bool narrow = access == Access::ownerOnly || (access == Access::export_ && !existed);
    if (narrow && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        return failure(QStringLiteral("its permissions could not be restricted."));
    }
    for (;;) {
        const auto slice = next();
        if (!slice) {
            file.cancelWriting();
            return failure(slice.error());
        }
        if (slice->isEmpty()) break;
        if (const qint64 wrote = file.write(slice->data(), slice->size()); wrote != slice->size()) {
            const auto reason = restOfShortWrite(file, slice->sliced(std::max<qint64>(wrote, 0)));
            if (!reason) continue;
            file.cancelWriting();
            return failure(*reason);
        }
    }
    // QSaveFile syncs the temporary file to disk before the rename, so a crash after it leaves the
    // whole new file, and one before it the whole old one.
    if (!file.commit()) return failure(file.errorString());
    return {};
}

std::expected<void, StoreError> write(const QString& path, const QByteArray& bytes, Access access) {
    bool given = false;
    return writeSlices(
        path,
        [&]() -> std::expected<QByteArrayView, QString> {
            if (std::exchange(given, true)) return QByteArrayView();
            return QByteArrayView(bytes);
        },
        access);
}

} // namespace orvek::AtomicFile
