#include "AppLogic/Query/TransactionMode.h"

namespace orvek::TransactionModes {

QString rawValue(TransactionMode mode) {
    return mode == TransactionMode::Manual ? QStringLiteral("manual") : QStringLiteral("auto");
}

std::optional<TransactionMode> fromRawValue(const QString& raw) {
    if (raw == u"auto") return TransactionMode::Auto;
    if (raw == u"manual") return TransactionMode::Manual;
    return std::nullopt;
}

QString displayName(TransactionMode mode) {
    return mode == TransactionMode::Manual ? QStringLiteral("Manual") : QStringLiteral("Auto");
}

} // namespace orvek::TransactionModes
