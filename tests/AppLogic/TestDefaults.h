#pragma once
// User defaults in a throw-away folder, and a fake clock for the models that delay work.

#include "Persistence/UserDefaults.h"
#include "TextKit/ManualTimeSource.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace orvek::testing {

struct TempDefaults {
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/defaults.json"); }
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(path(), TimeSource::live());
    UserDefaults& operator*() { return *defaults; }
    UserDefaults* operator->() { return defaults.get(); }
    UserDefaults* get() { return defaults.get(); }
    // Writes the file and opens it afresh, as a new launch would.
    void relaunch() {
        defaults->sync();
        defaults = std::make_unique<UserDefaults>(path(), TimeSource::live());
    }
};

// The pane tests' clock: a manual time source they move on by hand; never sleeps.
class FakeClock {
public:
    using Item = ManualTimeSource::Item;

    std::shared_ptr<TimeSource> time() const { return m_time; }
    double now() const { return m_time->seconds(); }
    void advance(double seconds) { m_time->advance(seconds); }
    // Actions still waiting to run.
    std::vector<std::shared_ptr<Item>> pending() const { return m_time->pending(); }
    std::size_t scheduledCount() const { return m_time->scheduledCount(); }
    const std::vector<std::shared_ptr<Item>>& all() const { return m_time->all(); }

private:
    std::shared_ptr<ManualTimeSource> m_time = ManualTimeSource::make();
};

} // namespace orvek::testing
