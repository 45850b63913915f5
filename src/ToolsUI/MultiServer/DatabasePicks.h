#pragma once
// The databases ticked per server for a run on several servers. Nothing prunes it: a tick stays when
// its database is no longer listed and when its server is no longer shown.

#include "AppLogic/MultiServer/MultiServerScope.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <map>

namespace orvek {

struct DatabasePicks {
    std::map<QUuid, QSet<QString>> byServer;

    bool isOn(const QUuid& server, const QString& name) const;
    // On makes the server's entry when absent; off keeps the entry, even empty.
    void set(bool on, const QUuid& server, const QString& name);
    // The server's ticks become exactly `names` (on) or none (off).
    void setAll(bool on, const QUuid& server, const std::vector<QString>& names);
    // Adds every name the comma-separated patterns match; removes nothing.
    void tick(const QString& patterns, const QUuid& server, const std::vector<QString>& names);
    // Ticks over these servers only, listed or not.
    qsizetype count(const std::vector<SavedConnection>& servers) const;
    // The chosen scope: per server with ticks, those its loaded list holds in the list's order, else
    // every tick sorted by character code.
    MultiServerScope scope(const std::vector<SavedConnection>& servers,
                           const std::map<QUuid, DatabaseList>& lists) const;

    bool operator==(const DatabasePicks&) const = default;
};

} // namespace orvek
