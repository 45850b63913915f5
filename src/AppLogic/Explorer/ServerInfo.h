#pragma once
// What the explorer learned about a server from the probe it sends when the server is opened or
// refreshed; decides which folders the server's tree offers.

#include "SQLClient/SQLRow.h"

#include <QString>

#include <optional>

namespace orvek {

struct ServerInfo {
    int version = 0; // major version; 0 when unreadable
    QString productVersion;
    QString edition;
    int engineEdition = 0;            // 4 Express, 5 Azure SQL Database; 0 when not reported
    std::optional<bool> agentRunning; // absent: the login can't see sessions
    bool hasSSISDB = false;
    bool isDistributor = false;
    QString login;

    bool isAzureSQLDatabase() const { return engineEdition == 5; }

    // The probe statement: one row.
    static QString query();
    // The probe's first row; missing columns read as NULL.
    static ServerInfo parse(const SQLRow& row);
    // While nothing is known: a server that failed to open or is reconnecting.
    static ServerInfo unknown() { return {}; }

    bool operator==(const ServerInfo&) const = default;
};

} // namespace orvek
