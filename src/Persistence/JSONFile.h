#pragma once
// One whole list of records kept as one JSON array in one file. Holds no data: every call goes to the
// disk. A record type gives `QJsonObject toJson() const` and
// `static std::expected<T, QString> fromJson(const QJsonValue&)`.

#include "Persistence/JsonFileIO.h"
#include "Persistence/ReadableEntries.h"
#include "Persistence/StoreError.h"
#include "TextKit/TimeSource.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <concepts>
#include <expected>
#include <optional>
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
    // The clock a file set aside is named by.
    RequiredTimeSource time;

    // The records a load could read, and when some entries could not be read, the notice that tells
    // which were left out and where the file that still holds them went.
    struct Loaded {
        std::vector<T> records;
        std::optional<StoreError> setAside;
    };

    // A missing file is the empty list and creates nothing. A file that doesn't decode as a list, or
    // of whose entries none can be read, is set aside under a name carrying the time, and the error
    // tells where it went. When only some entries can't be read, the readable ones are kept: the file
    // is set aside whole and they are written back in its place (JsonFileIO::keepReadable), so one bad
    // entry never costs the others and later loads are clean.
    std::expected<Loaded, StoreError> loadKeepingReadable() const {
        auto array = JsonFileIO::readArray(path, *time.shared());
        if (!array) return std::unexpected(array.error());
        Loaded loaded;
        if (!*array) return loaded;
        auto entries =
            readableEntries<T>(**array, [](const QJsonValue& element) { return T::fromJson(element); });
        loaded.records = std::move(entries.records);
        if (entries.unreadable == 0) return loaded;
        if (loaded.records.empty())
            return std::unexpected(JsonFileIO::setAside(path, entries.firstReason, *time.shared()));
        loaded.setAside = JsonFileIO::keepReadable(path, entries.readable, entries.unreadable,
                                                   entries.firstReason, *time.shared());
        return loaded;
    }

    // The records loadKeepingReadable keeps, without its notice.
    std::expected<std::vector<T>, StoreError> load() const {
        auto loaded = loadKeepingReadable();
        if (!loaded) return std::unexpected(loaded.error());
        return std::move(loaded->records);
    }

    // Replaces the file whole; a failed save leaves the previous file in place. A file on disk that
    // can't be read is set aside first, never written over; when even that fails, nothing is saved.
    std::expected<void, StoreError> save(const std::vector<T>& records) const {
        if (JsonFileIO::exists(path)) {
            auto current = loadKeepingReadable();
            if (!current && JsonFileIO::exists(path))
                return std::unexpected(JsonFileIO::refusedSave(path, current.error()));
            // Entries that could not be set aside are still only in the file: it stays as it is.
            if (current && current->setAside && current->setAside->setAsideAs.isEmpty())
                return std::unexpected(JsonFileIO::refusedSave(path, *current->setAside));
        }
        QJsonArray array;
        for (const T& record : records)
            array.append(record.toJson());
        return JsonFileIO::writeArray(path, array);
    }
};

} // namespace orvek
