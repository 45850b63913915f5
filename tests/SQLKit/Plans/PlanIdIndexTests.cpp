#include "SQLKit/Plans/PlanIdIndex.h"

#include <gtest/gtest.h>

#include <QHash>

#include <limits>
#include <utility>
#include <vector>

namespace orvek {
namespace {

// Ids as showplan numbers them and as a hand-written or merged plan may: the first number set for
// an id is the one found, wherever the index keeps it.
TEST(PlanIdIndex, FindsTheFirstNumberOfEveryIdDenseOrNot) {
    constexpr qint64 huge = std::numeric_limits<qint64>::max();
    const std::vector<std::pair<qint64, qint64>> inserts{
        {0, 1},  {1, 2},        {2, 3},      {1, 9},         // a repeated id keeps its first
        {-4, 5}, {huge, 6},     {100000, 7}, {3, 1LL << 40}, // far ids, a number past 32 bits
        {3, 8},  {4, huge - 1}, {5, 0},      {6, std::numeric_limits<qint32>::min()}};
    for (const bool reserved : {false, true}) {
        PlanIdIndex index;
        if (reserved) index.reserve(8);
        QHash<qint64, qint64> first;
        for (const auto& [id, value] : inserts) {
            index.insert(id, value);
            if (!first.contains(id)) first.insert(id, value);
        }
        for (const auto& [id, value] : inserts) {
            EXPECT_EQ(index.find(id), std::optional<qint64>(first.value(id)))
                << id << " reserved " << reserved;
            EXPECT_TRUE(index.contains(id));
        }
        for (const qint64 absent : {qint64(7), qint64(-1), qint64(64), huge - 1})
            EXPECT_FALSE(index.find(absent).has_value()) << absent;
        EXPECT_EQ(index.value(-1, 42), 42);
    }
}

TEST(PlanIdIndex, EqualWhenTheSameIdsHoldTheSameNumbers) {
    PlanIdIndex dense;
    dense.reserve(4);
    PlanIdIndex small;
    for (PlanIdIndex* index : {&dense, &small})
        for (qint64 id = 0; id < 200; ++id) // past the unreserved array's room: the rest in the hash
            index->insert(id, id * 2);
    EXPECT_EQ(dense, small);
    small.insert(500, 1);
    EXPECT_NE(dense, small);
    EXPECT_EQ(PlanIdIndex({{3, 3}, {5, 5}}), PlanIdIndex({{5, 5}, {3, 3}}));
    EXPECT_NE(PlanIdIndex({{3, 3}}), PlanIdIndex({{3, 4}}));
    EXPECT_EQ(PlanIdIndex(), PlanIdIndex());
}

} // namespace
} // namespace orvek
