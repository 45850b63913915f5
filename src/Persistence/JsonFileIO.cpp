#include "Persistence/JsonFileIO.h"

#include "Persistence/AtomicFile.h"
#include "Persistence/JsonWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace orvek::JsonFileIO {

namespace {

QString asideName(const QFileInfo& info, int attempt) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = info.completeBaseName() + QStringLiteral(".unreadable-") + stamp;
    if (attempt > 0) name += QLatin1Char('-') + QString::number(attempt);
    if (!info.suffix().isEmpty()) name += QLatin1Char('.') + info.suffix();
    return name;
}

// The path of a free name beside the file, carrying the time; empty when none is free.
QString freeAsideTarget(const QFileInfo& info) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = info.absolutePath() + QLatin1Char('/') + asideName(info, attempt);
        if (!exists(target)) return target;
    }
    return {};
}

} // namespace

bool exists(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

StoreError keepReadable(const QString& path, const QJsonArray& readable, qsizetype unreadable,
                        const QString& firstReason) {
    const QFileInfo info(path);
    const QString lead = unreadable == 1
                             ? QStringLiteral("1 entry of “%1” could not be read and was left out (%2).")
                                   .arg(info.fileName(), firstReason)
                             : QStringLiteral("%1 entries of “%2” could not be read and were left out (%3).")
                                   .arg(QString::number(unreadable), info.fileName(), firstReason);
    const StoreError kept{StoreError::Kind::decode,
                          lead + QStringLiteral(" The file was not changed and will not be replaced until it "
                                                "is repaired or removed.")};
    const QString target = freeAsideTarget(info);
    // rename(2) within the folder: every entry, the unreadable ones too, is kept byte for byte.
    if (target.isEmpty() || !QFile::rename(path, target)) return kept;
    const QFileInfo aside(target);
    const StoreError setAside{StoreError::Kind::decode,
                              lead +
                                  QStringLiteral(" The file as it was is kept as “%1” in %2.")
                                      .arg(aside.fileName(), QDir::toNativeSeparators(aside.absolutePath())),
                              0, target};
    // Without the readable entries in place the next start would find no file at all: the whole file
    // goes back rather than that.
    if (!writeArray(path, readable) && QFile::rename(target, path)) return kept;
    return setAside;
}

StoreError setAside(const QString& path, const QString& reason) {
    const QFileInfo info(path);
    const QString prefix =
        QStringLiteral("The file “%1” could not be read: %2.").arg(info.fileName(), reason);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = asideName(info, attempt);
        const QString target = info.absolutePath() + QLatin1Char('/') + name;
        if (exists(target)) continue;
        // rename(2) within the folder: the content is kept byte for byte.
        if (QFile::rename(path, target))
            return {StoreError::Kind::decode,
                    prefix + QStringLiteral(" It was kept as “%1” in %2 and a new one is started.")
                                 .arg(name, QDir::toNativeSeparators(info.absolutePath())),
                    0, target};
        break;
    }
    return {StoreError::Kind::decode,
            prefix +
                QStringLiteral(" It could not be set aside and will not be replaced until it is repaired "
                               "or removed.")};
}

std::expected<std::optional<QJsonArray>, StoreError> readArray(const QString& path) {
    if (!exists(path)) return std::optional<QJsonArray>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(
            StoreError{StoreError::Kind::read, QStringLiteral("The file “%1” could not be read: %2")
                                                   .arg(QFileInfo(path).fileName(), file.errorString())});
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(
            StoreError{StoreError::Kind::read, QStringLiteral("The file “%1” could not be read: %2")
                                                   .arg(QFileInfo(path).fileName(), file.errorString())});
    file.close();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(setAside(path, QStringLiteral("it is not valid JSON (%1 at offset %2)")
                                                  .arg(parseError.errorString())
                                                  .arg(parseError.offset)));
    if (!document.isArray())
        return std::unexpected(setAside(path, QStringLiteral("it does not hold a list")));
    return std::optional<QJsonArray>(document.array());
}

StoreError refusedSave(const QString& path, const StoreError& loadError) {
    return {StoreError::Kind::write,
            QStringLiteral("The file “%1” was not saved, so as not to replace a file "
                           "that could not be read. %2")
                .arg(QFileInfo(path).fileName(), loadError.text)};
}

std::expected<void, StoreError> writeArray(const QString& path, const QJsonArray& array) {
    return AtomicFile::write(path, JsonWriter::pretty(array));
}

} // namespace orvek::JsonFileIO
