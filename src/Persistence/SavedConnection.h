#pragma once
// The user's record of one server login. The password is not part of it: it lives in the password
// store under the record's id.

#include "Persistence/ConnectionColorTag.h"
#include "Persistence/ConnectionConfig.h"
#include "Persistence/TraceSetup.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace orvek {

struct SavedConnection {
    QUuid id;
    QString name;
    QString host;
    qint64 port = 1433;
    QString username;
    std::optional<QString> database; // absent or empty: the login's default database
    bool encrypt = true;
    bool trustServerCertificate = false;
    std::optional<TraceSetup> lastSetup;
    ConnectionColorTag colorTag = ConnectionColorTag::none;

    SavedConnection() = default;
    SavedConnection(QUuid id, QString name, QString host, qint64 port, QString username,
                    std::optional<QString> database, bool encrypt, bool trustServerCertificate,
                    std::optional<TraceSetup> lastSetup = std::nullopt,
                    ConnectionColorTag colorTag = ConnectionColorTag::none)
        : id(id)
        , name(std::move(name))
        , host(std::move(host))
        , port(port)
        , username(std::move(username))
        , database(std::move(database))
        , encrypt(encrypt)
        , trustServerCertificate(trustServerCertificate)
        , lastSetup(std::move(lastSetup))
        , colorTag(colorTag) {}

    bool operator==(const SavedConnection&) const = default;

    // "host,port · username".
    QString subtitle() const;

    // The description of a session to this server; forQueries picks the query application name.
    ConnectionConfig config(const QString& password, const QString& installID, bool forQueries) const;

    // The element of connections.json: optional members only when present, keys sorted on writing.
    QJsonObject toJson() const;
    // Fails, with the reason, on a missing required key, a wrong-typed value, an unknown colour tag
    // or an unreadable trace setup.
    static std::expected<SavedConnection, QString> fromJson(const QJsonValue& value);
};

} // namespace orvek
