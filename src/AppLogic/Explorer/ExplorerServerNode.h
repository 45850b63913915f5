#pragma once
// One server in the explorer's list: the saved connection it was opened from, what the probe
// learned, and the failure text while it is not connected.

#include "AppLogic/Explorer/ExplorerNode.h"
#include "AppLogic/Explorer/ServerInfo.h"
#include "Persistence/SavedConnection.h"

#include <optional>

namespace orvek {

struct ExplorerServerNode {
    SavedConnection connection;
    ServerInfo info;
    std::optional<QString> error; // absent while connected; "Reconnecting…" during a reconnect

    QUuid id() const { return connection.id; }
    bool isConnected() const { return !error; }
    // "host,port (SQL Server 16.0 – login)"; with an error "host,port (name)".
    QString label() const;
    ExplorerNode node() const;

    bool operator==(const ExplorerServerNode&) const = default;
};

} // namespace orvek
