#include "Persistence/NamedSetup.h"

#include "Persistence/JsonFields.h"

namespace orvek {

namespace {
const QString kSetupID = QStringLiteral("id");
const QString kSetupName = QStringLiteral("name");
const QString kSetup = QStringLiteral("setup");
} // namespace

QJsonObject NamedSetup::toJson() const {
    QJsonObject object;
    object.insert(kSetupID, JsonFields::uuidText(id));
    object.insert(kSetupName, name);
    object.insert(kSetup, setup.toJson());
    return object;
}

std::expected<NamedSetup, QString> NamedSetup::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(QStringLiteral("a named setup is not an object"));
    const QJsonObject object = value.toObject();
    NamedSetup record;

    const auto id = JsonFields::uuid(object, kSetupID);
    if (!id) return std::unexpected(id.error());
    if (!*id) return std::unexpected(JsonFields::missing(kSetupID));
    record.id = **id;

    const auto name = JsonFields::text(object, kSetupName);
    if (!name) return std::unexpected(name.error());
    if (!*name) return std::unexpected(JsonFields::missing(kSetupName));
    record.name = **name;

    const QJsonValue setup = object.value(kSetup);
    if (setup.isUndefined() || setup.isNull()) return std::unexpected(JsonFields::missing(kSetup));
    auto decoded = TraceSetup::fromJson(setup);
    if (!decoded) return std::unexpected(decoded.error());
    record.setup = std::move(*decoded);
    return record;
}

} // namespace orvek
