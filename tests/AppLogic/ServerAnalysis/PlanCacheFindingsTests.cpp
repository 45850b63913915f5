/*
 * Builds small cached plans by hand and checks the findings drawn from them: conversions, spills,
 * other warnings, key lookups, single-use plans and missing indexes. plan and suggestion make the
 * inputs, and the tests either send them through analyze as a whole or call a single step such as
 * evidence, covers or dedupe. Evidence lines carry the query's CPU, reads and executions, so the
 * constants set in plan reappear in the expected texts. Suggestions are merged by dedupe, and
 * missingIndexes words the outcome as findings.
 */
#include "AppLogic/ServerAnalysis/PlanCacheFindings.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

using namespace PlanCacheFindings;

// The warnings go on a child node and not on the root, so they are found only if the whole tree is
// walked. Children are added by copy, which is why each node is filled in before it is attached.
// spills left unset means no count was recorded, which differs from a count of 0.
CachedPlan plan(const QString& statement, std::int64_t cpu, QStringList warnings = {},
                std::optional<std::int64_t> spills = std::nullopt) {
    CachedPlan p;
    p.statement = statement;
    p.database = u"Sales"_s;
    p.executions = 4;
    p.totalCPUMs = cpu;
    p.totalReads = 1234567;
    p.totalSpills = spills;
    PlanStatement s(statement, u"SELECT"_s, 1);
    PlanNode root(0, u"Select"_s, u"Select"_s);
    PlanNode child(1, u"Sort"_s, u"Sort"_s);
    child.warnings = warnings;
    root.children.push_back(child);
    s.nodes = root;
    p.statements = {s};
    return p;
}

TEST(PlanCacheFindings, ConversionsSpillsAndWarningsGoToTheirLists) {
    const QString conv =
        u"Type conversion in expression (CONVERT_IMPLICIT(int,[a],0)) may affect \"CardinalityEstimate\""_s;
    const QString other = u"Type conversion in expression ([b]) may affect \"SeekPlan\""_s;
    // Each plan covers one sorting rule. Only type conversions that mention CONVERT_IMPLICIT count
    // as implicit; SELECT 5 has none and lands among the plain warnings. A spill is known by its
    // warning text in either case or by a count above 0, so SELECT 2 qualifies with a count of 0
    // and SELECT 3 without a warning.
    const std::vector<CachedPlan> plans = {
        plan(u"SELECT 1"_s, 10,
             {conv, u"No join predicate"_s, u"Type conversion x CONVERT_IMPLICIT"_s, conv}),
        plan(u"SELECT 2"_s, 30,
             {u"Operator used tempdb to spill data"_s, u"No join predicate"_s, u"No join predicate"_s}, 0),
        plan(u"SELECT 3"_s, 20, {}, 2),
        plan(u"SELECT 4"_s, 5, {u"SPILL level 2"_s}, 1),
        plan(u"SELECT 5"_s, 5, {other}),
        plan(u"SELECT 6"_s, 5, {u"a spill"_s}),
    };
    const auto findings = analyze(plans, {}, IndexNamingConfig{});
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0].title, u"Implicit conversions in 1 cached query"_s);
    // The first conversion is quoted and the rest are counted, repeats included: three matching
    // warnings give "+2 more".
    EXPECT_EQ(findings[0].evidence, QStringList{u"SELECT 1 (10 ms CPU, 1,234,567 reads, 4 executions): "_s +
                                                conv + u" (+2 more)"_s});
    EXPECT_EQ(findings[0].id, u"implicitConversion|Implicit conversions in 1 cached query"_s);
    EXPECT_EQ(findings[1].category, FindingCategory::spill);
    EXPECT_EQ(findings[1].title, u"Spills to tempdb in 4 cached queries"_s);
    // Dearest CPU comes first, and the two plans with 5 ms keep their input order. For SELECT 4
    // the recorded count is shown in place of its warning text.
    EXPECT_EQ(
        findings[1].evidence,
        (QStringList{
            u"SELECT 2 (30 ms CPU, 1,234,567 reads, 4 executions): Operator used tempdb to spill data"_s,
            u"SELECT 3 (20 ms CPU, 1,234,567 reads, 4 executions): 2 spills to tempdb"_s,
            u"SELECT 4 (5 ms CPU, 1,234,567 reads, 4 executions): 1 spill to tempdb"_s,
            u"SELECT 6 (5 ms CPU, 1,234,567 reads, 4 executions): a spill"_s}));
    EXPECT_EQ(findings[2].category, FindingCategory::planWarning);
    EXPECT_EQ(findings[2].severity, FindingSeverity::low);
    // The two equal warnings of SELECT 2 are given once, without a "+1 more".
    EXPECT_EQ(findings[2].evidence,
              (QStringList{u"SELECT 2 (30 ms CPU, 1,234,567 reads, 4 executions): No join predicate"_s,
                           u"SELECT 1 (10 ms CPU, 1,234,567 reads, 4 executions): No join predicate"_s,
                           u"SELECT 5 (5 ms CPU, 1,234,567 reads, 4 executions): "_s + other}));
    EXPECT_TRUE(analyze({}, {}, IndexNamingConfig{}).empty());
}

