#pragma once
// The cancel counter of one connection, shared with its session's slot. A batch issued when the
// count was g is stopped as soon as the count is above g.

#include <cstdint>
#include <mutex>

namespace orvek {

class CancelGeneration {
public:
    std::int64_t count() const {
        std::lock_guard guard(m_lock);
        return m_count;
    }
    void raise() {
        std::lock_guard guard(m_lock);
        ++m_count;
    }

private:
    mutable std::mutex m_lock;
    std::int64_t m_count = 0;
};

} // namespace orvek
