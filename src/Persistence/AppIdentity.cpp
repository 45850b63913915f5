#include "Persistence/AppIdentity.h"

namespace orvek::AppIdentity {

QString appName(const QString& installID) {
    return QStringLiteral("Orvek Riva Dovero ") + installID;
}

QString queryAppName(const QString& installID) {
    return appName(installID) + QStringLiteral(" - Query");
}

} // namespace orvek::AppIdentity