TEST(PlanCacheFindings, KeyLookupsCountByExecutionsOrCost) {
    // Hangs a lookup node beside the Sort that plan already placed under the root. Without a
    // table, the finding has to name it as "?".
    auto lookupPlan = [](double rebinds, double cost, bool withTable, const QString& op) {
        CachedPlan p = plan(u"SELECT x"_s, 1);
        PlanNode lookup(2, op, op);
        lookup.editExtras().estimatedRebinds = rebinds;
        lookup.operatorCostPercent = cost;
        if (withTable) lookup.objectRef = PlanObjectRef{u"[Sales]"_s, u"[dbo]"_s, u"[Orders]"_s, {}, {}};
        p.statements[0].nodes.mutate().children.push_back(lookup);
        return p;
    };
    struct Case {
        CachedPlan p;
        std::optional<QString> detail;
    };
    // Runs are rebinds plus one, and either 100 runs or 25% of the cost is enough. 98.5 rebinds
    // make 99.5 runs, and with 24.9% that misses both; 99 rebinds make exactly 100. The 24.9% is
    // printed as 25% but judged unrounded. A cost that is not a number prints as "?" and leaves
    // the decision to the runs.
    const Case cases[] = {
        {lookupPlan(98.5, 24.9, true, u"Key Lookup"_s), {}},
        {lookupPlan(99, 24.9, true, u"Key Lookup"_s),
         u"Key Lookup on Orders runs about 100 times per execution, 25% of the plan"_s},
        {lookupPlan(0, 25, false, u"RID Lookup"_s),
         u"RID Lookup on ? runs about 1 times per execution, 25% of the plan"_s},
        {lookupPlan(200, std::nan(""), true, u"Key Lookup"_s),
         u"Key Lookup on Orders runs about 201 times per execution, ?% of the plan"_s},
    };
    for (const Case& c : cases) {
        const auto findings = analyze({c.p}, {}, IndexNamingConfig{});
        if (!c.detail) {
            EXPECT_TRUE(findings.empty());
            continue;
        }
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].title, u"Key lookups dominate 1 cached query"_s);
        EXPECT_TRUE(findings[0].evidence.at(0).endsWith(*c.detail))
            << findings[0].evidence.at(0).toStdString();
    }
}

// CPU equals the loop index, so the dearest query is SELECT 10 and must come first. Ten queries
// are listed, and the eleventh line stands for SELECT 0, which is only counted.
TEST(PlanCacheFindings, EvidenceClipsFoldsAndCountsTheRest) {
    std::vector<Issue> issues;
    for (int i = 0; i < 11; ++i)
        issues.push_back({plan(u"SELECT "_s + QString::number(i), i), std::nullopt});
    const QStringList lines = evidence(issues);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines[0].startsWith(u"SELECT 10 ("_s));
    EXPECT_EQ(lines[10], u"\u2026and 1 more"_s);
    EXPECT_EQ(queries(11), u"11 cached queries"_s);
    EXPECT_EQ(queries(1), u"1 cached query"_s);
    // Line breaks, the Unicode line separator and runs of spaces fold to one space, and the ends
    // are trimmed.
    EXPECT_EQ(clip(u"SELECT 1\r\n\n  FROM t  \u2028"_s, 160), u"SELECT 1 FROM t"_s);
    const QString line200(200, u'x');
    // The ellipsis counts towards the limit: 200 characters become 159 plus the ellipsis, while
    // exactly 160 stay whole.
    EXPECT_EQ(clip(line200, 160), QString(159, u'x') + u"\u2026"_s);
    EXPECT_EQ(clip(QString(160, u'x'), 160), QString(160, u'x'));
    // The last e and its combining accent are one visible character, and the cut falls before both
    // of them.
    EXPECT_EQ(clip(QString(159, u'x') + u"e\u0301x"_s, 160), QString(159, u'x') + u"\u2026"_s);
}

