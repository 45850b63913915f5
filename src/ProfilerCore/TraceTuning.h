#pragma once
// Timings and file sizes of a live trace; the application environment supplies the values.

#include <chrono>

namespace orvek {

struct TraceTuning {
    std::chrono::milliseconds pollInterval{0};         // pause between two polls of the event file
    int maxFileSizeMB = 0;                             // size of one event file
    int maxRolloverFiles = 0;                          // event files the server keeps
    std::chrono::milliseconds droppedCheckInterval{0}; // least time between dropped-count reads

    bool operator==(const TraceTuning&) const = default;
};

} // namespace orvek
