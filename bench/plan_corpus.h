// Real-shaped showplans of a few KB to a few hundred KB for plan_bench: estimated and actual plans,
// serial and parallel, one to a dozen statements, joins, seeks, lookups, sorts, aggregates,
// warnings, missing-index hints, statistics usage and wait stats, with the entities the server
// writes into statement texts and expressions. Half are written on one line as the server returns
// them, half indented as a saved .sqlplan file is. The same seed gives the same plans.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvek::PlanCorpus {

// Builds showplan XML as text in one string, taking its choices from a small pseudo-random
// generator. The two public methods write the document shell and call statement() for the queries;
// statement() writes the parts around a plan and calls relOp(), which recurses to write the
// operator tree. All output goes through open(), empty() and close(), which share m_out and
// m_depth, so each open() needs a close() with the same name in reverse order. Every choice
// advances the shared m_state, so adding, dropping or moving one call to below() changes
// everything written after it.
class Writer {
public:
    // Unsigned arithmetic wraps modulo 2^64, and the multiplier is odd, so two different seeds
    // never start in the same state. Seed 0 works too, since the added constant keeps the state
    // from starting at zero.
    Writer(std::uint64_t seed, bool indented)
        : m_state(seed * 2862933555777941757ULL + 3037000493ULL)
        , m_indented(indented) {}

    // Each call continues from the state the last one left, so a second call on the same Writer
    // gives a different plan. To repeat a plan, make a new Writer with the same seed and repeat
    // the same calls in the same order.
    std::string plan() {
        const bool actual = below(2) == 0;
        // 0 stands for a serial plan, which two draws in three give; the rest get 2, 4 or 8. The
        // inner draw happens only for parallel plans, so the two kinds use up different amounts of
        // the random sequence.
        const int dop = below(3) == 0 ? 1 << (1 + below(3)) : 0;
        // Operator counts spread over two orders of magnitude, as real workloads' plans do.
        const int statements = 1 + (below(4) == 0 ? below(8) : below(2));
        // A power of two from 1 to 32, drawn once for the whole plan so that its statements are of
        // similar size. The budget per statement is 2 + below(3 * scale): 2 to 4 operators at
        // scale 1, 2 to 97 at scale 32.
        const int scale = 1 << below(6);
        // Only the text is reset. m_depth needs no reset because the balanced open() and close()
        // calls of the previous plan brought it back to 0.
        m_out.clear();
        m_out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
        newline();
        open("ShowPlanXML", {{"xmlns", "http://schemas.microsoft.com/sqlserver/2004/07/showplan"},
                             {"Version", "1.564"},
                             {"Build", "16.0.4125.3"}});
        open("BatchSequence", {});
        open("Batch", {});
        open("Statements", {});
        for (int s = 0; s < statements; ++s) {
            // The first statement is never an assignment, so every plan holds at least one
            // operator tree. About one in four of the later ones is an assignment with no
            // QueryPlan below it, a case that readers of the plan have to handle.
            if (s > 0 && below(4) == 0) {
                empty("StmtSimple",
                      {{"StatementCompId", num(s + 1)},
                       {"StatementId", num(s + 1)},
                       {"StatementText", "DECLARE @from datetime2 = DATEADD(day, -30, SYSUTCDATETIME())"},
                       {"StatementType", "ASSIGN"},
                       {"RetrievedFromCache", "true"}});
                continue;
            }
            statement(s, actual, dop, 2 + below(3 * scale));
        }
        close("Statements");
        close("Batch");
        close("BatchSequence");
        close("ShowPlanXML");
        // Returns a copy, since m_out is a member; the Writer keeps its own buffer for the next
        // call.
        return m_out;
    }

