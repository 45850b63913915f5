#include "AppLogic/Connections/ConnectionState.h"

namespace orvek {

QString ConnectionState::help() const {
    switch (kind) {
    case Kind::NotConnected:
        return QStringLiteral("Not connected");
    case Kind::Connecting:
        return QStringLiteral("Connecting\u2026");
    case Kind::Connected:
        return QStringLiteral("Connected");
    case Kind::Failed:
        return QStringLiteral("Can't connect: ") + message;
    }
    return {};
}

} // namespace orvek
