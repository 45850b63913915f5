#include "AppLogic/Environment/AppError.h"

namespace orvek {

AppError toAppError(const TraceFailure& failure) {
    return std::visit([](const auto& error) { return AppError(error); }, failure);
}

QString userMessage(const AppError& error) {
    return std::visit([](const auto& e) { return e.description(); }, error);
}

} // namespace orvek
