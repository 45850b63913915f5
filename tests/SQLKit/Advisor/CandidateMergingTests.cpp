/*
 * Checks the two steps that cut down index suggestions. Merging folds candidates that describe the
 * same index into one, keeping what each of them knew; deduping then holds a single candidate
 * against the indexes its table already has, and drops it, turns it into a widening of one of
 * them, or leaves it as a new index. The helpers build candidates, keys and a one-table catalog,
 * so each case states only what sets it apart.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisor.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using IndexAdvisor::Candidate;
using IndexAdvisor::Context;
using SuggestionKind = IndexSuggestion::Kind;
using Source = IndexSuggestion::Source;
using Storage = ExistingIndex::Kind;

namespace {

// The default table of the candidates and the only one contextWith() lists, so a candidate matches
// the catalog unless a test changes its table.
const QString orders = u"[dbo].[Orders]"_s;

// Starts as a nonclustered, non-widening suggestion with one source, one node and one reason, so a
// merged result shows which entries came from where. Without a reason the text comes from the
// node: node 3 gives "reason 3".
Candidate candidate(std::vector<IndexKey> keys, QStringList includes, Source source, qint64 node,
                    double costShare = 10, const QString& reason = QString()) {
    Candidate c;
    c.table = orders;
    c.kind = SuggestionKind::createNonclustered;
    c.keys = std::move(keys);
    c.includes = std::move(includes);
    c.sources = {source};
    c.nodeIDs = {node};
    c.reasons = {reason.isEmpty() ? u"reason "_s + QString::number(node) : reason};
    c.costShare = costShare;
    c.confidence = IndexSuggestion::Confidence::lower;
    return c;
}

// A trailing " DESC" marks a descending key and is cut off: "OrderDate DESC" becomes the name
// OrderDate with descending true. The match is exact, so a lower-case " desc" would stay in the
// name.
std::vector<IndexKey> keys(std::initializer_list<const char16_t*> names) {
    std::vector<IndexKey> result;
    for (const char16_t* name : names) {
        QString n = QString::fromUtf16(name);
        const bool descending = n.endsWith(u" DESC"_s);
        if (descending) n.chop(5);
        result.push_back({n, descending});
    }
    return result;
}

// Uniqueness is the one flag offered here. Tests that need a disabled, filtered or primary key
// index set that field on a copy.
ExistingIndex index(const QString& name, Storage kind, std::vector<IndexKey> keys, QStringList includes = {},
                    bool unique = false) {
    return ExistingIndex(name, kind, unique, false, false, std::move(keys), std::move(includes), {}, false);
}

// The catalog holds just the orders table. The plan is a lone Select node, as deduping is tested
// here on the candidate and the catalog alone.
Context contextWith(std::vector<ExistingIndex> indexes) {
    ExistingIndexMap map;
    map.insert(orders, std::move(indexes));
    return Context(statementOf(node(1, u"Select"_s)), map, {});
}

} // namespace

// The hint's key CustomerID is a prefix of the scan's customerid, OrderDate once case is ignored,
// so the two become one index with the longer key list in the scan's spelling.
TEST(CandidateMerging, FoldsThePrefixIntoTheLonger) {
    Candidate hint = candidate(keys({u"CustomerID"}), {u"Total"_s, u"OrderDate"_s}, Source::hint, 0, 0);
    hint.impact = 40;
    hint.confidence = IndexSuggestion::Confidence::medium;
    hint.hints = {MissingIndex{40, u"[Shop]"_s, orders, {}, {}, {}}};
    Candidate scanC =
        candidate(keys({u"customerid", u"OrderDate"}), {u"Status"_s, u"total"_s}, Source::selectiveScan, 3);
    // Only the scan has a database and a note, and only the hint has an impact, so the result
    // proves that a value missing on one side is filled from the other.
    scanC.database = u"[Shop]"_s;
    scanC.notes = {u"n"_s};
    const auto result = IndexAdvisor::merged({hint, scanC});
    ASSERT_EQ(result.size(), 1u);
    const Candidate& m = result[0];
    EXPECT_EQ(m.keys, keys({u"customerid", u"OrderDate"}));
    // OrderDate was an included column of the hint but is now a key, so it goes. The scan's
    // "total" repeats "Total" in another case, and the first spelling stays.
    EXPECT_EQ(m.includes, (QStringList{u"Total"_s, u"Status"_s}));
    EXPECT_EQ(m.sources, (std::vector{Source::hint, Source::selectiveScan}));
    EXPECT_EQ(m.nodeIDs, (std::vector<qint64>{0, 3}));
    EXPECT_EQ(m.reasons, (QStringList{u"reason 0"_s, u"reason 3"_s}));
    EXPECT_EQ(m.notes, QStringList{u"n"_s});
    EXPECT_EQ(m.impact, 40);
    // Cost shares are not added up: 0 and 10 give the larger, 10. The confidence likewise takes
    // the better of medium and lower.
    EXPECT_EQ(m.costShare, 10);
    EXPECT_EQ(m.confidence, IndexSuggestion::Confidence::medium);
    EXPECT_EQ(m.database, u"[Shop]"_s);
    EXPECT_EQ(m.hints.size(), 1u);
}

// Each case merges two candidates and counts what is left: 1 when they were folded together, 2
// when something keeps them apart.
TEST(CandidateMerging, WhatDescribesTheSameIndex) {
    struct Case {
        const char* what;
        Candidate first, second;
        size_t count;
    };
    // These are each paired with a plain candidate on the same key, so the filter, the uniqueness
    // or the table is what keeps the two apart.
    Candidate filtered = candidate(keys({u"a"}), {}, Source::lookup, 2);
    filtered.filter = u"([a]>(0))"_s;
    Candidate uniqueOne = candidate(keys({u"a"}), {}, Source::lookup, 2);
    uniqueOne.isUnique = true;
    Candidate otherTable = candidate(keys({u"a"}), {}, Source::join, 2);
    otherTable.table = u"[dbo].[Lines]"_s;
    // Widenings are matched by the name of the index they change. widenx differs from widenX only
    // in the case of that name and folds; widenY names another index and does not. A widening with
    // no target has nothing to match on, so even two equal ones stay separate.
    Candidate widenX = candidate(keys({u"a"}), {}, Source::lookup, 1);
    widenX.kind = SuggestionKind::widenExisting;
    widenX.target = index(u"IX_X"_s, Storage::nonclustered, keys({u"a"}));
    Candidate widenx = widenX;
    widenx.target->name = u"ix_x"_s;
    Candidate widenY = widenX;
    widenY.target->name = u"IX_Y"_s;
    Candidate widenNone = widenX;
    widenNone.target.reset();
    const Case cases[] = {
        {"sort keys differ in direction", candidate(keys({u"OrderDate DESC"}), {}, Source::sort, 1),
         candidate(keys({u"OrderDate"}), {}, Source::selectiveScan, 2), 2},
        {"no sort: direction does not count", candidate(keys({u"OrderDate DESC"}), {}, Source::join, 1),
         candidate(keys({u"OrderDate"}), {}, Source::selectiveScan, 2), 1},
        {"filtered and unfiltered", candidate(keys({u"a"}), {}, Source::lookup, 1), filtered, 2},
        {"unique and not unique", candidate(keys({u"a"}), {}, Source::lookup, 1), uniqueOne, 2},
        {"other table", candidate(keys({u"a"}), {}, Source::lookup, 1), otherTable, 2},
        {"no common prefix", candidate(keys({u"a", u"b"}), {}, Source::lookup, 1),
         candidate(keys({u"a", u"c"}), {}, Source::lookup, 2), 2},
        {"widenings of one target, ignoring case", widenX, widenx, 1},
        {"widenings of two targets", widenX, widenY, 2},
        {"a widening without a target never matches", widenNone, widenNone, 2},
    };
    // Direction matters as soon as one of the two comes from a sort, since the order is then what
    // the index is for. Between a join and a scan, DESC and ascending fold into one.
    for (const Case& c : cases)
        EXPECT_EQ(IndexAdvisor::merged({c.first, c.second}).size(), c.count) << c.what;
}

TEST(CandidateMerging, ReasonsHintsAndClustered) {
    Candidate a = candidate(keys({u"a"}), {}, Source::join, 1, 10, u"Same"_s);
    a.hints = {MissingIndex{1, {}, orders, {}, {}, {}}};
    Candidate b = candidate(keys({u"a"}), {}, Source::sort, 2, 30, u"same"_s);
    b.hints = a.hints;
    // Reasons are compared with case, so "Same" and "same" both stay while the repeated "Same" is
    // dropped. Hints are not deduplicated: one from each of the three candidates remains.
    const auto twoReasons = IndexAdvisor::merged({a, b, a});
    ASSERT_EQ(twoReasons.size(), 1u);
    EXPECT_EQ(twoReasons[0].reasons, (QStringList{u"Same"_s, u"same"_s}));
    EXPECT_EQ(twoReasons[0].hints.size(), 3u);
    // The largest of 10, 30 and 10.
    EXPECT_EQ(twoReasons[0].costShare, 30);

    // A table can have only one clustered index, so clustered candidates for the same table fold
    // even when their keys share nothing, and one key list has to win.
    auto clustered = [](double costShare, qint64 node, QString key) {
        Candidate c = candidate(keys({}), {}, Source::heap, node, costShare);
        c.kind = SuggestionKind::createClustered;
        // Set directly because keys() takes character literals and the name here is a QString.
        c.keys = {{key, false}};
        return c;
    };
    // The costlier candidate supplies the key, 130 against 20, yet the nodes of both are kept.
    const auto higher = IndexAdvisor::merged({clustered(20, 1, u"a"_s), clustered(130, 2, u"b"_s)});
    ASSERT_EQ(higher.size(), 1u);
    EXPECT_EQ(higher[0].keys[0].name, u"b"_s);
    EXPECT_EQ(higher[0].nodeIDs, (std::vector<qint64>{1, 2}));
    // With the cap the two shares tie at 100, and a tie leaves the first candidate's key in place.
    const auto equal = IndexAdvisor::merged({clustered(100, 1, u"a"_s), clustered(130, 2, u"b"_s)});
    EXPECT_EQ(equal[0].keys[0].name, u"a"_s); // 130 is capped at 100
}

TEST(CandidateMerging, Dedupe) {
    struct Case {
        const char* what;
        std::vector<ExistingIndex> existing;
        Candidate candidate;
        std::optional<SuggestionKind> kind; // none: dropped
        std::optional<QString> target;
        std::vector<IndexKey> keys;
        QStringList includes;
    };
    // The base index of most cases: CustomerID as its key and Total included. The variants below
    // change one property each, so a different outcome can only come from that property.
    const ExistingIndex ixA = index(u"IX_A"_s, Storage::nonclustered, keys({u"CustomerID"}), {u"Total"_s});
    ExistingIndex ixAUnique = ixA;
    ixAUnique.isUnique = true;
    ExistingIndex ixADisabled = ixA;
    ixADisabled.isDisabled = true;
    ExistingIndex ixAFiltered = ixA;
    ixAFiltered.filter = u"([Total]>(0))"_s;
    ExistingIndex pkNonclustered = ixA;
    pkNonclustered.isPrimaryKey = true;
    // A clustered index holds every column of the table, so it covers any candidate that its own
    // key leads, whatever is included.
    const ExistingIndex cix = index(u"CIX"_s, Storage::clustered, keys({u"OrderID"}));
    const ExistingIndex cci = index(u"CCI"_s, Storage::clusteredColumnstore, {});
    const ExistingIndex heap = index(QString(), Storage::heap, {});
    // Needs one column more than IX_A has, OrderDate, and only as an included one.
    const Candidate onCustomer =
        candidate(keys({u"CustomerID"}), {u"Total"_s, u"OrderDate"_s}, Source::lookup, 1);
    // Needs the same extra column as a key instead. That is harmless for a plain index, but on a
    // unique one it would change which rows count as duplicates.
    const Candidate onCustomerDate =
        candidate(keys({u"CustomerID", u"OrderDate"}), {u"Total"_s}, Source::lookup, 1);
    Candidate clustered = candidate(keys({u"OrderID"}), {}, Source::heap, 1);
    clustered.kind = SuggestionKind::createClustered;
    Candidate uniqueCandidate = onCustomer;
    uniqueCandidate.isUnique = true;
    // Sorts against the direction of IX_A, so that index must not count as a match although the
    // column is the same.
    Candidate sortDesc = candidate(keys({u"CustomerID DESC"}), {u"X"_s}, Source::sort, 1);

    // In "the clustered key is carried", the candidate wants OrderID, which IX_A does not list.
    // Nonclustered rows hold the clustered key as their row locator, and CIX is keyed on OrderID,
    // so IX_A already covers it and the candidate is dropped. A clustered suggestion is dropped
    // where a clustered columnstore exists, and kept on a heap.
    const Case cases[] = {
        {"a clustered index covers whatever is included",
         {cix},
         candidate(keys({u"orderid"}), {u"Anything"_s}, Source::join, 1),
         std::nullopt,
         {},
         {},
         {}},
        {"widening by included columns",
         {cix, ixA},
         onCustomer,
         SuggestionKind::widenExisting,
         u"IX_A"_s,
         keys({u"CustomerID"}),
         {u"Total"_s, u"OrderDate"_s}},
        {"widening by key columns",
         {ixA},
         onCustomerDate,
         SuggestionKind::widenExisting,
         u"IX_A"_s,
         keys({u"CustomerID", u"OrderDate"}),
         {u"Total"_s}},
        {"a unique index is widened by included columns",
         {ixAUnique},
         onCustomer,
         SuggestionKind::widenExisting,
         u"IX_A"_s,
         keys({u"CustomerID"}),
         {u"Total"_s, u"OrderDate"_s}},
        {"but never by key columns",
         {ixAUnique},
         onCustomerDate,
         SuggestionKind::createNonclustered,
         std::nullopt,
         keys({u"CustomerID", u"OrderDate"}),
         {u"Total"_s}},
        {"a disabled index is never used",
         {ixADisabled},
         onCustomer,
         SuggestionKind::createNonclustered,
         std::nullopt,
         keys({u"CustomerID"}),
         {u"Total"_s, u"OrderDate"_s}},
        {"a filtered index is never used",
         {ixAFiltered},
         onCustomer,
         SuggestionKind::createNonclustered,
         std::nullopt,
         keys({u"CustomerID"}),
         {u"Total"_s, u"OrderDate"_s}},
        {"a primary key is never widened",
         {pkNonclustered},
         onCustomer,
         SuggestionKind::createNonclustered,
         std::nullopt,
         keys({u"CustomerID"}),
         {u"Total"_s, u"OrderDate"_s}},
        {"a unique candidate is never a widening",
         {ixA},
         uniqueCandidate,
         SuggestionKind::createNonclustered,
         std::nullopt,
         keys({u"CustomerID"}),
         {u"Total"_s, u"OrderDate"_s}},
        {"the clustered key is carried",
         {cix, ixA},
         candidate(keys({u"customerid"}), {u"OrderID"_s, u"total"_s}, Source::lookup, 1),
         std::nullopt,
         {},
         {},
         {}},
        {"sort directions count",
         {ixA},
         sortDesc,
         SuggestionKind::createNonclustered,
         std::nullopt,
         keys({u"CustomerID DESC"}),
         {u"X"_s}},
        {"clustered on a clustered columnstore table", {cci}, clustered, std::nullopt, {}, {}, {}},
        {"clustered on a heap",
         {heap},
         clustered,
         SuggestionKind::createClustered,
         std::nullopt,
         keys({u"OrderID"}),
         {}},
    };
    for (const Case& c : cases) {
        const auto result = IndexAdvisor::dedupe(c.candidate, contextWith(c.existing));
        // For a dropped candidate there is nothing more to compare, and the remaining fields of
        // the case are left empty.
        if (!c.kind) {
            EXPECT_FALSE(result.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.what;
        EXPECT_EQ(result->kind, *c.kind) << c.what;
        // The target is reduced to its name, so a new index without a target compares equal to
        // nullopt.
        EXPECT_EQ(result->target ? std::optional(result->target->name) : std::nullopt, c.target) << c.what;
        EXPECT_EQ(result->keys, c.keys) << c.what;
        EXPECT_EQ(result->includes, c.includes) << c.what;
        // Turning a candidate into a widening must not lose or reword the reasons it was suggested
        // for.
        EXPECT_EQ(result->reasons, c.candidate.reasons) << c.what;
    }

    // A table the catalog does not list keeps its candidates as they are.
    Candidate elsewhere = onCustomer;
    // The catalog knows only the orders table, so nothing can be said about this one. The whole
    // candidate is compared, which shows that no field was touched.
    elsewhere.table = u"[dbo].[Lines]"_s;
    EXPECT_EQ(IndexAdvisor::dedupe(elsewhere, contextWith({ixA})), elsewhere);
    // Here there is no catalog at all, rather than one that lacks the table, and the candidate
    // again comes back unchanged.
    EXPECT_EQ(IndexAdvisor::dedupe(onCustomer, Context(statementOf(node(1, u"Select"_s)), std::nullopt, {})),
              onCustomer);
}
