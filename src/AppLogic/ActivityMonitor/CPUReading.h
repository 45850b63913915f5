#pragma once
// CPU use from the scheduler-monitor record or from two readings of the busy counter, and the rate
// of a cumulative counter between two samples.

#include <QStringView>

#include <cstdint>
#include <optional>

namespace orvek {

struct CPUReading {
    double sqlPercent = 0;   // the server process
    double otherPercent = 0; // everything else

    // The record is searched as plain text: ProcessUtilization and SystemIdle must both read.
    static std::optional<CPUReading> parse(QStringView schedulerMonitor);
    // Busy time gained over the elapsed time of every core, in percent, at most 100.
    static std::optional<double> fromBusy(std::optional<double> previousMs, double currentMs, double seconds,
                                          int cores);

    bool operator==(const CPUReading&) const = default;
};

namespace MonitorDelta {
// current - previous; a counter that fell (a restart, cleared statistics) counts as 0.
std::int64_t difference(std::int64_t previous, std::int64_t current);
// Per second; none without a previous counter or elapsed time.
std::optional<double> rate(std::optional<std::int64_t> previous, std::int64_t current, double seconds);
} // namespace MonitorDelta

} // namespace orvek
