#include "SQLKit/Diff/Myers.h"

#include <algorithm>
#include <optional>

namespace orvek::Myers {

namespace {

struct Matcher {
    const std::vector<int>& a;
    const std::vector<int>& b;
    Clock::time_point deadline;
    std::int64_t costLimit;
    std::vector<Pair>& out;
    // Marks of the identities in the left middle, stamped per call instead of cleared.
    std::vector<std::uint32_t> seen;
    size_t range = 0;
    int minId = 0;
    std::uint32_t stamp = 0;

    bool sharesAny(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
        // Made on first use: sequences that match from both ends inwards never need it.
        if (seen.empty()) seen.assign(range, 0);
        if (++stamp == 0) {
            std::fill(seen.begin(), seen.end(), 0);
            stamp = 1;
        }
        for (std::int64_t i = a0; i < a1; ++i)
            seen[size_t(a[size_t(i)] - minId)] = stamp;
        for (std::int64_t j = b0; j < b1; ++j)
            if (seen[size_t(b[size_t(j)] - minId)] == stamp) return true;
        return false;
    }

    std::optional<Pair> bisect(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
        const std::int64_t n = a1 - a0, m = b1 - b0;
        const std::int64_t maxD = (n + m + 1) / 2;
        // Past the cost limit no diagonal beyond it is ever read, so the arrays stop there too.
        const std::int64_t steps = std::min(maxD, costLimit);
        const std::int64_t offset = steps;
        const std::int64_t size = 2 * steps + 2;
        std::vector<std::int64_t> forward(size_t(size), -1), backward(size_t(size), -1);
        forward[size_t(offset + 1)] = 0;
        backward[size_t(offset + 1)] = 0;
        const std::int64_t delta = n - m;
        const bool oddDelta = (delta % 2) != 0;
        std::int64_t k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        const int* A = a.data() + a0;
        const int* B = b.data() + b0;
        for (std::int64_t d = 0; d < steps; ++d) {
            if (d % 64 == 0 && Clock::now() >= deadline) return std::nullopt;
            for (std::int64_t k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const std::int64_t i = offset + k1;
                std::int64_t x1;
                if (k1 == -d || (k1 != d && forward[size_t(i - 1)] < forward[size_t(i + 1)]))
                    x1 = forward[size_t(i + 1)];
                else
                    x1 = forward[size_t(i - 1)] + 1;
                std::int64_t y1 = x1 - k1;
                while (x1 < n && y1 < m && A[x1] == B[y1]) {
                    ++x1;
                    ++y1;
                }
                forward[size_t(i)] = x1;
                if (x1 > n)
                    k1end += 2;
                else if (y1 > m)
                    k1start += 2;
                else if (oddDelta) {
                    const std::int64_t j = offset + delta - k1;
                    if (j >= 0 && j < size && backward[size_t(j)] != -1 && x1 >= n - backward[size_t(j)])
                        return Pair{x1 + a0, y1 + b0};
                }
            }
            for (std::int64_t k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const std::int64_t i = offset + k2;
                std::int64_t x2;
                if (k2 == -d || (k2 != d && backward[size_t(i - 1)] < backward[size_t(i + 1)]))
                    x2 = backward[size_t(i + 1)];
                else
                    x2 = backward[size_t(i - 1)] + 1;
                std::int64_t y2 = x2 - k2;
                while (x2 < n && y2 < m && A[n - x2 - 1] == B[m - y2 - 1]) {
                    ++x2;
                    ++y2;
                }
                backward[size_t(i)] = x2;
                if (x2 > n)
                    k2end += 2;
                else if (y2 > m)
                    k2start += 2;
                else if (!oddDelta) {
                    const std::int64_t j = offset + delta - k2;
                    if (j >= 0 && j < size && forward[size_t(j)] != -1) {
                        const std::int64_t x1 = forward[size_t(j)];
                        const std::int64_t y1 = offset + x1 - j;
                        if (x1 >= n - x2) return Pair{x1 + a0, y1 + b0};
                    }
                }
            }
            if (d + 1 >= costLimit) {
                // Too costly to find the middle snake: split at the point furthest from either corner
                // that one of the two searches reached. Both halves are still diffed on their own.
                std::int64_t forwardBest = -1, backwardBest = -1;
                Pair forwardPoint, backwardPoint;
                for (std::int64_t k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                    const std::int64_t x = forward[size_t(offset + k1)], y = x - k1;
                    if (x < 0 || x > n || y < 0 || y > m || x + y <= forwardBest) continue;
                    forwardBest = x + y;
                    forwardPoint = {x, y};
                }
                for (std::int64_t k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                    const std::int64_t x = backward[size_t(offset + k2)], y = x - k2;
                    if (x < 0 || x > n || y < 0 || y > m || x + y <= backwardBest) continue;
                    backwardBest = x + y;
                    backwardPoint = {n - x, m - y};
                }
                if (forwardBest < 0 && backwardBest < 0) return std::nullopt;
                const Pair p = forwardBest >= backwardBest ? forwardPoint : backwardPoint;
                return Pair{p.first + a0, p.second + b0};
            }
        }
        return std::nullopt;
    }