TEST(PlanCacheFindings, SingleUsePlans) {
    struct Case {
        std::int64_t bytes, total;
        FindingSeverity severity;
        QString title;
    };
    // The limits are inclusive: 10% is already low and 25% medium, while 9% passes. An empty cache
    // passes too.
    const Case cases[] = {
        {0, 0, FindingSeverity::pass, u"Single-use plans are a small part of the cache"_s},
        {10, 100, FindingSeverity::low, u"Single-use plans take 10% of the plan cache"_s},
        {25, 100, FindingSeverity::medium, u"Single-use plans take 25% of the plan cache"_s},
        {9, 100, FindingSeverity::pass, u"Single-use plans are a small part of the cache"_s},
    };
    for (const Case& c : cases) {
        const auto f = singleUse(1500, c.bytes, c.total);
        EXPECT_EQ(f.severity, c.severity);
        EXPECT_EQ(f.title, c.title);
    }
    // 3 x 1048576 / 2 bytes are 1.5 MB. A total of 0 leaves the percentage unset, which this text
    // shows as 0%.
    EXPECT_EQ(singleUse(1500, 3 * 1048576 / 2, 0).evidence,
              QStringList{u"1,500 ad hoc or prepared plans used once: 1.5 MB, 0% of the plan cache"_s});
    EXPECT_EQ(singleUsePercent(5, 0), std::nullopt);
    EXPECT_EQ(singleUsePercent(5, 20), 25.0);
}

// A key is written as "a" or "a desc": the first word is the column, and the ending sets the
// direction. The name is repeated in the script and the reason, so the tests can see whether a
// rename reaches the script and where a merged reason came from.
IndexSuggestion suggestion(const QString& name, QStringList keys, QStringList includes, double benefit,
                           const QString& database = u"[Sales]"_s) {
    IndexSuggestion s;
    s.table = u"[dbo].[Orders]"_s;
    s.database = database;
    s.name = name;
    for (const QString& k : keys) {
        IndexKey key;
        key.name = k.section(u' ', 0, 0);
        key.descending = k.endsWith(u" desc"_s);
        s.keys.push_back(key);
    }
    s.includes = includes;
    s.benefit = benefit;
    s.confidence = IndexSuggestion::Confidence::medium;
    s.script = u"CREATE INDEX "_s + name + u";\n"_s;
    s.reasons = {u"reason of "_s + name};
    return s;
}

