#pragma once
// Blanks what must not reach an AI server: literal values that server error messages quote, and
// secrets written into SQL (passwords, credential secrets, connection-string passwords).

#include <QString>

namespace orvek::AIRedaction {

// A quoted literal or parenthesised list after "value"/"values" ("… the varchar value 'abc' …")
// becomes '…' or (…); other quoted text stays.
QString redact(const QString& text);

// Secrets in SQL and messages become '…' (or … inside a connection string): PASSWORD = '…' (logins,
// users, ENCRYPTION and DECRYPTION BY PASSWORD, OLD_PASSWORD, MEDIAPASSWORD, hashed 0x… values),
// SECRET = '…' (credentials), @…password…/@passwd/@pwd/@secret parameters and variables (assigned or
// declared with a value), the passwords sp_addlinkedsrvlogin, sp_setapprole and sp_password take by
// position, and Password= or Pwd= in connection strings; in single or double quotes. Everything else
// stays as written.
QString redactSecrets(const QString& text);

} // namespace orvek::AIRedaction
