#include "SQLKit/Dialect/DialectTracker.h"
#include "SQLKit/Dialect/SQLDialectSniffer.h"

namespace orvek {

bool DialectTracker::shouldDetect(Clock::time_point now) const {
    return !lastDetection || std::chrono::duration<double>(now - *lastDetection) >= interval;
}

bool DialectTracker::update(const DialectGuess& guess) {
    const std::optional<SQLDialect> old = current;
    if (guess.dialect == SQLDialect::tsql || guess.dialect == SQLDialect::unknown) {
        current.reset();
        return old.has_value();
    }
    if (guess.confidence >= SQLDialectSniffer::confidentThreshold) {
        current = guess.dialect;
        return old != current;
    }
    if (guess.confidence < SQLDialectSniffer::releaseThreshold) {
        current.reset();
        return old.has_value();
    }
    return false;
}

} // namespace orvek
