#pragma once

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvek {

// Myers' difference algorithm with middle-snake bisection over integer identities.
namespace Myers {
using Clock = std::chrono::steady_clock;
using Pair = std::pair<std::int64_t, std::int64_t>;
// The matched positions (i, j) with a[i] == b[j], rising in both, refined for at most one second.
std::vector<Pair> matches(const std::vector<int>& a, const std::vector<int>& b);
// The same against a given deadline: after it, stretches still unmatched stay unmatched.
std::vector<Pair> matches(const std::vector<int>& a, const std::vector<int>& b, Clock::time_point deadline);
} // namespace Myers

} // namespace orvek
