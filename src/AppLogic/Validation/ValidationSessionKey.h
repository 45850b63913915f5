#pragma once
// Which validation session a tab checks on: a saved connection's identity, every setting that
// changes the session, and its password revision.

#include "Persistence/SavedConnection.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvek {

struct ValidationSessionKey {
    QUuid connectionID;
    QString host;
    qint64 port = 0;
    QString username;
    std::optional<QString> database; // an empty database is none
    bool encrypt = false;
    bool trustServerCertificate = false;
    qint64 passwordRevision = 0;

    ValidationSessionKey() = default;
    ValidationSessionKey(const SavedConnection& connection, qint64 passwordRevision);
    bool operator==(const ValidationSessionKey&) const = default;
};

size_t qHash(const ValidationSessionKey& key, size_t seed = 0);

} // namespace orvek
