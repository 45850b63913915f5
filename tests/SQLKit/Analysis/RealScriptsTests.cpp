// Real-world shaped scripts: every built-in rule runs on each, and only the findings the script
// really deserves may appear.
#include "SQLKit/Analysis/OrvekRules.h"
#include "SQLKit/Analysis/SSDTRules.h"

#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>
#include <set>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::test;

namespace {

// The order, SSDT rules first, is also the order in which findings are collected, so an expected
// list with several entries has to follow it.
std::vector<BuiltInRule> builtIns() {
    std::vector<BuiltInRule> out = SSDTRules::all();
    for (const BuiltInRule& r : OrvekRules::all())
        out.push_back(r);
    return out;
}

// Holds look-alikes that must stay silent: the block comment mentions SELECT * and NOLOCK, and
// "@Since date = NULL" is a parameter default, not a comparison with NULL. @@ROWCOUNT is read
// directly after the SELECT, before another statement can reset it.
const char* procedure = R"(-- Returns the open orders of one customer, newest first.
CREATE OR ALTER PROCEDURE dbo.GetOpenOrders
    @CustomerId int,
    @Since date = NULL
AS
BEGIN
    SET NOCOUNT ON;

    /* Orders with their line totals; SELECT * and NOLOCK stay out. */
    SELECT o.OrderId, o.OrderDate, SUM(l.Quantity * l.UnitPrice) AS Total
    FROM dbo.Orders AS o
    INNER JOIN dbo.OrderLines AS l ON l.OrderId = o.OrderId
    WHERE o.CustomerId = @CustomerId
      AND (@Since IS NULL OR o.OrderDate >= @Since)
      AND o.Status <> N'Closed'
    GROUP BY o.OrderId, o.OrderDate
    ORDER BY o.OrderDate DESC;

    IF @@ROWCOUNT = 0
    BEGIN
        RAISERROR(N'No open orders for customer %d.', 10, 1, @CustomerId);
        RETURN 1;
    END;

    RETURN 0;
END
GO
)";

// UPDATE(Status) is a trigger function here, not an UPDATE statement. The left join is needed
// because an insert leaves the deleted table empty; the test for a NULL old status then keeps
// those rows.
const char* trigger = R"(CREATE TRIGGER dbo.trOrders_Audit
ON dbo.Orders
AFTER INSERT, UPDATE
AS
BEGIN
    SET NOCOUNT ON;
    IF UPDATE(Status)
    BEGIN
        INSERT INTO dbo.OrderAudit (OrderId, OldStatus, NewStatus, ChangedAt)
        SELECT i.OrderId, d.Status, i.Status, SYSUTCDATETIME()
        FROM inserted AS i
        LEFT JOIN deleted AS d ON d.OrderId = i.OrderId
        WHERE d.Status IS NULL OR d.Status <> i.Status;
    END
END
GO
)";

// The UPDATE SET has no WHERE of its own because it is a branch of MERGE, limited by the ON and
// WHEN MATCHED conditions. The row number keeps the newest price for each product, so a target row
// can't match two source rows.
const char* merge = R"(WITH Latest AS (
    SELECT p.ProductId, p.Price,
           ROW_NUMBER() OVER (PARTITION BY p.ProductId ORDER BY p.ChangedAt DESC) AS rn
    FROM staging.PriceChanges AS p
)
MERGE dbo.Products AS target
USING (SELECT ProductId, Price FROM Latest WHERE rn = 1) AS source
    ON target.ProductId = source.ProductId
WHEN MATCHED AND target.Price <> source.Price THEN
    UPDATE SET target.Price = source.Price, target.UpdatedAt = SYSUTCDATETIME()
WHEN NOT MATCHED BY TARGET THEN
    INSERT (ProductId, Price, UpdatedAt) VALUES (source.ProductId, source.Price, SYSUTCDATETIME());
GO
)";

// The one script with an expected finding. The cursor is local, fast-forward, closed and
// deallocated, yet OV014 must still report it, once and on its name in the declaration, not at
// each later use.
const char* cursor = R"(DECLARE @name sysname, @sql nvarchar(max);
DECLARE tables_cursor CURSOR LOCAL FAST_FORWARD FOR
    SELECT s.name + N'.' + t.name
    FROM sys.tables AS t
    JOIN sys.schemas AS s ON s.schema_id = t.schema_id
    WHERE t.is_ms_shipped = 0;
OPEN tables_cursor;
FETCH NEXT FROM tables_cursor INTO @name;
WHILE @@FETCH_STATUS = 0
BEGIN
    SET @sql = N'UPDATE STATISTICS ' + @name + N' WITH FULLSCAN;';
    EXEC sys.sp_executesql @sql;
    FETCH NEXT FROM tables_cursor INTO @name;
END
CLOSE tables_cursor;
DEALLOCATE tables_cursor;
)";

