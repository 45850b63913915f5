#pragma once
// Blanks what must not reach an AI server: literal values that server error messages quote, and
// secrets written into SQL (passwords, credential secrets, connection-string passwords).

#include <QString>

namespace orvek::AIRedaction {

// A quoted literal or parenthesised list after "value"/"values" ("… the varchar value 'abc' …")
// becomes '…' or (…); other quoted text stays.
QString redact(const QString& text);

// Secrets in SQL, sqlcmd scripts and messages become '…' (or … where no quotes stood): PASSWORD = '…'
// (logins, users, ENCRYPTION and DECRYPTION BY PASSWORD, OLD_PASSWORD, MEDIAPASSWORD, hashed 0x…
// values), SECRET, KEY_SOURCE and IDENTITY_VALUE; the passwords procedures take by position
// (sp_addlinkedsrvlogin, sp_setapprole, sp_password, sp_addlogin, …) and OPENROWSET's
// 'server'; 'user'; 'password'; Password= or Pwd= in connection strings; -P of sqlcmd, bcp, osql and
// :connect; literals given to, compared with or inserted into columns named like a secret; JSON
// "password": and XML <password> values; and every literal that flows into a variable that carries a
// secret (named like one, or later given as one, also by sp_executesql or a :setvar of sqlcmd),
// joined with + or CONCAT or picked by a subquery. Text that reads as SQL is blanked level by level
// (dynamic SQL inside literals, however deep, and comments), so quotes stay paired as they were.
// Everything else stays as written.
QString redactSecrets(const QString& text);

} // namespace orvek::AIRedaction
