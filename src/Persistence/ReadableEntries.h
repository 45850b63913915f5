#pragma once
// The entries of a stored JSON list sorted into those a store can read and those it can't, so that
// one bad entry costs only itself: the store keeps the readable ones and sets the file aside with the
// others still in it (JsonFileIO::keepReadable).

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <concepts>
#include <expected>
#include <type_traits>
#include <vector>

namespace orvek {

template <typename T>
struct ReadableEntries {
    std::vector<T> records; // in file order
    QJsonArray readable;    // the elements the records came from, as they stood in the file
    qsizetype unreadable = 0;
    QString firstReason; // "entry <n>: <why>" of the first unreadable entry
};

// `decode` turns one element into a record or the reason it can't.
template <typename T, typename Decode>
requires std::same_as<std::invoke_result_t<Decode, const QJsonValue&>, std::expected<T, QString>>
    ReadableEntries<T> readableEntries(const QJsonArray& array, Decode&& decode) {
    ReadableEntries<T> entries;
    entries.records.reserve(size_t(array.size()));
    qsizetype index = 0;
    for (const QJsonValue& element : array) {
        ++index;
        auto record = decode(element);
        if (!record) {
            if (entries.unreadable++ == 0)
                entries.firstReason = QStringLiteral("entry %1: %2").arg(index).arg(record.error());
            continue;
        }
        entries.readable.append(element);
        entries.records.push_back(std::move(*record));
    }
    return entries;
}

} // namespace orvek