// Each GO ends a batch and the life of its variables, so @batch and @id are declared in the batch
// that uses them. The semicolon after ROLLBACK TRANSACTION matters: without it THROW would be read
// as a transaction name. The last batch passes @id to a statement held in a string, so the query
// text is a literal to the rules.
const char* batches = R"(SET XACT_ABORT ON;
GO
IF OBJECT_ID(N'tempdb..#work') IS NOT NULL DROP TABLE #work;
CREATE TABLE #work (Id int NOT NULL PRIMARY KEY, Amount decimal(18, 2) NOT NULL);
INSERT INTO #work (Id, Amount)
SELECT TOP (100) o.OrderId, o.Amount
FROM dbo.Orders AS o
WHERE o.CreatedAt >= DATEADD(day, -30, SYSUTCDATETIME())
ORDER BY o.CreatedAt DESC;
GO
DECLARE @batch int = 500, @done int = 0;
BEGIN TRY
    BEGIN TRANSACTION;
    WHILE 1 = 1
    BEGIN
        DELETE TOP (@batch) FROM dbo.OrderArchive WHERE ArchivedAt < DATEADD(year, -7, SYSUTCDATETIME());
        SET @done = @done + @@ROWCOUNT;
        IF @@ROWCOUNT < @batch BREAK;
    END
    COMMIT TRANSACTION;
END TRY
BEGIN CATCH
    IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;
    THROW;
END CATCH;
PRINT CONCAT(N'Deleted ', @done, N' rows');
GO
DECLARE @id int = 42;
EXEC sys.sp_executesql N'SELECT o.OrderId, o.Amount FROM dbo.Orders AS o WHERE o.OrderId = @id', N'@id int', @id = @id;
GO
)";

// The star in COUNT_BIG(*) is an argument, not a column list. SUM over no rows yields NULL, which
// ISNULL turns into 0. The GO between the two is required, as CREATE FUNCTION must be the first
// statement of its batch.
const char* viewAndFunction = R"(CREATE VIEW dbo.vCustomerTotals
WITH SCHEMABINDING
AS
SELECT c.CustomerId, c.Name, COUNT_BIG(*) AS Orders
FROM dbo.Customers AS c
JOIN dbo.Orders AS o ON o.CustomerId = c.CustomerId
GROUP BY c.CustomerId, c.Name;
GO
CREATE FUNCTION dbo.fnOrderTotal (@OrderId int)
RETURNS decimal(18, 2)
WITH SCHEMABINDING
AS
BEGIN
    DECLARE @total decimal(18, 2);
    SELECT @total = SUM(l.Quantity * l.UnitPrice)
    FROM dbo.OrderLines AS l
    WHERE l.OrderId = @OrderId;
    RETURN ISNULL(@total, 0);
END
GO
)";

} // namespace

TEST(RealScripts, NoRuleFiresFalsely) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> expected; // "rule id: marked text"
    };
    const Case cases[] = {
        {"procedure", procedure, {}}, {"trigger", trigger, {}},
        {"merge", merge, {}},         {"cursor", cursor, {"OV014: tables_cursor"}},
        {"batches", batches, {}},     {"view and function", viewAndFunction, {}},
    };
    // The snapshot names a default schema and nothing else, so none of the scripts' tables are in
    // it.
    SchemaSnapshot schema;
    schema.defaultSchema = u"dbo"_s;
    for (const Case& k : cases) {
        const QString text = QString::fromUtf8(k.text);
        // Each script runs twice, without a snapshot and with the nearly empty one, against the
        // same expected list. A schema rule that reported each table it can't find would fail the
        // second pass.
        for (const auto& snapshot : {std::optional<SchemaSnapshot>(), std::optional(schema)}) {
            const AnalysisContext context(text, snapshot);
            std::vector<std::string> found;
            for (const BuiltInRule& rule : builtIns())
                for (const AnalysisFinding& f : rule.check(context))
                    found.push_back(str(f.ruleID + u": "_s + context.slice(f.range)));
            // Whole vectors are compared, so a finding that is reported twice or out of order
            // fails as well as a false one.
            EXPECT_EQ(found, k.expected) << k.name;
        }
    }
}

TEST(RealScripts, EveryFindingAndFixLiesInsideTheText) {
    // Packs many faults into a few lines so that a wide range of rules fires, among them a
    // procedure in mid-script and a GOTO without its label.
    const QString text = QString::fromUtf8(
        "SELECT * FROM Orders WITH (NOLOCK) WHERE Id = NULL AND YEAR(d) = 2024 AND n LIKE '%x'\n"
        "DELETE FROM Lines\nDECLARE @x varchar = 5, @unused int\nEXEC(@x)\nSELECT @@IDENTITY\n"
        "CREATE PROCEDURE sp_x AS SELECT TOP 1 a FROM b, c ORDER BY 1\nGO\nBEGIN TRAN\nGOTO x\n");
    const AnalysisContext context(text);
    // Collects distinct rule IDs, so a rule that fires several times counts once.
    std::set<QString> fired;
    for (const BuiltInRule& rule : builtIns()) {
        for (const AnalysisFinding& f : rule.check(context)) {
            fired.insert(f.ruleID);
            // An empty range is allowed, also at the very end of the text; a reversed one is not.
            EXPECT_TRUE(f.range.start >= 0 && f.range.start <= f.range.end && f.range.end <= text.size());
            if (!f.fix) continue;
            for (const AnalysisEdit& e : f.fix->edits)
                EXPECT_TRUE(e.range.start >= 0 && e.range.start <= e.range.end && e.range.end <= text.size());
        }
    }
    // Without this floor the test would pass if no rule fired, since the range checks run just for
    // findings.
    EXPECT_GE(fired.size(), 15u);
}
