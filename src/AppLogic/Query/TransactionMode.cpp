/*
 * Turns a transaction mode into its raw text and back, and into the label shown to the user.
 */
#include "AppLogic/Query/TransactionMode.h"

namespace orvek::TransactionModes {

QString rawValue(TransactionMode mode) {
    return mode == TransactionMode::manual ? QStringLiteral("manual") : QStringLiteral("auto");
}

// The match is case-sensitive, so the label "Manual" gives none; only what rawValue returns is
// read back.
std::optional<TransactionMode> fromRawValue(const QString& raw) {
    if (raw == u"auto") return TransactionMode::auto_;
    if (raw == u"manual") return TransactionMode::manual;
    return std::nullopt;
}

QString displayName(TransactionMode mode) {
    return mode == TransactionMode::manual ? QStringLiteral("Manual") : QStringLiteral("Auto");
}

} // namespace orvek::TransactionModes
