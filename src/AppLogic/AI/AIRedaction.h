#pragma once
// Blanks what must not reach an AI server: literal values that server error messages quote, and
// secrets written into SQL (passwords, credential secrets, connection-string passwords).

#include <QString>

namespace orvek::AIRedaction {

// A quoted literal or parenthesised list after "value"/"values" ("… the varchar value 'abc' …")
// becomes '…' or (…); other quoted text stays.
QString redact(const QString& text);

// Secrets in SQL and messages become '…' (or … inside a connection string): PASSWORD = '…' (logins,
// users, ENCRYPTION and DECRYPTION BY PASSWORD, OLD_PASSWORD, hashed 0x… values), SECRET = '…'
// (credentials), @…password…/@passwd/@pwd/@secret parameters, and Password= or Pwd= in connection
// strings. Everything else stays as written.
QString redactSecrets(const QString& text);

} // namespace orvek::AIRedaction