    void solve(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
        while (a0 < a1 && b0 < b1 && a[size_t(a0)] == b[size_t(b0)]) {
            out.emplace_back(a0, b0);
            ++a0;
            ++b0;
        }
        std::int64_t tail = 0;
        while (a1 - tail > a0 && b1 - tail > b0 && a[size_t(a1 - tail - 1)] == b[size_t(b1 - tail - 1)])
            ++tail;
        const std::int64_t ma1 = a1 - tail, mb1 = b1 - tail;
        if (ma1 > a0 && mb1 > b0 && sharesAny(a0, ma1, b0, mb1) && Clock::now() < deadline) {
            const auto split = bisect(a0, ma1, b0, mb1);
            if (split && !(split->first == a0 && split->second == b0) &&
                !(split->first == ma1 && split->second == mb1)) {
                solve(a0, split->first, b0, split->second);
                solve(split->first, ma1, split->second, mb1);
            }
        }
        for (std::int64_t t = 0; t < tail; ++t)
            out.emplace_back(ma1 + t, mb1 + t);
    }
};

} // namespace

std::vector<Pair> matches(const std::vector<int>& a, const std::vector<int>& b, Clock::time_point deadline,
                          std::int64_t costLimit) {
    std::vector<Pair> out;
    if (a.empty() || b.empty()) return out;
    int minId = 0, maxId = -1;
    for (const auto* list : {&a, &b})
        for (int v : *list) {
            minId = std::min(minId, v);
            maxId = std::max(maxId, v);
        }
    const size_t range = size_t(std::int64_t(maxId) - minId + 1);

    // An element found on one side only can never be matched: leaving it out before the search keeps
    // the longest common subsequence the same and shortens the sequences the search walks, often to
    // identical ones when every changed line is new.
    std::vector<std::uint8_t> sides(range, 0);
    for (int v : a)
        sides[size_t(v - minId)] |= 1;
    for (int v : b)
        sides[size_t(v - minId)] |= 2;
    std::vector<std::int64_t> keptA, keptB;
    std::vector<int> ka, kb;
    keptA.reserve(a.size());
    ka.reserve(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (sides[size_t(a[i] - minId)] == 3) {
            keptA.push_back(std::int64_t(i));
            ka.push_back(a[i]);
        }
    keptB.reserve(b.size());
    kb.reserve(b.size());
    for (size_t j = 0; j < b.size(); ++j)
        if (sides[size_t(b[j] - minId)] == 3) {
            keptB.push_back(std::int64_t(j));
            kb.push_back(b[j]);
        }
    if (ka.empty()) return out;

    Matcher m{ka, kb, deadline, std::max<std::int64_t>(costLimit, 1), out, {}, range, minId};
    out.reserve(ka.size());
    m.solve(0, std::int64_t(ka.size()), 0, std::int64_t(kb.size()));
    for (Pair& p : out)
        p = {keptA[size_t(p.first)], keptB[size_t(p.second)]};
    return out;
}

std::vector<Pair> matches(const std::vector<int>& a, const std::vector<int>& b, Clock::time_point deadline) {
    return matches(a, b, deadline, defaultCostLimit);
}

// An algorithm deadline: past a second the search settles for what it found.
std::vector<Pair> matches(const std::vector<int>& a, const std::vector<int>& b) {
    return matches(a, b, Clock::now() + std::chrono::seconds(1));
}

} // namespace orvek::Myers
