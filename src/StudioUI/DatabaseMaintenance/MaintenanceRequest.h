#pragma once
// A request for the backup or restore sheet of one server: a backup of a database, or a restore.
// Every request has a new id, so asking twice presents twice.

#include <QString>
#include <QUuid>

#include <optional>

namespace orvek {

struct MaintenanceRequest {
    std::optional<QString> backupDatabase; // none: restore
    QUuid serverID;
    QUuid id;

    static MaintenanceRequest backup(QString database, QUuid serverID) {
        return {std::move(database), serverID, QUuid::createUuid()};
    }
    static MaintenanceRequest restore(QUuid serverID) {
        return {std::nullopt, serverID, QUuid::createUuid()};
    }
    bool isRestore() const { return !backupDatabase; }
    bool operator==(const MaintenanceRequest&) const = default;
};

} // namespace orvek
