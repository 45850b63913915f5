#pragma once
// The application names sent to the server at login, and the build's application identifier.

#include <QString>

namespace orvek::AppIdentity {

// The application's reverse-domain identifier, a constant of the build.
inline constexpr char bundleIdentifier[] = "org.orvek.RivaDovero";

// "Orvek Riva Dovero " followed by the install identifier.
QString appName(const QString& installID);
// appName followed by " - Query".
QString queryAppName(const QString& installID);

} // namespace orvek::AppIdentity
