#pragma once
// The server's cumulative wait statistics turned into wait time per category between two samples,
// with the harmless background waits left out.

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

enum class WaitCategory { cpu, lock, latch, bufferIO, network, memory, other };

namespace WaitCategories {
inline constexpr WaitCategory all[] = {WaitCategory::cpu,      WaitCategory::lock,    WaitCategory::latch,
                                       WaitCategory::bufferIO, WaitCategory::network, WaitCategory::memory,
                                       WaitCategory::other};
// The display name: "CPU", "Lock", "Latch", "Buffer IO", "Network", "Memory", "Other".
QString rawValue(WaitCategory category);
std::optional<WaitCategory> fromRawValue(const QString& raw);
} // namespace WaitCategories

struct WaitSample {
    QString type;
    std::int64_t waitingTasks = 0;
    std::int64_t waitMs = 0;
    std::int64_t signalMs = 0;
    bool operator==(const WaitSample&) const = default;
};

struct WaitCategoryRow {
    WaitCategory category = WaitCategory::other;
    std::int64_t waitMs = 0;
    double waitMsPerSecond = 0;
    std::int64_t waitingTasks = 0;
    QString topWaitType;
    QString id() const { return WaitCategories::rawValue(category); }
    bool operator==(const WaitCategoryRow&) const = default;
};

namespace WaitClassifier {
// Upper-case names of the background waits that say nothing about load.
const QSet<QString>& benign();
bool isBenign(const QString& type);
WaitCategory category(const QString& type);
} // namespace WaitClassifier

namespace WaitDeltas {
// Empty on the first sample (no previous) or without elapsed time; rows by wait time, then name.
std::vector<WaitCategoryRow> categories(const std::vector<WaitSample>& previous,
                                        const std::vector<WaitSample>& current, double seconds);
} // namespace WaitDeltas

} // namespace orvek