    // One large plan of about `targetBytes` as a saved .sqlplan file holds it: a declaration naming
    // utf-16, the schema instance namespaces on the root, and statement after statement of a long
    // procedure, each of a few dozen to a few hundred operators.
    std::string largePlan(std::size_t targetBytes) {
        const bool actual = below(3) != 0;
        // Half the large plans are serial; the others get a degree of 4 or 8.
        const int dop = below(2) == 0 ? 0 : 4 << below(2);
        m_out.clear();
        // Only the declaration names utf-16. The text is still built as single-byte characters, so
        // a caller that wants bytes matching the declaration has to convert it.
        m_out += "<?xml version=\"1.0\" encoding=\"utf-16\"?>";
        newline();
        open("ShowPlanXML", {{"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                             {"xmlns:xsd", "http://www.w3.org/2001/XMLSchema"},
                             {"Version", "1.564"},
                             {"Build", "16.0.4125.3"},
                             {"xmlns", "http://schemas.microsoft.com/sqlserver/2004/07/showplan"}});
        open("BatchSequence", {});
        open("Batch", {});
        open("Statements", {});
        // The size is tested before each statement and a statement is never cut short, so the
        // result passes the target by up to one statement plus the closing tags. A target smaller
        // than the header gives an empty Statements element. Each statement gets a budget of 40 to
        // 439 operators.
        for (int s = 0; m_out.size() < targetBytes; ++s)
            statement(s, actual, dop, 40 + below(400));
        close("Statements");
        close("Batch");
        close("BatchSequence");
        close("ShowPlanXML");
        return m_out;
    }

private:
    using Attrs = std::vector<std::pair<const char*, std::string>>;

    // Returns 0 to n - 1 and advances the state even when n is 1. n must be positive, as 0 would
    // divide by zero. The result comes from the upper 31 bits because the low bits of a generator
    // modulo a power of two repeat after short periods: the lowest one merely alternates.
    int below(int n) {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((m_state >> 33) % std::uint64_t(n));
    }
    static std::string num(long long v) { return std::to_string(v); }
    // Gives 0 to 99.9999, and std::to_string prints six decimals: draws of 12345 and 6 make
    // 12.345600.
    std::string cost() { return std::to_string(below(100000) / 1000.0 + 0.0001 * below(10)); }
    std::string hash() {
        static const char digits[] = "0123456789ABCDEF";
        std::string h = "0x";
        for (int i = 0; i < 16; ++i)
            h += digits[below(16)];
        return h;
    }
    // The names carry their brackets, and callers count on it: columnAttrs() reads the letter
    // after the bracket and relOp() skips the bracket to build an index name. The bound passed to
    // below() must equal the array's length, here and in column().
    const char* table() {
        static const char* const names[] = {"[Orders]",   "[OrderLines]", "[Customers]",  "[Products]",
                                            "[Invoices]", "[Shipments]",  "[Warehouses]", "[Payments]"};
        return names[below(8)];
    }
    // Unlike the table names, these have no brackets; the missing-index code adds them where it
    // needs them.
    const char* column() {
        static const char* const names[] = {"OrderID",   "CustomerID", "ProductID", "Quantity", "UnitPrice",
                                            "OrderDate", "Status",     "Region",    "Total",    "Note"};
        return names[below(10)];
    }

    // Together with pad(), the only place where the two layouts differ. Neither draws a random
    // number, so the same seed gives the same elements and values in both.
    void newline() {
        if (m_indented) m_out += "\r\n";
    }
    // m_depth must not be negative here: the cast to size_t would turn it into an enormous length
    // and append() would throw.
    void pad() {
        if (m_indented) m_out.append(size_t(m_depth) * 2, ' ');
    }
    // Leaves the tag unfinished, for open() or empty() to end it. Values are copied as they are,
    // without escaping, so callers must pass text in which quotes, ampersands and angle brackets
    // are already written as entities.
    void tag(const char* name, const Attrs& attrs) {
        pad();
        m_out += '<';
        m_out += name;
        for (const auto& [key, value] : attrs) {
            m_out += ' ';
            m_out += key;
            m_out += "=\"";
            m_out += value;
            m_out += '"';
        }
    }
    // The depth goes up after the tag is written, so the element sits at its parent's level and
    // only its children move in.
    void open(const char* name, const Attrs& attrs) {
        tag(name, attrs);
        m_out += '>';
        newline();
        ++m_depth;
    }
    void empty(const char* name, const Attrs& attrs) {
        tag(name, attrs);
        m_out += " />";
        newline();
    }
    // The depth goes down before padding, which lines the end tag up with its start tag. The name
    // is not checked against the element that is open, so a wrong one gives malformed XML without
    // any error.
    void close(const char* name) {
        --m_depth;
        pad();
        m_out += "</";
        m_out += name;
        m_out += '>';
        newline();
    }

    // The alias is the table's first letter in lower case: for [Orders], t[1] is O, 14 places
    // after A, which gives [o]. Tables with the same first letter share an alias, as [Products]
    // and [Payments] do. The table name must start with a bracket and a capital letter.
    Attrs columnAttrs(const char* t, const char* c, bool alias = true) {
        Attrs a{{"Database", "[Sales]"}, {"Schema", "[dbo]"}, {"Table", t}};
        if (alias) a.push_back({"Alias", std::string("[") + char('a' + (t[1] - 'A') % 26) + "]"});
        a.push_back({"Column", c});
        return a;
    }
    // Table and column are drawn independently, so any column can appear with any table. The table
    // is drawn in a statement of its own, which fixes the order of the two draws.
    void columnRef() {
        const char* t = table();
        empty("ColumnReference", columnAttrs(t, column()));
    }
    // The columns are drawn with replacement, so a list can name the same one twice.
    void columns(const char* wrapper, int count) {
        if (count == 0) {
            empty(wrapper, {});
            return;
        }
        open(wrapper, {});
        for (int i = 0; i < count; ++i)
            columnRef();
        close(wrapper);
    }
    // Estimated plans return before any draw. The counters are drawn independently of each other
    // and of the estimates, so ActualRows can be larger than ActualRowsRead.
    void runTime(bool actual, int dop) {
        if (!actual) return;
        open("RunTimeInformation", {});
        const int threads = dop > 0 ? dop : 1;
        // A serial operator gets one entry, thread 0. A parallel one gets threads 1 to dop and no
        // thread 0: with dop 4 the loop runs from 1 while t < 5.
        for (int t = dop > 0 ? 1 : 0; t < (dop > 0 ? threads + 1 : 1); ++t)
            empty("RunTimeCountersPerThread", {{"Thread", num(t)},
                                               {"ActualRows", num(below(100000))},
                                               {"ActualRowsRead", num(below(1000000))},
                                               {"Batches", "0"},
                                               {"ActualEndOfScans", "1"},
                                               {"ActualExecutions", num(1 + below(3))},
                                               {"ActualExecutionMode", "Row"},
                                               {"ActualElapsedms", num(below(2000))},
                                               {"ActualCPUms", num(below(900))},
                                               {"ActualScans", "1"},
                                               {"ActualLogicalReads", num(below(50000))},
                                               {"ActualPhysicalReads", "0"},
                                               {"ActualReadAheads", num(below(100))}});
        close("RunTimeInformation");
    }
    // The text must already be escaped, as it goes straight into an attribute. The Compare tree
    // below it is drawn separately and does not mirror what the text says.
    void scalar(const std::string& text) {
        open("ScalarOperator", {{"ScalarString", text}});
        open("Compare", {{"CompareOp", below(2) ? "EQ" : "GT"}});
        open("ScalarOperator", {});
        open("Identifier", {});
        columnRef();
        close("Identifier");
        close("ScalarOperator");
        open("ScalarOperator", {});
        // Built in place: g++ 12 misreads a literal added in front of a temporary string.
        std::string value = num(below(100));
        value.insert(value.begin(), '(');
        value += ')';
        empty("Const", {{"ConstValue", value}});
        close("ScalarOperator");
        close("Compare");
        close("ScalarOperator");
    }
    Attrs relOpAttrs(int& id, const char* physical, const char* logical, int dop) {
        // NodeId takes the current id and moves the counter on before any child is written, so a
        // parent's number is lower than those of its whole subtree. A braced list is evaluated
        // left to right, which keeps the draws in a fixed order. Subtree costs are random too, not
        // sums: a child can cost more than its parent.
        return {{"NodeId", num(id++)},
                {"PhysicalOp", physical},
                {"LogicalOp", logical},
                {"EstimateRows", std::to_string(below(1000000) / 7.0)},
                {"EstimatedRowsRead", num(below(1000000))},
                {"EstimateIO", cost()},
                {"EstimateCPU", cost()},
                {"AvgRowSize", num(9 + below(200))},
                {"EstimatedTotalSubtreeCost", cost()},
                {"TableCardinality", num(below(5000000))},
                {"Parallel", dop > 0 ? "1" : "0"},
                {"EstimateRebinds", "0"},
                {"EstimateRewinds", "0"},
                {"EstimatedExecutionMode", "Row"}};
    }

    // An operator and `budget - 1` operators below it.
    void relOp(int& id, int budget, bool actual, int dop, int depth) {
        // Shapes 0 and 1 are leaves, 2 to 7 have inputs. A leaf is forced when the budget is used
        // up or below depth 40, which bounds the recursion. At that depth whatever is left of the
        // budget is dropped, so a large statement can hold fewer operators than it was given.
        const int shape = budget <= 1 || depth > 40 ? below(2) : 2 + below(6);
        if (shape <= 1) { // a scan or a seek
            const bool seek = shape == 1;
            const char* t = table();
            open("RelOp", relOpAttrs(id, seek ? "Index Seek" : "Clustered Index Scan",
                                     seek ? "Index Seek" : "Clustered Index Scan", dop));
            columns("OutputList", 1 + below(6));
            runTime(actual, dop);
            open("IndexScan", {{"Ordered", seek ? "1" : "0"},
                               {"ForcedIndex", "0"},
                               {"ForceScan", "0"},
                               {"NoExpandHint", "0"},
                               {"Storage", "RowStore"}});
            open("DefinedValues", {});
            // The count is drawn once, in the initializer. Calling below() in the condition would
            // draw a new limit on every pass.
            for (int i = 0, n = 1 + below(4); i < n; ++i) {
                open("DefinedValue", {});
                columnRef();
                close("DefinedValue");
            }
            close("DefinedValues");
            // Skipping the bracket in t + 1 makes [PK_Orders] out of [Orders]. The object and the
            // scan's predicate use the same t, so they name the same table.
            empty("Object", {{"Database", "[Sales]"},
                             {"Schema", "[dbo]"},
                             {"Table", t},
                             {"Index", std::string("[PK_") + (t + 1)},
                             {"Alias", "[o]"},
                             {"IndexKind", seek ? "NonClustered" : "Clustered"},
                             {"Storage", "RowStore"}});
            if (seek) {
                open("SeekPredicates", {});
                open("SeekPredicateNew", {});
                open("SeekKeys", {});
                open("Prefix", {{"ScanType", "EQ"}});
                columns("RangeColumns", 1);
                open("RangeExpressions", {});
                open("ScalarOperator", {{"ScalarString", "[@CustomerID]"}});
                empty("Identifier", {});
                close("ScalarOperator");
                close("RangeExpressions");
                close("Prefix");
                close("SeekKeys");
                close("SeekPredicateNew");
                close("SeekPredicates");
            } else {
                open("Predicate", {});
                scalar("[Sales].[dbo]." + std::string(t) + ".[Status] as [o].[Status]&gt;(" + num(below(9)) +
                       ") AND [o].[Note] like N&apos;%rush%&apos;");
                close("Predicate");
            }
            close("IndexScan");
            close("RelOp");
            return;
        }
        // These two arrays, the switch on k and the elements array near the end of this method
        // share one order. A new operator needs an entry at the same position in each, and a wider
        // range in the draw of shape.
        static const char* const physical[] = {"Nested Loops",     "Hash Match",     "Sort",
                                               "Stream Aggregate", "Compute Scalar", "Parallelism"};
        static const char* const logical[] = {"Inner Join", "Inner Join",     "Sort",
                                              "Aggregate",  "Compute Scalar", "Gather Streams"};
        const int k = shape - 2;
        const bool join = k <= 1;
        open("RelOp", relOpAttrs(id, physical[k], logical[k], dop));
        columns("OutputList", 1 + below(8));
        // The test of k comes first, so only a hash match draws for a spill; one in four gets the
        // warning.
        if (k == 1 && below(4) == 0) {
            open("Warnings", {});
            empty("SpillToTempDb", {{"SpillLevel", "1"}, {"SpilledThreadCount", num(1 + below(4))}});
            empty("HashSpillDetails", {{"GrantedMemoryKb", "1024"},
                                       {"UsedMemoryKb", "1024"},
                                       {"WritesToTempDb", num(below(9000))},
                                       {"ReadsFromTempDb", "12"}});
            close("Warnings");
        }
        runTime(actual, dop);
        const int rest = budget - 1;
        // Each case opens the operator's own element and leaves it open, so that the inputs are
        // written inside it; close(elements[k]) ends it after the recursion. Whatever else a case
        // opens it must close itself.
        switch (k) {
        case 0:
            open("NestedLoops", {{"Optimized", "0"}, {"WithUnorderedPrefetch", "1"}});
            columns("OuterReferences", 1 + below(2));
            break;
        case 1:
            open("Hash", {});
            empty("DefinedValues", {});
            columns("HashKeysBuild", 1);
            columns("HashKeysProbe", 1);
            open("ProbeResidual", {});
            scalar("[Sales].[dbo].[Orders].[CustomerID] as [o].[CustomerID]=[Sales].[dbo].[Customers]."
                   "[CustomerID] as [c].[CustomerID]");
            close("ProbeResidual");
            break;
        case 2:
            open("Sort", {{"Distinct", "0"}});
            open("OrderBy", {});
            open("OrderByColumn", {{"Ascending", below(2) ? "true" : "false"}});
            columnRef();
            close("OrderByColumn");
            close("OrderBy");
            break;
        case 3:
            open("StreamAggregate", {});
            open("DefinedValues", {});
            open("DefinedValue", {});
            columnRef();
            open("ScalarOperator", {{"ScalarString", "Count(*)"}});
            empty("Aggregate", {{"AggType", "countstar"}, {"Distinct", "false"}});
            close("ScalarOperator");
            close("DefinedValue");
            close("DefinedValues");
            columns("GroupBy", 1 + below(2));
            break;
        case 4:
            open("ComputeScalar", {});
            open("DefinedValues", {});
            open("DefinedValue", {});
            // Computed columns carry just a name, Expr1000 to Expr1009, with no database, schema
            // or table, unlike the references columnRef() writes.
            empty("ColumnReference", {{"Column", "Expr100" + num(below(10))}});
            open("ScalarOperator", {{"ScalarString", "CONVERT_IMPLICIT(int,[Expr1002],0)"}});
            open("Convert", {{"DataType", "int"}, {"Style", "0"}, {"Implicit", "true"}});
            open("ScalarOperator", {});
            open("Identifier", {});
            empty("ColumnReference", {{"Column", "Expr1002"}});
            close("Identifier");
            close("ScalarOperator");
            close("Convert");
            close("ScalarOperator");
            close("DefinedValue");
            close("DefinedValues");
            break;
        default:
            open("Parallelism", {});
            break;
        }
        // Splits the remaining budget so that both inputs get at least one operator: a budget of
        // 10 leaves 9, the left input takes 1 to 8 and the right one the rest. A join with a
        // budget of 2 has only one operator left to give and is written with a single input.
        if (join && rest >= 2) {
            const int left = 1 + below(rest - 1);
            relOp(id, left, actual, dop, depth + 1);
            relOp(id, rest - left, actual, dop, depth + 1);
        } else {
            relOp(id, rest < 1 ? 1 : rest, actual, dop, depth + 1);
        }
        static const char* const elements[] = {"NestedLoops",     "Hash",          "Sort",
                                               "StreamAggregate", "ComputeScalar", "Parallelism"};
        close(elements[k]);
        close("RelOp");
    }

    // index counts from 0 and the ids written from 1. The operators argument is the budget for
    // relOp(), and a dop of 0 is written as it is in DegreeOfParallelism.
    void statement(int index, bool actual, int dop, int operators) {
        // The line breaks in StatementText are character references because an XML parser turns
        // literal line breaks in an attribute into spaces. The text is the same in every query,
        // while both hashes are drawn anew each time, so equal texts do not mean equal hashes.
        open("StmtSimple",
             {{"StatementCompId", num(index + 1)},
              {"StatementEstRows", num(below(100000))},
              {"StatementId", num(index + 1)},
              {"StatementOptmLevel", "FULL"},
              {"CardinalityEstimationModelVersion", "160"},
              {"StatementSubTreeCost", cost()},
              {"StatementText",
               "SELECT o.OrderID, c.Name, SUM(l.Quantity * l.UnitPrice) AS Total&#xD;&#xA;FROM dbo.Orders AS "
               "o&#xD;&#xA;JOIN dbo.Customers AS c ON c.CustomerID = o.CustomerID&#xD;&#xA;WHERE o.OrderDate "
               "&gt;= @from AND o.Status &lt;&gt; 9 AND c.Region = N&apos;North&apos;&#xD;&#xA;GROUP BY "
               "o.OrderID, c.Name"},
              {"StatementType", "SELECT"},
              {"QueryHash", hash()},
              {"QueryPlanHash", hash()},
              {"RetrievedFromCache", "true"},
              {"SecurityPolicyApplied", "false"}});
        empty("StatementSetOptions", {{"ANSI_NULLS", "true"},
                                      {"ANSI_PADDING", "true"},
                                      {"ANSI_WARNINGS", "true"},
                                      {"ARITHABORT", "true"},
                                      {"CONCAT_NULL_YIELDS_NULL", "true"},
                                      {"NUMERIC_ROUNDABORT", "false"},
                                      {"QUOTED_IDENTIFIER", "true"}});
        Attrs qp{{"DegreeOfParallelism", num(dop)},        {"MemoryGrant", num(1024 + below(90000))},
                 {"CachedPlanSize", num(16 + below(500))}, {"CompileTime", num(below(90))},
                 {"CompileCPU", num(below(90))},           {"CompileMemory", num(200 + below(4000))}};
        open("QueryPlan", qp);
        if (below(3) == 0) {
            open("Warnings", {});
            empty("PlanAffectingConvert",
                  {{"ConvertIssue", "Seek Plan"},
                   {"Expression", "CONVERT_IMPLICIT(nvarchar(20),[o].[Region],0)=[@p1]"}});
            close("Warnings");
        }
        if (below(3) == 0) {
            open("MissingIndexes", {});
            // Impact is a percentage from 0 to 99.99: a draw of 8734 gives 87.340000.
            open("MissingIndexGroup", {{"Impact", std::to_string(below(10000) / 100.0)}});
            open("MissingIndex", {{"Database", "[Sales]"}, {"Schema", "[dbo]"}, {"Table", table()}});
            // All three groups are always written, with one to three columns each. Names and ids
            // are drawn separately, so a column can turn up in several groups, or twice in one,
            // with different ids.
            for (const char* usage : {"EQUALITY", "INEQUALITY", "INCLUDE"}) {
                open("ColumnGroup", {{"Usage", usage}});
                for (int i = 0, n = 1 + below(3); i < n; ++i)
                    empty("Column",
                          {{"Name", std::string("[") + column() + "]"}, {"ColumnId", num(1 + below(9))}});
                close("ColumnGroup");
            }
            close("MissingIndex");
            close("MissingIndexGroup");
            close("MissingIndexes");
        }
        empty("MemoryGrantInfo", {{"SerialRequiredMemory", "512"},
                                  {"SerialDesiredMemory", "2048"},
                                  {"RequiredMemory", "1024"},
                                  {"DesiredMemory", "4096"},
                                  {"RequestedMemory", "4096"},
                                  {"GrantWaitTime", "0"},
                                  {"GrantedMemory", "4096"},
                                  {"MaxUsedMemory", "880"},
                                  {"MaxQueryMemory", "1310720"}});
        empty("OptimizerHardwareDependentProperties", {{"EstimatedAvailableMemoryGrant", "209715"},
                                                       {"EstimatedPagesCached", "52428"},
                                                       {"EstimatedAvailableDegreeOfParallelism", "4"},
                                                       {"MaxCompileMemory", "3391856"}});
        open("OptimizerStatsUsage", {});
        for (int i = 0, n = 2 + below(6); i < n; ++i)
            empty("StatisticsInfo", {{"Database", "[Sales]"},
                                     {"Schema", "[dbo]"},
                                     {"Table", table()},
                                     {"Statistics", "[_WA_Sys_0000000" + num(1 + below(9)) + "_2B3F6F97]"},
                                     {"ModificationCount", num(below(5000))},
                                     {"SamplingPercent", "100"},
                                     {"LastUpdate", "2024-05-17T02:14:09.87"}});
        close("OptimizerStatsUsage");
        // Waits and query times depend on the same flag as the counters in runTime(), so a plan
        // has both or neither in its queries.
        if (actual) {
            open("WaitStats", {});
            empty("Wait", {{"WaitType", "PAGEIOLATCH_SH"},
                           {"WaitTimeMs", num(below(90))},
                           {"WaitCount", num(below(900))}});
            empty("Wait",
                  {{"WaitType", "CXPACKET"}, {"WaitTimeMs", num(below(90))}, {"WaitCount", num(below(90))}});
            close("WaitStats");
            empty("QueryTimeStats", {{"CpuTime", num(below(9000))}, {"ElapsedTime", num(below(9000))}});
        }
        // Numbering starts again for each statement, so a NodeId is unique only within its own.
        // The counter is passed by reference through the whole recursion, which numbers a node
        // first, then its left input, then its right.
        int id = 0;
        relOp(id, operators, actual, dop, 0);
        open("ParameterList", {});
        // The value's own quotes are part of the text, written as entities like those in the
        // statement text. @from is the variable that the query text compares with OrderDate.
        empty("ColumnReference", {{"Column", "@from"},
                                  {"ParameterDataType", "datetime2(7)"},
                                  {"ParameterCompiledValue", "&apos;2024-04-17 09:12:55.1234567&apos;"}});
        close("ParameterList");
        close("QueryPlan");
        close("StmtSimple");
    }

    // Never reset after construction, so what a call writes depends on all the calls before it.
    std::uint64_t m_state;
    bool m_indented;
    // The number of elements now open: 0 before and after each plan. It is counted in the one-line
    // layout as well, where it has no effect on the output.
    int m_depth = 0;
    std::string m_out;
};

} // namespace orvek::PlanCorpus
