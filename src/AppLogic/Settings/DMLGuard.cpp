/*
 * Converts the guard choice to its raw text and back, and to its wording for the user.
 */
#include "AppLogic/Settings/DMLGuard.h"

namespace orvek::DMLGuards {

QString rawValue(DMLGuard guard) {
    switch (guard) {
    case DMLGuard::everyConnection:
        return QStringLiteral("everyConnection");
    case DMLGuard::productionOnly:
        return QStringLiteral("productionOnly");
    case DMLGuard::off:
        return QStringLiteral("off");
    }
    // Reached only by a value outside the three enumerators, such as a cast integer.
    return {};
}

std::optional<DMLGuard> fromRawValue(const QString& raw) {
    // Searching through rawValue keeps both directions in step, but a new case must also be added
    // to allCases to be found.
    for (DMLGuard guard : allCases)
        if (rawValue(guard) == raw) return guard;
    return std::nullopt;
}

QString title(DMLGuard guard) {
    switch (guard) {
    case DMLGuard::everyConnection:
        return QStringLiteral("On every connection");
    case DMLGuard::productionOnly:
        return QStringLiteral("On production connections only");
    case DMLGuard::off:
        return QStringLiteral("Never");
    }
    return {};
}

} // namespace orvek::DMLGuards
