/*
 * Keeps secrets in the Secret Service through libsecret's blocking calls. An item is found by two
 * attributes, the service text of the store and the id, so writing, reading and deleting must
 * build both alike or they miss each other's items. Both setters wrap their bytes in a SecretValue
 * and share one store function, and each GError goes through one place that words it, frees it and
 * returns a StoreError.
 */
#include "Persistence/KeychainStore.h"

#include "Persistence/AppIdentity.h"
#include "Persistence/JsonFields.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace orvek {

namespace {

// Static because it is handed out by pointer; the entry with the null name ends the attribute
// list.
const SecretSchema* schema() {
    static const SecretSchema theSchema = {
        "org.orvek.RivaDovero.Password",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &theSchema;
}

// Takes over the error and frees it, so the caller must not touch it afterwards and must not pass
// null. The missing-bus test comes first because its G_IO_ERROR case would also match the general
// bus test and then show the launcher's words.
StoreError takeError(GError* error) {
    QString message = QString::fromUtf8(error->message);
    // Without a session bus GLib tries to start one (dbus-launch) and reports the launcher's failure,
    // which tells the user nothing about their passwords.
    const bool noSessionBus = error->domain == G_SPAWN_ERROR ||
                              (error->domain == G_IO_ERROR && message.contains(QLatin1String("autolaunch")));
    // Bus errors mean no keyring answered at all; say so, since D-Bus's own words don't.
    if (noSessionBus)
        message = KeychainStore::unreachableText() + QStringLiteral("no D-Bus session is running.");
    else if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)
        message = KeychainStore::unreachableText() + message;
    // The code is read out of the error, so the result has to be made before the error is freed.
    const StoreError result = keychainError(error->code, message);
    g_error_free(error);
    return result;
}

// Consumes the caller's reference to the value whether or not the write succeeds. The byte arrays
// are named locals so that the pointers passed as attributes stay valid during the call.
std::expected<void, StoreError> store(const QString& service, const QUuid& id, SecretValue* value) {
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray account = JsonFields::uuidText(id).toUtf8();
    const QByteArray label = KeychainStore::itemLabel().toUtf8();
    GError* error = nullptr;
    // Replaces an item with the same attributes, so one id keeps one item.
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr, &error, "service",
        serviceBytes.constData(), "account", account.constData(), nullptr);
    secret_value_unref(value);
    if (error) return std::unexpected(takeError(error));
    // A refusal without an error still counts as a failure and reads "Keyring error 0".
    if (!stored) return std::unexpected(keychainError(0, QString()));
    return {};
}

} // namespace

StoreError keychainError(int code, const QString& message) {
    return {StoreError::Kind::keychain,
            message.isEmpty() ? QStringLiteral("Keyring error ") + QString::number(code) : message, code};
}

QString KeychainStore::liveService() {
    return QString::fromLatin1(AppIdentity::bundleIdentifier) + QStringLiteral(".connection");
}

std::expected<void, StoreError> KeychainStore::setPassword(const QString& password, const QUuid& id) {
    const QByteArray bytes = password.toUtf8();
    return store(m_service, id, secret_value_new(bytes.constData(), bytes.size(), "text/plain"));
}

std::expected<void, StoreError> KeychainStore::setSecretBytes(const QByteArray& secret, const QUuid& id) {
    return store(m_service, id,
                 secret_value_new(secret.constData(), secret.size(), "application/octet-stream"));
}

std::expected<std::optional<QString>, StoreError> KeychainStore::password(const QUuid& id) {
    const QByteArray serviceBytes = m_service.toUtf8();
    const QByteArray account = JsonFields::uuidText(id).toUtf8();
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", serviceBytes.constData(),
                                           "account", account.constData(), nullptr);
    if (error) {
        if (value) secret_value_unref(value);
        return std::unexpected(takeError(error));
    }
    // No item is a success with an empty optional, which differs from a stored empty password:
    // that gives an empty string.
    if (!value) return std::optional<QString>();
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    QString text = QString::fromUtf8(data, qsizetype(length)); // invalid sequences become U+FFFD
    secret_value_unref(value);
    return std::optional<QString>(std::move(text));
}

std::expected<void, StoreError> KeychainStore::deletePassword(const QUuid& id) {
    const QByteArray serviceBytes = m_service.toUtf8();
    const QByteArray account = JsonFields::uuidText(id).toUtf8();
    GError* error = nullptr;
    // False without an error means there was nothing to remove, which is no failure.
    secret_password_clear_sync(schema(), nullptr, &error, "service", serviceBytes.constData(), "account",
                               account.constData(), nullptr);
    if (error) return std::unexpected(takeError(error));
    return {};
}

} // namespace orvek
