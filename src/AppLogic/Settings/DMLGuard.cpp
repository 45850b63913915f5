#include "AppLogic/Settings/DMLGuard.h"

namespace orvek::DMLGuards {

QString rawValue(DMLGuard guard) {
    switch (guard) {
    case DMLGuard::EveryConnection:
        return QStringLiteral("everyConnection");
    case DMLGuard::ProductionOnly:
        return QStringLiteral("productionOnly");
    case DMLGuard::Off:
        return QStringLiteral("off");
    }
    return {};
}

std::optional<DMLGuard> fromRawValue(const QString& raw) {
    for (DMLGuard guard : allCases)
        if (rawValue(guard) == raw) return guard;
    return std::nullopt;
}

QString title(DMLGuard guard) {
    switch (guard) {
    case DMLGuard::EveryConnection:
        return QStringLiteral("On every connection");
    case DMLGuard::ProductionOnly:
        return QStringLiteral("On production connections only");
    case DMLGuard::Off:
        return QStringLiteral("Never");
    }
    return {};
}

} // namespace orvek::DMLGuards
