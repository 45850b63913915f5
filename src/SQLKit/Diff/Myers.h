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
// A middle-snake search that has taken this many steps on one stretch settles for the furthest point
// it reached instead. Ordinary edits never come near it, so their result stays minimal; only stretches
// that differ almost everywhere get a result a little longer than the shortest.
inline constexpr std::int64_t defaultCostLimit = 4096;
// The matched positions (i, j) with a[i] == b[j], rising in both, refined for at most one second.
std::vector<Pair> matches(const std::vector<int>& a, const std::vector<int>& b);
// The same against a given deadline: after it, stretches still unmatched stay unmatched.
std::vector<Pair> matches(const std::vector<int>& a, const std::vector<int>& b, Clock::time_point deadline);
// The same with a given step limit per middle-snake search (see defaultCostLimit; at least 1).
std::vector<Pair> matches(const std::vector<int>& a, const std::vector<int>& b, Clock::time_point deadline,
                          std::int64_t costLimit);
} // namespace Myers

} // namespace orvek
