#include "Persistence/SavedConnection.h"

#include "Persistence/AppIdentity.h"
#include "Persistence/JsonFields.h"

#include <limits>

namespace orvek {

namespace {

const QString kColorTag = QStringLiteral("colorTag");
const QString kDatabase = QStringLiteral("database");
const QString kEncrypt = QStringLiteral("encrypt");
const QString kHost = QStringLiteral("host");
const QString kId = QStringLiteral("id");
const QString kLastSetup = QStringLiteral("lastSetup");
const QString kName = QStringLiteral("name");
const QString kPort = QStringLiteral("port");
const QString kTrust = QStringLiteral("trustServerCertificate");
const QString kUsername = QStringLiteral("username");

// A port beyond the configuration's range must not wrap onto some other, valid port: it saturates
// and the connection's host and port check refuses it.
int saturatedPort(qint64 port) {
    if (port < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (port > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return int(port);
}

} // namespace

QString SavedConnection::subtitle() const {
    return host + QLatin1Char(',') + QString::number(port) + QStringLiteral(" \u00B7 ") + username;
}

ConnectionConfig SavedConnection::config(const QString& password, const QString& installID,
                                         bool forQueries) const {
    std::optional<QString> configDatabase;
    if (database && !database->isEmpty()) configDatabase = database;
    return ConnectionConfig(
        host, saturatedPort(port), username, password, configDatabase, encrypt, trustServerCertificate,
        forQueries ? AppIdentity::queryAppName(installID) : AppIdentity::appName(installID));
}

QJsonObject SavedConnection::toJson() const {
    QJsonObject object;
    object.insert(kColorTag, ConnectionColorTags::rawValue(colorTag));
    if (database) object.insert(kDatabase, *database);
    object.insert(kEncrypt, encrypt);
    object.insert(kHost, host);
    object.insert(kId, JsonFields::uuidText(id));
    if (lastSetup) object.insert(kLastSetup, lastSetup->toJson());
    object.insert(kName, name);
    object.insert(kPort, port);
    object.insert(kTrust, trustServerCertificate);
    object.insert(kUsername, username);
    return object;
}

std::expected<SavedConnection, QString> SavedConnection::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(QStringLiteral("a saved connection is not an object"));
    const QJsonObject object = value.toObject();
    SavedConnection record;

    const auto id = JsonFields::uuid(object, kId);
    if (!id) return std::unexpected(id.error());
    if (!*id) return std::unexpected(JsonFields::missing(kId));
    record.id = **id;

    for (const auto& [key, field] : {std::pair{kName, &record.name}, std::pair{kHost, &record.host},
                                     std::pair{kUsername, &record.username}}) {
        const auto text = JsonFields::text(object, key);
        if (!text) return std::unexpected(text.error());
        if (!*text) return std::unexpected(JsonFields::missing(key));
        *field = **text;
    }

    const auto port = JsonFields::integer(object, kPort);
    if (!port) return std::unexpected(port.error());
    record.port = port->value_or(1433);

    const auto database = JsonFields::text(object, kDatabase);
    if (!database) return std::unexpected(database.error());
    record.database = *database;

    const auto encrypt = JsonFields::boolean(object, kEncrypt);
    if (!encrypt) return std::unexpected(encrypt.error());
    record.encrypt = encrypt->value_or(true);

    const auto trust = JsonFields::boolean(object, kTrust);
    if (!trust) return std::unexpected(trust.error());
    record.trustServerCertificate = trust->value_or(false);

    const QJsonValue setup = object.value(kLastSetup);
    if (!setup.isUndefined() && !setup.isNull()) {
        auto decoded = TraceSetup::fromJson(setup);
        if (!decoded) return std::unexpected(decoded.error());
        record.lastSetup = std::move(*decoded);
    }

    const auto tag = JsonFields::text(object, kColorTag);
    if (!tag) return std::unexpected(tag.error());
    if (*tag) {
        const auto known = ConnectionColorTags::fromRawValue(**tag);
        if (!known)
            return std::unexpected(
                QStringLiteral("the value of “%1” is not a known environment").arg(kColorTag));
        record.colorTag = *known;
    }
    return record;
}

} // namespace orvek
