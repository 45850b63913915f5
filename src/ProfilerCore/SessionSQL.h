#pragma once
// Names of this install's Extended Events sessions and the statements that manage them. Every name
// reaches SQL bracketed as an identifier or as a Unicode string literal, never as raw text.

#include <QString>

namespace orvek {

namespace SessionName {
// "orvek_" + installID + "_" + eight random lower-case hexadecimal digits.
QString make(const QString& installID);
// Exactly the form make() gives for this install identifier.
bool isOwned(const QString& name, const QString& installID);
// The Unicode LIKE literal that matches this install's session names.
QString likePattern(const QString& installID);
} // namespace SessionName

namespace SessionSQL {
// SQLQuote::identifier(name), the form every statement below uses.
QString bracketed(const QString& name);
QString start(const QString& name);
// Stops the session when it is running; harmless otherwise.
QString stop(const QString& name);
// Drops the session when it exists; harmless otherwise.
QString drop(const QString& name);
} // namespace SessionSQL

} // namespace orvek
