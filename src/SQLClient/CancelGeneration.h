#pragma once
// The cancel counter of one connection, shared with its session's slot. A batch issued when the
// count was g is stopped as soon as the count is above g.

#include <atomic>
#include <cstdint>

namespace orvek {

class CancelGeneration {
public:
    // Lock-free: a stream reads it after every row.
    std::int64_t count() const { return m_count.load(); }
    void raise() { m_count.fetch_add(1); }

private:
    std::atomic<std::int64_t> m_count{0};
};

} // namespace orvek
