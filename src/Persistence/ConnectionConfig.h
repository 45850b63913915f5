#pragma once
// Everything needed to open one server session.

#include <QString>

#include <optional>

namespace orvek {

struct ConnectionConfig {
    QString host;
    int port = 1433;
    QString username;
    QString password;
    std::optional<QString> database; // absent or empty: the login's default database
    bool encrypt = false;            // true: required; false: requested but not required
    bool trustServerCertificate = false;
    QString appName;
    std::optional<int> queryTimeout; // seconds a batch may run; absent: no limit

    ConnectionConfig() = default;
    // The time-out always starts absent; a caller that wants one sets it afterwards.
    ConnectionConfig(QString host, int port, QString username, QString password,
                     std::optional<QString> database, bool encrypt, bool trustServerCertificate,
                     QString appName)
        : host(std::move(host))
        , port(port)
        , username(std::move(username))
        , password(std::move(password))
        , database(std::move(database))
        , encrypt(encrypt)
        , trustServerCertificate(trustServerCertificate)
        , appName(std::move(appName)) {}

    bool operator==(const ConnectionConfig&) const = default;
};

} // namespace orvek
