#include "SQLClient/SQLError.h"

namespace orvek {

QString SQLError::description() const {
    switch (kind) {
    case Kind::LoginFailed:
        return QStringLiteral("Login failed: ") + message;
    case Kind::Server:
        return QStringLiteral("SQL Server error ") + QString::number(number) + QStringLiteral(": ") + message;
    case Kind::ConnectionLost:
        return QStringLiteral("Connection lost: ") + message;
    case Kind::Driver:
        return message;
    case Kind::Cancelled:
        return QStringLiteral("The query was cancelled.");
    case Kind::TimedOut:
        return QStringLiteral("The query timed out.");
    }
    return message;
}

} // namespace orvek
