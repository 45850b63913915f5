/*
 * Reads and writes JSON arrays on disk so that a file whose content can't be used is renamed
 * rather than overwritten. readArray passes bad content to setAside, and keepReadable handles an
 * array with some bad entries; both do the move through a callable, by default moveAside. The
 * resulting error's setAsideAs carries the new path, and is empty when the file stays at its old
 * one. Callers use that to decide whether saving is allowed, and refusedSave words the refusal.
 */
#include "Persistence/JsonFileIO.h"

#include "Persistence/AtomicFile.h"
#include "Persistence/JsonWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

namespace orvek::JsonFileIO {

// QFileInfo::exists follows links and is false for a link whose target is gone. The second test
// counts such a link as a file, so its name is not taken for free.
bool exists(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QString asideName(const QString& fileName, const QDateTime& now, int n) {
    // Only the last suffix is split off: “a.b.json” becomes “a.b.corrupt-<time>.json”, and a name
    // without a suffix gets no trailing dot.
    const QFileInfo info(fileName);
    const QString stamp = now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = info.completeBaseName() + QStringLiteral(".corrupt-") + stamp;
    if (n > 1) name += QLatin1Char('-') + QString::number(n);
    if (!info.suffix().isEmpty()) name += QLatin1Char('.') + info.suffix();
    return name;
}

std::expected<QString, QString> moveAside(const QString& path, const QDateTime& now) {
    const QFileInfo info(path);
    const QByteArray from = QFile::encodeName(path);
    // A thousand moves of one file within one second do not happen; the bound only keeps a folder
    // that reports every name as taken from holding the caller forever.
    for (int n = 1; n <= 1000; ++n) {
        // The target is in the file's own folder, and now is fixed for all rounds, so only the
        // number changes from one try to the next.
        const QString target = info.absolutePath() + QLatin1Char('/') + asideName(info.fileName(), now, n);
        const QByteArray to = QFile::encodeName(target);
        // rename(2) within the folder keeps the content byte for byte, and never over another file.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return target;
        // The name is taken, so the next number is tried.
        if (errno == EEXIST) continue;
        // EINVAL and ENOSYS mean the flag or the call is not supported; other errors would not go
        // away with another name, so they end the search.
        if (errno != EINVAL && errno != ENOSYS)
            return std::unexpected(QString::fromLocal8Bit(std::strerror(errno)));
        // A file system without the flag: the name is checked free first, then Qt's rename, which
        // refuses an existing target.
        if (exists(target)) continue;
        QFile file(path);
        if (file.rename(target)) return target;
        // If the target exists now, the name was taken between the check and the rename, and the
        // loop goes on to the next number. Otherwise the rename failed for another reason, which
        // is reported.
        if (!exists(target)) return std::unexpected(file.errorString());
    }
    return std::unexpected(QStringLiteral("no free name was found beside it"));
}

StoreError keepReadable(const QString& path, const QJsonArray& readable, qsizetype unreadable,
                        const QString& firstReason, const TimeSource& time) {
    // The lambdas hold references to the arguments, which is fine as they run before this call
    // returns. The clock is read when the move happens.
    return keepReadable(
        path, readable, unreadable, firstReason, [&path, &time] { return moveAside(path, time.now()); },
        [&path](const QJsonArray& array) { return writeArray(path, array); });
}

// The order is move first, then write: the original is already under its new name when the
// readable entries take its old path. A failed move returns before anything is written.
StoreError keepReadable(const QString& path, const QJsonArray& readable, qsizetype unreadable,
                        const QString& firstReason, const AsideMove& move, const ArrayWrite& write) {
    const QFileInfo info(path);
    const QString lead = unreadable == 1
                             ? QStringLiteral("1 entry of “%1” could not be read and was left out (%2).")
                                   .arg(info.fileName(), firstReason)
                             : QStringLiteral("%1 entries of “%2” could not be read and were left out (%3).")
                                   .arg(QString::number(unreadable), info.fileName(), firstReason);
    // This result leaves setAsideAs empty, which JSONFile::save takes as the sign to refuse to
    // write over the file.
    const StoreError kept{StoreError::Kind::decode,
                          lead + QStringLiteral(" The file was not changed and will not be replaced until it "
                                                "is repaired or removed.")};
    // Every entry, the unreadable ones too, is kept in the file moved aside.
    const auto target = move();
    if (!target) return kept;
    const QFileInfo aside(*target);
    const StoreError setAside{StoreError::Kind::decode,
                              lead +
                                  QStringLiteral(" The file as it was is kept as “%1” in %2.")
                                      .arg(aside.fileName(), QDir::toNativeSeparators(aside.absolutePath())),
                              0, *target};
    // Without the readable entries in place the next start would find no file at all: the whole file
    // goes back rather than that.
    if (!write(readable) && QFile::rename(*target, path)) return kept;
    // Reached after a successful write, and also when both the write and the rename back failed.
    // In that second case the content is still under the aside name, so the notice that names it
    // holds.
    return setAside;
}

StoreError setAside(const QString& path, const QString& reason, const TimeSource& time) {
    return setAside(path, reason, [&path, &time] { return moveAside(path, time.now()); });
}

// Both outcomes are decode errors with the same opening; only a successful move fills setAsideAs.
StoreError setAside(const QString& path, const QString& reason, const AsideMove& move) {
    const QFileInfo info(path);
    const QString prefix =
        QStringLiteral("The file “%1” could not be read: %2.").arg(info.fileName(), reason);
    if (const auto target = move()) {
        const QFileInfo aside(*target);
        return {StoreError::Kind::decode,
                prefix + QStringLiteral(" It was kept as “%1” in %2 and a new one is started.")
                             .arg(aside.fileName(), QDir::toNativeSeparators(aside.absolutePath())),
                0, *target};
    }
    return {StoreError::Kind::decode,
            prefix +
                QStringLiteral(" It could not be set aside and will not be replaced until it is repaired "
                               "or removed.")};
}

std::expected<std::optional<QJsonArray>, StoreError> readArray(const QString& path, const TimeSource& time) {
    return readArray(path, [&path, &time] { return moveAside(path, time.now()); });
}

std::expected<std::optional<QJsonArray>, StoreError> readArray(const QString& path, const AsideMove& move) {
    // An empty optional means no file, unlike an empty array read from one. A link to a missing
    // target passes this test and fails at open, so it gives a read error instead of an empty
    // list.
    if (!exists(path)) return std::optional<QJsonArray>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(
            StoreError{StoreError::Kind::read, QStringLiteral("The file “%1” could not be read: %2")
                                                   .arg(QFileInfo(path).fileName(), file.errorString())});
    const QByteArray bytes = file.readAll();
    // A read that broke off may have returned only part of the content. Without this check the cut
    // text would fail to parse and an intact file would be moved aside.
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(
            StoreError{StoreError::Kind::read, QStringLiteral("The file “%1” could not be read: %2")
                                                   .arg(QFileInfo(path).fileName(), file.errorString())});
    file.close();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // From here on the content itself is at fault, so the file is moved, where the read errors
    // above leave it in place. A file of zero bytes counts as invalid JSON as well.
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(setAside(path,
                                        QStringLiteral("it is not valid JSON (%1 at offset %2)")
                                            .arg(parseError.errorString())
                                            .arg(parseError.offset),
                                        move));
    if (!document.isArray())
        return std::unexpected(setAside(path, QStringLiteral("it does not hold a list"), move));
    return std::optional<QJsonArray>(document.array());
}

// The load error's own text is appended, so the user sees both that the save was refused and what
// is wrong with the file on disk.
StoreError refusedSave(const QString& path, const StoreError& loadError) {
    return {StoreError::Kind::write,
            QStringLiteral("The file “%1” was not saved, so as not to replace a file "
                           "that could not be read. %2")
                .arg(QFileInfo(path).fileName(), loadError.text)};
}

// Unlike the password file, no access mode is passed, so the default of AtomicFile::write applies.
std::expected<void, StoreError> writeArray(const QString& path, const QJsonArray& array) {
    return AtomicFile::write(path, JsonWriter::pretty(array));
}

} // namespace orvek::JsonFileIO
