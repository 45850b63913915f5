#pragma once
// The moved boxes of ER diagrams, per server and database, in one compact JSON file
// ("er-diagram-positions.json") so a diagram opens as the user left it. Every load reads the file and
// every save reads and rewrites it whole, under one lock per store. Any thread.

#include "Persistence/StoreError.h"
#include "SQLKit/ER/ERLayout.h"

#include <QString>
#include <QUuid>

#include <expected>
#include <map>
#include <mutex>

namespace orvek {

class ERPositionStore {
public:
    using Positions = std::map<QString, ERPoint>; // table id → position

    static constexpr const char* fileName = "er-diagram-positions.json";

    explicit ERPositionStore(const QString& directory);

    const QString& path() const { return m_path; }
    // "<UUID upper-case>|<database lower-cased>".
    static QString key(const QUuid& serverID, const QString& database);

    // Empty when nothing is saved (no file, or no entry); fails on a file it can't read or decode.
    std::expected<Positions, StoreError> load(const QUuid& serverID, const QString& database);
    // Replaces the database's entry whole (an empty map removes it). A damaged file is replaced,
    // losing its other entries; the old file stays when the write fails.
    std::expected<void, StoreError> save(const Positions& positions, const QUuid& serverID,
                                         const QString& database);

private:
    using Content = std::map<QString, Positions>;
    std::expected<Content, StoreError> read() const;

    const QString m_path;
    std::mutex m_lock;
};

} // namespace orvek
