#pragma once
#include "SQLKit/Dialect/DialectGuess.h"
#include <chrono>
#include <optional>

namespace orvek {

// The dialect state of one editor tab: a foreign dialect is adopted at a confidence of 0.5, kept down
// to 0.25, and dropped below that or by any T-SQL or unknown guess. Detection runs at most every
// two seconds.
struct DialectTracker {
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::duration<double> interval{2.0};

    std::optional<SQLDialect> current; // never tsql or unknown
    std::optional<Clock::time_point> lastDetection;

    bool shouldDetect(Clock::time_point now) const;
    void markDetected(Clock::time_point now) { lastDetection = now; }
    // Applies a guess; returns whether `current` changed.
    bool update(const DialectGuess& guess);

    bool operator==(const DialectTracker&) const = default;
};

} // namespace orvek
