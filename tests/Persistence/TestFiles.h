#pragma once
// Small file helpers for the store tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <expected>

namespace orvek::testing {

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The value of a result that must have succeeded; the default value (after a failure) when it didn't.
template <typename T, typename E>
T valueOf(const std::expected<T, E>& result) {
    EXPECT_TRUE(result.has_value());
    return result ? *result : T{};
}

} // namespace orvek::testing
