/*
 * Turns a file's stat result into a size and a time counted from 2001, and carries that pair to
 * JSON and back. Both ways of getting a stamp give none on failure, not a half-filled one.
 */
#include "AppLogic/FileOperations/FileStamp.h"

#include <QFile>
#include <QJsonValue>

#include <cmath>

#include <sys/stat.h>

namespace orvek {

namespace {
// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr qint64 referenceEpoch = 978307200;
} // namespace

// 978307201 s with 500000000 ns gives 1.5; a time before 2001 comes out negative.
double FileStamp::referenceSeconds(qint64 unixSeconds, qint64 nanoseconds) {
    // Whole seconds first, then the fraction: the nearest double to the exact time.
    return double(unixSeconds - referenceEpoch) + double(nanoseconds) / 1e9;
}

std::optional<FileStamp> FileStamp::of(const QString& path) {
    struct stat st {};
    // stat follows links, so the stamp is the target's and a dangling link gives none.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileStamp{qint64(st.st_size), referenceSeconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)};
}

QJsonObject FileStamp::toJson() const {
    return QJsonObject{{QStringLiteral("size"), size}, {QStringLiteral("modified"), modified}};
}

std::optional<FileStamp> FileStamp::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue size = o.value(QStringLiteral("size"));
    const QJsonValue modified = o.value(QStringLiteral("modified"));
    if (!size.isDouble() || !modified.isDouble()) return std::nullopt;
    const double s = size.toDouble();
    // Must come before the cast, which is undefined for a double outside qint64's range; up to
    // 2^53 a double holds whole numbers exactly.
    if (s != std::floor(s) || s < 0 || s > 9007199254740992.0) return std::nullopt;
    return FileStamp{qint64(s), modified.toDouble()};
}

} // namespace orvek
