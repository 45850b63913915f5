#pragma once
// One whole list of records kept as one JSON array in one file. Holds no data: every call goes to the
// disk. A record type gives `QJsonObject toJson() const` and
// `static std::expected<T, QString> fromJson(const QJsonValue&)`.

#include "Persistence/JsonFileIO.h"
#include "Persistence/StoreError.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <concepts>
#include <expected>
#include <vector>

namespace orvek {

template <typename T>
concept JsonRecord = requires(const T& record, const QJsonValue& value) {
    { record.toJson() } -> std::convertible_to<QJsonValue>;
    { T::fromJson(value) } -> std::same_as<std::expected<T, QString>>;
};

template <JsonRecord T>
struct JSONFile {
    QString path;

    // A missing file is the empty list and creates nothing. A file that doesn't decode as a list of
    // records is set aside under a name carrying the time, and the error tells where it went.
    std::expected<std::vector<T>, StoreError> load() const {
        auto array = JsonFileIO::readArray(path);
        if (!array) return std::unexpected(array.error());
        std::vector<T> records;
        if (!*array) return records;
        records.reserve(size_t((*array)->size()));
        qsizetype index = 0;
        for (const QJsonValue& element : **array) {
            auto record = T::fromJson(element);
            if (!record)
                return std::unexpected(JsonFileIO::setAside(
                    path, QStringLiteral("entry %1: %2").arg(index + 1).arg(record.error())));
            records.push_back(std::move(*record));
            ++index;
        }
        return records;
    }

    // Replaces the file whole; a failed save leaves the previous file in place. A file on disk that
    // can't be read is set aside first, never written over; when even that fails, nothing is saved.
    std::expected<void, StoreError> save(const std::vector<T>& records) const {
        if (JsonFileIO::exists(path)) {
            if (auto current = load(); !current && JsonFileIO::exists(path))
                return std::unexpected(JsonFileIO::refusedSave(path, current.error()));
        }
        QJsonArray array;
        for (const T& record : records)
            array.append(record.toJson());
        return JsonFileIO::writeArray(path, array);
    }
};

} // namespace orvek