TEST(MissingIndexFindings, Coverage) {
    const IndexSuggestion wide = suggestion(u"IX"_s, {u"a"_s, u"b"_s}, {u"c"_s}, 40);
    struct Case {
        const char* name;
        IndexSuggestion other;
        bool covered;
    };
    // Same keys and includes as wide, so the filter alone must keep it from being covered.
    IndexSuggestion filtered = suggestion(u"F"_s, {u"a"_s, u"b"_s}, {u"c"_s}, 1);
    filtered.filter = u"[a] > 0"_s;
    // A unique index also enforces a rule on the data, which the wider non-unique one cannot
    // replace.
    IndexSuggestion unique = suggestion(u"U"_s, {u"a"_s}, {}, 1);
    unique.isUnique = true;
    // An index is covered if its keys lead the wide one's keys in the same direction and its
    // includes occur anywhere in it. So an include of b is met by the key b, but a key on b alone
    // is not, because b comes second. Column names are compared without case.
    const Case cases[] = {
        {"key a include b", suggestion(u"N"_s, {u"a"_s}, {u"b"_s}, 1), true},
        {"key a", suggestion(u"N"_s, {u"A"_s}, {}, 1), true},
        {"key b", suggestion(u"N"_s, {u"b"_s}, {}, 1), false},
        {"key a desc", suggestion(u"N"_s, {u"a desc"_s}, {}, 1), false},
        {"include d", suggestion(u"N"_s, {u"a"_s}, {u"d"_s}, 1), false},
        {"filter", filtered, false},
        {"other database", suggestion(u"N"_s, {u"a"_s}, {}, 1, u"[Other]"_s), false},
        {"unique", unique, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(covers(wide, c.other), c.covered) << c.name;
}

TEST(MissingIndexFindings, MergingNamingAndOrder) {
    const CachedPlan p1 = plan(u"SELECT a FROM dbo.Orders"_s, 100);
    const CachedPlan p2 = plan(u"SELECT b FROM dbo.Orders"_s, 300);
    // This reason repeats one that wide brings along, so the merged list must hold it only once.
    IndexSuggestion narrow = suggestion(u"IX_Orders_a"_s, {u"a"_s}, {}, 80);
    narrow.confidence = IndexSuggestion::Confidence::high;
    narrow.reasons << u"reason of IX_Orders_ab"_s;
    const IndexSuggestion wide = suggestion(u"IX_Orders_ab"_s, {u"a"_s, u"b"_s}, {u"c"_s}, 40);
    const IndexSuggestion sameName = suggestion(u"ix_orders_ab"_s, {u"z"_s}, {}, 10);
    IndexSuggestion elsewhere = suggestion(u"IX_Orders_ab"_s, {u"y"_s}, {}, 10);
    elsewhere.table = u"[dbo].[Lines]"_s;
    // narrow is covered by wide and appears twice with the same plan, which must count once. wide
    // alone comes with a catalog snapshot, and that is enough for the merged suggestion to count
    // as checked.
    const std::vector<Triple> triples = {{narrow, p1, std::nullopt},
                                         {wide, p2, IndexCatalogSnapshot{}},
                                         {sameName, p1, std::nullopt},
                                         {elsewhere, p2, std::nullopt},
                                         {narrow, p1, std::nullopt}};
    const auto merged = dedupe(triples);
    ASSERT_EQ(merged.size(), 3u);
    // The wider index survives and takes the better figures of the two: benefit 80 and high
    // confidence from narrow. Its own reasons stay in front of the absorbed ones.
    EXPECT_EQ(merged[0].suggestion.name, u"IX_Orders_ab"_s);
    EXPECT_EQ(merged[0].suggestion.benefit, 80);
    EXPECT_EQ(merged[0].suggestion.confidence, IndexSuggestion::Confidence::high);
    EXPECT_EQ(merged[0].suggestion.reasons,
              (QStringList{u"reason of IX_Orders_ab"_s, u"reason of IX_Orders_a"_s}));
    ASSERT_EQ(merged[0].plans.size(), 2u);
    // Equal benefits: the one whose plans cost more CPU first.
    EXPECT_EQ(merged[1].suggestion.table, u"[dbo].[Lines]"_s);
    // Names need to be unique per table only, so the same name on Lines is kept. On Orders,
    // ix_orders_ab differs from the survivor just in case and gets the suffix _2, in its script as
    // well.
    EXPECT_EQ(merged[1].suggestion.name, u"IX_Orders_ab"_s);
    EXPECT_EQ(merged[2].suggestion.name, u"ix_orders_ab_2"_s);
    EXPECT_TRUE(merged[2].suggestion.script.contains(u"ix_orders_ab_2"_s));

    const auto findings = missingIndexes(triples);
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0].severity, FindingSeverity::medium);
    EXPECT_EQ(findings[0].title, u"New nonclustered index IX_Orders_ab on Orders"_s);
    EXPECT_EQ(
        findings[0].what,
        u"New nonclustered index on [dbo].[Orders] ([a], [b]) INCLUDE ([c]) would help 2 cached queries. High confidence, estimated benefit 80%."_s);
    // Queries are ordered by CPU and not by arrival: the 300 ms query comes first although
    // narrow's plan was passed in before it.
    EXPECT_EQ(findings[0].evidence,
              (QStringList{u"Query: SELECT b FROM dbo.Orders (300 ms CPU, 1,234,567 reads, 4 executions)"_s,
                           u"Query: SELECT a FROM dbo.Orders (100 ms CPU, 1,234,567 reads, 4 executions)"_s,
                           u"Why: reason of IX_Orders_ab"_s, u"Why: reason of IX_Orders_a"_s}));
    EXPECT_EQ(findings[0].fixDatabase, u"Sales"_s);
    // The id is built from database, table and index name without the title, with the database
    // unbracketed and in lower case.
    EXPECT_EQ(findings[0].id, u"missingIndex|sales|[dbo].[Orders]|IX_Orders_ab"_s);
    EXPECT_TRUE(findings[2].what.contains(
        u"would help 1 cached query (not checked against the table's existing indexes). Medium confidence, estimated benefit 10%."_s));
    EXPECT_EQ(findings[2].severity, FindingSeverity::low);
}

TEST(MissingIndexFindings, HintsOfCachedPlansBecomeFindingsButNeverOnSystemTables) {
    // Here the suggestion starts from a hint stored in the plan, so this goes through the whole of
    // analyze and not just the merging.
    auto hinted = [](const QString& table) {
        CachedPlan p = plan(u"SELECT * FROM t WHERE x = 1"_s, 50);
        MissingIndex hint;
        hint.impact = 90;
        hint.database = u"[Sales]"_s;
        hint.table = table;
        hint.equality = {u"[x]"_s};
        p.statements[0].missingIndexes = {hint};
        return p;
    };
    const CachedPlan user = hinted(u"[dbo].[Orders]"_s);
    const auto findings = analyze({user, user}, {}, IndexNamingConfig{});
    // An ASSERT, because the next lines index the first finding and must not run on an empty list.
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings[0].category, FindingCategory::missingIndex);
    EXPECT_TRUE(findings[0].what.contains(u"would help 1 cached query"_s)) << findings[0].what.toStdString();
    // The schema is recognised in upper case too, and with its only hint dropped the plan yields
    // no finding at all.
    EXPECT_TRUE(analyze({hinted(u"[SYS].[objects]"_s)}, {}, IndexNamingConfig{}).empty());
}

} // namespace
} // namespace orvek
