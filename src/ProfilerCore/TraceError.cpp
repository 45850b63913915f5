#include "ProfilerCore/TraceError.h"

namespace orvek {

QString TraceError::description() const {
    switch (kind) {
    case Kind::missingPermission:
        return QStringLiteral("This login can't create traces. Ask a DBA to grant ") +
               permissions.join(QStringLiteral(" and ")) + QStringLiteral(" to ") + login + u'.';
    case Kind::sessionCreateFailed:
        return QStringLiteral("The trace could not be created: ") + message;
    }
    return message;
}

QString description(const TraceFailure& failure) {
    return std::visit([](const auto& error) { return error.description(); }, failure);
}

} // namespace orvek
