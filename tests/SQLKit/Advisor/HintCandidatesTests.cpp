/*
 * Checks how the optimizer's missing-index hints become index candidates. One test reads a
 * recorded plan with a catalog; the others build hints in code and pass them through a statement
 * that has no operator tree. hintCandidates drops hints on temporary objects, folds hints on one
 * table when their leading columns agree, and keeps the folded hints with the candidate. The
 * highest impact in a group becomes the candidate's impact, which also decides the confidence and
 * the percentage in the reason.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisor.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using IndexAdvisor::Context;

namespace {

// Names are passed in brackets, as a plan writes them. Candidates give column names back without
// brackets but keep them on tables and databases.
MissingIndex hint(double impact, const QString& table, QStringList eq, QStringList ineq = {},
                  QStringList inc = {}, const QString& database = u"[Shop]"_s) {
    return MissingIndex{impact, database, table, std::move(eq), std::move(ineq), std::move(inc)};
}

// The statement has no operators, so whatever a candidate holds comes from the hints or the
// optional catalog.
std::vector<IndexAdvisor::Candidate> hintsOf(std::vector<MissingIndex> hints,
                                             const std::optional<ExistingIndexMap>& existing = std::nullopt) {
    PlanStatement s(u"SELECT 1"_s, u"SELECT"_s, 1);
    s.missingIndexes = std::move(hints);
    return IndexAdvisor::hintCandidates(Context(s, existing, {}));
}

} // namespace

TEST(HintCandidates, FromThePlan) {
    ExistingIndexMap existing;
    // Without this entry the same plan keeps OrderID among the includes, as the driver tests show,
    // because nothing then tells that it is the clustered key.
    existing.insert(u"[dbo].[Orders]"_s,
                    {ExistingIndex(u"PK_Orders"_s, ExistingIndex::Kind::clustered, true, true, false,
                                   {{u"OrderID"_s, false}}, {}, {}, false)});
    const Context ctx(statement(u"hint_scan.sqlplan"_s), existing, {});
    const auto candidates = IndexAdvisor::hintCandidates(ctx);
    ASSERT_EQ(candidates.size(), 1u); // the temporary table and tempdb hints give nothing
    const auto& c = candidates[0];
    EXPECT_EQ(c.table, u"[dbo].[Orders]"_s);
    EXPECT_EQ(c.database, u"[Shop]"_s);
    EXPECT_EQ(c.kind, IndexSuggestion::Kind::createNonclustered);
    EXPECT_EQ(c.keys, (std::vector<IndexKey>{{u"CustomerID"_s, false}, {u"OrderDate"_s, false}}));
    EXPECT_EQ(c.includes, QStringList{u"Total"_s}); // OrderID rides along with the clustered key
    // Just the text is rounded: 87.26 reads as 87.3% here, while impact keeps the exact figure.
    EXPECT_EQ(c.reasons,
              QStringList{u"SQL Server's optimizer suggested this index: it estimates the statement "
                          "would cost 87.3% less."_s});
    EXPECT_EQ(c.impact, 87.26);
    // The hint's weight is carried by impact. Cost share and node IDs describe operators, and none
    // are tied to this candidate.
    EXPECT_EQ(c.costShare, 0);
    EXPECT_EQ(c.confidence, IndexSuggestion::Confidence::high);
    EXPECT_EQ(c.sources, std::vector{IndexSuggestion::Source::hint});
    EXPECT_TRUE(c.nodeIDs.empty());
    ASSERT_EQ(c.hints.size(), 1u);
    EXPECT_EQ(c.hints[0].impact, 87.26);
}

TEST(HintCandidates, Folding) {
    struct Case {
        const char* what;
        std::vector<MissingIndex> hints;
        // This vector and the three below run in parallel, one entry per expected candidate. They
        // must have equal lengths, because the loop checks the candidate count against keys and
        // then indexes all four.
        std::vector<QStringList> keys;     // per candidate
        std::vector<QStringList> includes; // per candidate
        std::vector<double> impacts;
        std::vector<size_t> hintCounts;
    };
    const QString t = u"[dbo].[Orders]"_s;
    // In the first case CustomerID is a prefix of the longer equality list, so the two hints fold.
    // The range columns B and a follow, and the first hint's A adds nothing because a is already
    // there. Y and X become includes, while orderdate is dropped as it is already a key. The
    // impact is the larger of 30 and 60, not their sum. In the fourth case C leads both of the
    // first two hints, so they give C, D at 25, and the hint led by D stays apart.
    const Case cases[] = {
        {"longer equality list wins, as the later hint spells it",
         {hint(30, t, {u"[CustomerID]"_s}, {u"[A]"_s}, {u"[X]"_s, u"[orderdate]"_s}),
          hint(60, t, {u"[customerid]"_s, u"[OrderDate]"_s}, {u"[B]"_s, u"[a]"_s}, {u"[Y]"_s})},
         {{u"customerid"_s, u"OrderDate"_s, u"B"_s, u"a"_s}},
         {{u"Y"_s, u"X"_s}},
         {60},
         {2}},
        {"different equality lists stay apart",
         {hint(30, t, {u"[A]"_s}), hint(40, t, {u"[B]"_s})},
         {{u"A"_s}, {u"B"_s}},
         {{}, {}},
         {30, 40},
         {1, 1}},
        {"a hint without equality columns keeps its own index, led by its range column",
         {hint(30, t, {u"[A]"_s}), hint(40, t, {u"[B]"_s}), hint(20, t, {}, {u"[C]"_s}, {u"[A]"_s})},
         {{u"A"_s}, {u"B"_s}, {u"C"_s}},
         {{}, {}, {u"A"_s}},
         {30, 40, 20},
         {1, 1, 1}},
        {"hints without equality columns fold only when the same column leads",
         {hint(20, t, {}, {u"[C]"_s}), hint(25, t, {}, {u"[c]"_s, u"[D]"_s}, {u"[X]"_s}),
          hint(10, t, {}, {u"[D]"_s})},
         {{u"C"_s, u"D"_s}, {u"D"_s}},
         {{u"X"_s}, {}},
         {25, 10},
         {2, 1}},
        {"tables keep the order they are met in",
         {hint(10, u"[dbo].[B]"_s, {u"[x]"_s}), hint(10, u"[dbo].[A]"_s, {u"[x]"_s}),
          hint(10, u"[dbo].[B]"_s, {u"[x]"_s}, {}, {u"[y]"_s})},
         {{u"x"_s}, {u"x"_s}},
         {{u"y"_s}, {}},
         {10, 10},
         {2, 1}},
        {"temporary tables, table variables and tempdb give nothing",
         {hint(90, u"[dbo].[#t]"_s, {u"[a]"_s}), hint(90, u"[@t]"_s, {u"[a]"_s}),
          hint(90, t, {u"[a]"_s}, {}, {}, u"[TempDB]"_s)},
         {},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        const auto candidates = hintsOf(c.hints);
        ASSERT_EQ(candidates.size(), c.keys.size()) << c.what;
        for (size_t i = 0; i < candidates.size(); ++i) {
            EXPECT_EQ(IndexAdvisor::keyNames(candidates[i].keys), c.keys[i]) << c.what;
            EXPECT_EQ(candidates[i].includes, c.includes[i]) << c.what;
            // Exact comparison of doubles works because the result is one of the input impacts,
            // with no arithmetic done on it.
            EXPECT_EQ(candidates[i].impact, c.impacts[i]) << c.what;
            EXPECT_EQ(candidates[i].hints.size(), c.hintCounts[i]) << c.what;
        }
    }
}

TEST(HintCandidates, ConfidenceAndDatabase) {
    struct Case {
        double impact;
        QString database;
        IndexSuggestion::Confidence confidence;
        std::optional<QString> candidateDatabase;
        QString percent;
    };
    // The limit for high confidence includes 50 itself; 49.9 falls below it. 12.25 has an exact
    // binary form, so it lies halfway between two one-decimal values, and the expected text is
    // 12.2 rather than 12.3. A hint that names no database must give no value, not an empty name.
    const Case cases[] = {
        {50, u"[Shop]"_s, IndexSuggestion::Confidence::high, u"[Shop]"_s, u"50.0%"_s},
        {49.9, u"[Shop]"_s, IndexSuggestion::Confidence::medium, u"[Shop]"_s, u"49.9%"_s},
        {12.25, QString(), IndexSuggestion::Confidence::medium, std::nullopt, u"12.2%"_s},
    };
    for (const Case& c : cases) {
        const auto candidates = hintsOf({hint(c.impact, u"[dbo].[T]"_s, {u"[a]"_s}, {}, {}, c.database)});
        ASSERT_EQ(candidates.size(), 1u);
        EXPECT_EQ(candidates[0].confidence, c.confidence) << c.impact;
        EXPECT_EQ(candidates[0].database, c.candidateDatabase) << c.impact;
        // Checking the end of the sentence is enough here, as the plan test above compares the
        // whole text.
        EXPECT_TRUE(candidates[0].reasons[0].endsWith(u"cost "_s + c.percent + u" less."_s))
            << candidates[0].reasons[0].toStdString();
    }
}
