/*
 * Builds the key that identifies a validation session and hashes it for the pool's QHash, so
 * settings that compare equal find the same session.
 */
#include "AppLogic/Validation/ValidationSessionKey.h"

namespace orvek {

// An empty database name becomes none here, so "" and no database give equal keys.
ValidationSessionKey::ValidationSessionKey(const SavedConnection& connection, qint64 passwordRevision)
    : connectionID(connection.id)
    , host(connection.host)
    , port(connection.port)
    , username(connection.username)
    , database(connection.database && !connection.database->isEmpty() ? connection.database : std::nullopt)
    , encrypt(connection.encrypt)
    , trustServerCertificate(connection.trustServerCertificate)
    , passwordRevision(passwordRevision) {}

// Covers the same fields as the defaulted operator==.
size_t qHash(const ValidationSessionKey& key, size_t seed) {
    return qHashMulti(seed, key.connectionID, key.host, key.port, key.username,
                      key.database.value_or(QString()), key.database.has_value(), key.encrypt,
                      key.trustServerCertificate, key.passwordRevision);
}

} // namespace orvek
