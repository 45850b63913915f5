#include "AppLogic/Connections/ConnectionState.h"

namespace orvek {

QString ConnectionState::help() const {
    switch (kind) {
    case Kind::notConnected:
        return QStringLiteral("Not connected");
    case Kind::connecting:
        return QStringLiteral("Connecting\u2026");
    case Kind::connected:
        return QStringLiteral("Connected");
    case Kind::failed:
        return QStringLiteral("Can't connect: ") + message;
    }
    return {};
}

} // namespace orvek
