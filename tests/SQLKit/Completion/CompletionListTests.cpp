/*
 * Checks that a completion list built partly from shared blocks behaves like a plain vector
 * holding the same items. One builder fills both forms side by side, and the tests then compare
 * size, indexed access, ranking and leading items between them. The vector is the reference, so
 * every append to the list needs its matching insert in the same position, or all the comparisons
 * fail.
 */
#include "SQLKit/Completion/CompletionEngine.h"
#include "SQLKit/Completion/CompletionList.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Detail and insert text are derived from the label, so two items with different labels also
// differ there. The range defaults to empty because items in a shared block get theirs when the
// block is appended.
CompletionItem listedItem(CompletionKind kind, const QString& label, TextRange replaces = {}) {
    return {kind, label, u"detail of "_s + label, label + u" "_s, replaces, false};
}

// A list made as the engine makes one for a long statement: items of its own, then blocks of
// shared column items met again and again (whole, or picked), then more items of its own; beside
// it the same items written out one by one.
struct ListAndItems {
    CompletionList list;
    std::vector<CompletionItem> items;
};

ListAndItems sharedBlocksList() {
    ListAndItems out;
    const TextRange typed{40, 43};
    std::vector<CompletionItem> own{listedItem(CompletionKind::variable, u"@Order"_s, typed),
                                    listedItem(CompletionKind::snippet, u"ord"_s, typed)};
    out.items = own;
    out.list.append(own);
    auto orders = std::make_shared<const std::vector<CompletionItem>>(std::vector<CompletionItem>{
        listedItem(CompletionKind::column, u"OrderId"_s), listedItem(CompletionKind::column, u"Total"_s),
        listedItem(CompletionKind::column, u"ORD"_s), listedItem(CompletionKind::column, u"Recorded"_s),
        listedItem(CompletionKind::column, u"\u00C9tat"_s)});
    auto lines = std::make_shared<const std::vector<CompletionItem>>(std::vector<CompletionItem>{
        listedItem(CompletionKind::column, u"LineOrder"_s), listedItem(CompletionKind::column, u"ord"_s)});
    auto some = std::make_shared<const std::vector<quint32>>(std::vector<quint32>{0, 2, 4});
    const struct {
        std::shared_ptr<const std::vector<CompletionItem>> block;
        std::shared_ptr<const std::vector<quint32>> picks;
    } uses[] = {{orders, nullptr}, {lines, nullptr}, {orders, nullptr}, {orders, some}, {lines, nullptr}};
    for (const auto& use : uses) {
        // A null pick list stands for the whole block. The range is given once per use, not stored
        // in the shared items.
        out.list.appendShared(use.block, use.picks, typed);
        const size_t count = use.picks ? use.picks->size() : use.block->size();
        for (size_t i = 0; i < count; ++i) {
            CompletionItem item = (*use.block)[use.picks ? (*use.picks)[i] : i];
            // The block's item has an empty range, so the written-out copy must take the typed one
            // to equal what the list returns.
            item.replaces = typed;
            out.items.push_back(item);
        }
    }
    std::vector<CompletionItem> tail{listedItem(CompletionKind::keyword, u"ORDER"_s, typed),
                                     listedItem(CompletionKind::function, u"Ord"_s, typed)};
    out.items.insert(out.items.end(), tail.begin(), tail.end());
    out.list.append(tail);
    return out;
}

} // namespace

TEST(CompletionList, RankedEqualsRankingTheItemsWrittenOut) {
    const ListAndItems made = sharedBlocksList();
    // The sizes must agree before the loop below indexes both. The total is 21: 2 own, then 5, 2,
    // 5, 3 and 2 from blocks, then 2 more own.
    ASSERT_EQ(made.list.size(), made.items.size());
    ASSERT_EQ(made.list.toVector(), made.items);
    for (size_t i = 0; i < made.items.size(); ++i)
        ASSERT_EQ(made.list.at(i), made.items[i]) << i;
    // No word, exact and prefix and inner matches in every part, another case, a non-ASCII label,
    // and a word nothing holds.
    for (const QString& prefix :
         {u""_s, u"ord"_s, u"ORD"_s, u"Order"_s, u"o"_s, u"tal"_s, u"\u00E9t"_s, u"zzz"_s, u"@"_s}) {
        SCOPED_TRACE(prefix.toStdString());
        const CompletionList ranked = made.list.ranked(prefix);
        // The expected order comes from the engine's ranking of the plain vector, so this test
        // pins agreement between the two rankings, not a particular order.
        const std::vector<CompletionItem> expected = CompletionEngine::rank(made.items, prefix);
        ASSERT_EQ(ranked.toVector(), expected);
        ASSERT_EQ(ranked.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(ranked.at(i), expected[i]) << i;
    }
}

TEST(CompletionList, FirstTakesTheLeadingItemsOfTheKindsKept) {
    const ListAndItems made = sharedBlocksList();
    const auto notColumns = [](CompletionKind k) { return k != CompletionKind::column; };
    // With 21 items, 3 stops inside the first orders block, 9 stops exactly at the end of the
    // first lines block (2 + 5 + 2), and 1000 runs past the end.
    for (size_t limit : {size_t(0), size_t(1), size_t(3), size_t(9), size_t(1000)}) {
        SCOPED_TRACE(limit);
        std::vector<CompletionItem> all(made.items.begin(),
                                        made.items.begin() + qsizetype(std::min(limit, made.items.size())));
        EXPECT_EQ(made.list.first(limit), all);
        std::vector<CompletionItem> kept;
        // The limit counts kept items, not items looked at. Four items aren't columns, so a limit
        // of 3 gives @Order, ord and ORDER, reaching past every shared block for the third.
        for (const CompletionItem& item : made.items)
            if (kept.size() < limit && notColumns(item.kind)) kept.push_back(item);
        EXPECT_EQ(made.list.first(limit, notColumns), kept);
    }
}
