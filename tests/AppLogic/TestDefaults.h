#pragma once
// User defaults in a throw-away folder, and a fake clock for the models that delay work.

#include "AppLogic/Layout/PaneScheduler.h"
#include "Persistence/UserDefaults.h"

#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvek::testing {

struct TempDefaults {
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/defaults.json"); }
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(path());
    UserDefaults& operator*() { return *defaults; }
    UserDefaults* operator->() { return defaults.get(); }
    UserDefaults* get() { return defaults.get(); }
    // Writes the file and opens it afresh, as a new launch would.
    void relaunch() {
        defaults->sync();
        defaults = std::make_unique<UserDefaults>(path());
    }
};

// Runs scheduled actions when the test moves time on; never sleeps.
class FakeClock {
public:
    struct Item {
        double due = 0;
        double delay = 0;
        std::function<void()> action;
        bool cancelled = false;
        bool ran = false;
    };

    PaneScheduler scheduler() {
        return [this](double seconds, std::function<void()> action) -> PaneCancel {
            auto item = std::make_shared<Item>(Item{m_now + seconds, seconds, std::move(action)});
            m_items.push_back(item);
            return [item] { item->cancelled = true; };
        };
    }

    double now() const { return m_now; }

    void advance(double seconds) {
        const double target = m_now + seconds;
        for (;;) {
            std::shared_ptr<Item> next;
            for (const auto& item : m_items)
                if (!item->cancelled && !item->ran && item->due <= target + 1e-9 &&
                    (!next || item->due < next->due))
                    next = item;
            if (!next) break;
            m_now = std::max(m_now, next->due);
            next->ran = true;
            next->action();
        }
        m_now = target;
    }

    // Actions still waiting to run.
    std::vector<std::shared_ptr<Item>> pending() const {
        std::vector<std::shared_ptr<Item>> result;
        for (const auto& item : m_items)
            if (!item->cancelled && !item->ran) result.push_back(item);
        return result;
    }
    std::size_t scheduledCount() const { return m_items.size(); }
    const std::vector<std::shared_ptr<Item>>& all() const { return m_items; }

private:
    double m_now = 0;
    std::vector<std::shared_ptr<Item>> m_items;
};

} // namespace orvek::testing
