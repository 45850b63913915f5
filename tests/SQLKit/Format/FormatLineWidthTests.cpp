// The maximum line width over what select lists alone used to respect: rows of VALUES, long
// expressions, calls inside calls and CASE. Lines stay within the width (but for a token longer than
// it), a row that fits its line stays whole, and the meaning guard passes in every style.
#include "FormatTestText.h"
#include "SQLKit/Format/SQLFormatter.h"

#include <gtest/gtest.h>
#include <string>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// Sets only the style and the width, so the remaining options, such as keyword case, keep the
// defaults of FormatOptions. Both passes of a stability check must get the same width here, or the
// second would lay the text out anew. The default of 100 is what the exact expected texts below
// are written for.
FormatOptions widthOptions(SQLFormatStyle style, int width = 100) {
    FormatOptions options;
    options.style = style;
    options.maxLineWidth = width;
    return options;
}

// Builds a row purely from its number, so a test can rebuild any row and search the output for it.
// For that to match, the blanks here must be the ones the formatter prints: one after each comma
// and none inside the brackets. Row 468 gets area 468 % 4 = 0, N'Backup', and priority 468 % 250 =
// 218. `n` must not be negative, since % would then give an index below zero.
QString rowText(int n) {
    const QString areas[] = {u"Backup"_s, u"Security"_s, u"Performance"_s, u"Reliability"_s};
    // The longest rows have three-digit numbers and an area of 11 letters, as row 102 does: 92
    // characters. In the river style seven columns stand before the row and a comma after it,
    // which makes exactly 100. A longer text or a higher row count could push rows past the width
    // and break the test that expects them whole.
    const QString id = QString::number(n);
    return u"("_s + id + u", N'"_s + areas[n % 4] + u"', N'Finding "_s + id + u" of the nightly check', "_s +
           QString::number(n % 250) + u", 'https://example.org/c/"_s + id + u"')"_s;
}

// A health-check script's findings table: 468 rows, one per line, as such scripts are written.
QString findingsScript(int rows = 468) {
    // The header takes two lines and each row one, so the default of 468 rows gives 470 lines of
    // input.
    QString text = u"INSERT INTO #Findings (CheckID, Area, Finding, Priority, URL)\nVALUES\n"_s;
    // Rows count from 1 up to and including `rows`. Each but the last ends in a comma and the last
    // in a semicolon, so at least one row is needed for a complete statement.
    for (int n = 1; n <= rows; ++n)
        text += u"    "_s + rowText(n) + (n < rows ? u",\n"_s : u";\n"_s);
    return text;
}

// Each line of `text` longer than `width` holds a single token that is longer than the width itself.
void expectWithinWidth(const QString& text, int width, const std::string& label) {
    // Lengths are counted in QString's UTF-16 units, without the line break, and a line of exactly
    // `width` passes.
    for (const QString& line : text.split(u'\n')) {
        if (line.size() <= width) continue;
        // Words between blanks stand in for tokens here, so no lexer is needed. A string literal
        // with blanks in it counts by its longest piece, not as a whole: N'the second value' is
        // three short words and excuses nothing.
        bool longToken = false;
        // The bound is eight under the width, as a token slightly shorter than the width can still
        // overrun it once indentation and punctuation are added. At width 100 a word of 93
        // characters excuses its line, at width 60 one of 53.
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts))
            longToken = longToken || word.size() > width - 8;
        EXPECT_TRUE(longToken) << label << ": a line of " << line.size() << " characters\n"
                               << line.toStdString();
    }
}

} // namespace

// Each input outgrows its width in another way: between rows, inside one row, inside nested calls,
// inside CASE, or in chains of operands and arguments. The test checks only line lengths and that
// a second pass changes nothing; the exact layouts are pinned by the tests further down.
TEST(FormatLineWidth, ListsAndExpressionsStayWithinTheWidthInEveryStyle) {
    struct Case {
        const char* name;
        QString text;
        // Cases that leave this out are formatted and measured at 100; the last one sets 60. The
        // same value must reach both the formatter and expectWithinWidth.
        int width = 100;
    };
    // Adjacent literals are joined by the compiler, and a piece without a prefix takes on the u of
    // its neighbours, so one u and one closing _s are enough for the whole text. In the last case
    // even the shortest row is longer than 60 characters, so every row has to be broken inside,
    // and none of its words is long enough to excuse a line.
    const Case cases[] = {
        {"468 rows", findingsScript()},
        {"five short rows",
         u"INSERT INTO #Severity (Level, Name, Weight)\nVALUES (1, N'Informational', 0.10), (2, N'Low "
         u"priority', "
         "0.25), (3, N'Medium', 0.50), (4, N'High priority', 0.75), (5, N'Critical', 1.00);\n"_s},
        {"a row longer than the width",
         u"INSERT INTO dbo.Target (ColumnNumberOne, ColumnNumberTwo, ColumnNumberThree, ColumnNumberFour, "
         "ColumnNumberFive) VALUES (N'the first value of a long row', N'the second value', 3, 4, "
         "N'and the fifth value, long enough to pass the width');\n"_s},
        {"rows of calls inside calls",
         u"INSERT INTO #Sizes (Name, Size) VALUES (N'data', CONVERT(decimal(19, 2), ROUND(SUM(CAST(f.size AS "
         "bigint)) * 8 / 1024.0, 2))), (N'log', CONVERT(decimal(19, 2), ROUND(SUM(CAST(l.size AS bigint)) * "
         "8 / "
         "1024.0, 2))), (N'tempdb', COALESCE(NULLIF(LTRIM(RTRIM(REPLACE(@name, N'_', N' '))), N''), N'none'));\n"_s},
        {"a long CASE",
         u"SELECT CASE WHEN s.avg_fragmentation_in_percent > 30 THEN N'REBUILD' WHEN "
         "s.avg_fragmentation_in_percent > 5 THEN N'REORGANIZE' WHEN s.page_count < 1000 THEN N'too small to "
         "matter' ELSE N'leave it' END AS Action, s.page_count FROM sys.dm_db_index_physical_stats(DB_ID(), "
         "NULL, NULL, NULL, 'LIMITED') AS s;\n"_s},
        {"long expressions",
         u"SELECT CONCAT(N'Database ', QUOTENAME(d.name), N' has ', CAST(COUNT(*) AS nvarchar(20)), N' files "
         u"of "
         "which ', CAST(SUM(CASE WHEN f.type = 1 THEN 1 ELSE 0 END) AS nvarchar(20)), N' are logs') AS "
         "Summary "
         "FROM sys.databases AS d JOIN sys.master_files AS f ON f.database_id = d.database_id GROUP BY "
         "d.name;\n"
         "EXEC dbo.usp_DoSomething @FirstParameter = 1, @SecondParameter = N'two', @ThirdParameter = 3.0, "
         "@FourthParameter = NULL, @Fifth = 5;\n"
         "SET @sql = N'SELECT * FROM ' + QUOTENAME(@schema) + N'.' + QUOTENAME(@table) + N' WHERE ' + "
         "QUOTENAME(@column) + N' = @value AND 1 = 1';\n"_s},
        {"a narrower width", findingsScript(40), 60},
    };
    // Every case runs in every style, and the label names both, since a failure inside these loops
    // could not be placed otherwise.
    for (const Case& c : cases) {
        for (SQLFormatStyle style : allSQLFormatStyles) {
            const std::string label = std::string(c.name) + " / " + rawValue(style).toStdString();
            const auto once = SQLFormatter::format(c.text, widthOptions(style, c.width));
            // This has to be an ASSERT: the lines after it dereference the result, which is
            // undefined when it holds an error. It leaves the whole test, so later cases do not
            // run, while the EXPECT checks below let the loop go on.
            ASSERT_TRUE(once.has_value()) << label << ": " << once.error().description().toStdString();
            expectWithinWidth(*once, c.width, label);
            // The second pass reads the broken lines as its input. If a break made by the first
            // pass were taken for something the user wrote, the text would shift here.
            const auto twice = SQLFormatter::format(*once, widthOptions(style, c.width));
            ASSERT_TRUE(twice.has_value()) << label;
            EXPECT_EQ(twice->toStdString(), once->toStdString()) << label;
        }
    }
}

// A row that fits its line is never broken: each of the 468 rows stands whole on a line of its own.
TEST(FormatLineWidth, RowsThatFitKeepTheirLines) {
    // Two checks work together: the line count shows that rows were not gathered on shared lines,
    // and the search shows that sampled rows were not cut.
    for (SQLFormatStyle style : allSQLFormatStyles) {
        const auto out = SQLFormatter::format(findingsScript(), widthOptions(style));
        ASSERT_TRUE(out.has_value()) << rawValue(style).toStdString();
        // The output ends in a line feed, so split gives one empty entry after the last row, and
        // that entry counts below.
        const QStringList lines = out->split(u'\n');
        // The bound is the count of the river style, which sets the first row on the line of
        // VALUES: one INSERT line, 468 row lines and the empty last entry make 470. Styles with
        // VALUES on its own line have more.
        EXPECT_GE(lines.size(), 470) << rawValue(style).toStdString();
        // Ten rows are sampled: 1, 48, 95 and so on up to 424. As 47 is odd, the remainders by 4
        // run through 1, 0, 3 and 2, so all four area names take part.
        for (int n = 1; n <= 468; n += 47) {
            const QString row = rowText(n);
            // Looks for the row anywhere in a line, because indentation and the comma before or
            // after it differ by style. A row broken over two lines is found in neither.
            const bool whole =
                std::ranges::any_of(lines, [&](const QString& line) { return line.contains(row); });
            EXPECT_TRUE(whole) << rawValue(style).toStdString() << ": row " << n;
        }
    }
}

// Pins the exact layout at width 100. Expected texts must match to the last blank and end in a
// line feed, though the inputs have none after their semicolon.
TEST(FormatLineWidth, RowsTooLongForOneLineGoOneToALine) {
    using S = SQLFormatStyle;
    // Each row is short, 27 characters at most, but on one line VALUES and all five rows would
    // take 138. That is over 100, so the rows must part while none of them needs to be broken
    // inside.
    const QString text =
        u"INSERT INTO #Severity (Level, Name, Weight)\nVALUES (1, N'Informational', 0.10), (2, N'Low "
        "priority', 0.25), (3, N'Medium', 0.50), (4, N'High priority', 0.75), (5, N'Critical', "
        "1.00);"_s;
    // The counterpart that fits: VALUES with both rows takes 26 characters, so the rows must not
    // be set on lines of their own.
    const QString shortRows = u"INSERT INTO #t (a, b) VALUES (1, 'x'), (2, 'y');"_s;
    struct Case {
        QString text;
        S style;
        const char* expected;
    };
    // Standard and compact agree on this input. Leading commas indent the first row by six, so
    // that it lines up with the rows after "    , ". River lines rows up at column seven, behind
    // "VALUES ". Indented gives VALUES a line of its own even when the rows fit. In the last two
    // cases the comment alone forces the rows apart, as a "--" comment runs to the end of its line
    // and nothing could follow it there.
    const Case cases[] = {
        {text, S::standard,
         "INSERT INTO #Severity (Level, Name, Weight)\nVALUES\n    (1, N'Informational', 0.10),\n    (2, "
         "N'Low "
         "priority', 0.25),\n    (3, N'Medium', 0.50),\n    (4, N'High priority', 0.75),\n    (5, "
         "N'Critical', "
         "1.00);\n"},
        {text, S::compact,
         "INSERT INTO #Severity (Level, Name, Weight)\nVALUES\n    (1, N'Informational', 0.10),\n    (2, "
         "N'Low "
         "priority', 0.25),\n    (3, N'Medium', 0.50),\n    (4, N'High priority', 0.75),\n    (5, "
         "N'Critical', "
         "1.00);\n"},
        {text, S::leadingCommas,
         "INSERT INTO #Severity (Level, Name, Weight)\nVALUES\n      (1, N'Informational', 0.10)\n    , (2, "
         "N'Low "
         "priority', 0.25)\n    , (3, N'Medium', 0.50)\n    , (4, N'High priority', 0.75)\n    , (5, "
         "N'Critical', "
         "1.00);\n"},
        {text, S::river,
         "INSERT INTO #Severity (Level, Name, Weight)\nVALUES (1, N'Informational', 0.10),\n       (2, N'Low "
         "priority', 0.25),\n       (3, N'Medium', 0.50),\n       (4, N'High priority', 0.75),\n       (5, "
         "N'Critical', 1.00);\n"},
        {text, S::indented,
         "INSERT INTO\n    #Severity (Level, Name, Weight)\nVALUES\n    (1, N'Informational', 0.10),\n    "
         "(2, "
         "N'Low priority', 0.25),\n    (3, N'Medium', 0.50),\n    (4, N'High priority', 0.75),\n    (5, "
         "N'Critical', 1.00);\n"},
        // Rows that fit stay on the keyword's line.
        {shortRows, S::standard, "INSERT INTO #t (a, b)\nVALUES (1, 'x'), (2, 'y');\n"},
        {shortRows, S::river, "INSERT INTO #t (a, b)\nVALUES (1, 'x'), (2, 'y');\n"},
        {shortRows, S::indented, "INSERT INTO\n    #t (a, b)\nVALUES\n    (1, 'x'), (2, 'y');\n"},
        // A comment between rows keeps its line.
        {u"INSERT INTO #t (a, b) VALUES (1, 'x'), -- the first\n(2, 'y');"_s, S::standard,
         "INSERT INTO #t (a, b)\nVALUES\n    (1, 'x'), -- the first\n    (2, 'y');\n"},
        {u"INSERT INTO #t (a, b) VALUES (1, 'x')\n-- the second\n, (2, 'y');"_s, S::leadingCommas,
         "INSERT INTO #t (a, b)\nVALUES\n      (1, 'x')\n      -- the second\n    , (2, 'y');\n"},
    };
    // These inputs are formatted once only; stability of the five-row text is covered by the width
    // test above, which runs the same rows twice.
    for (const Case& c : cases) {
        const auto out = SQLFormatter::format(c.text, widthOptions(c.style));
        ASSERT_TRUE(out.has_value()) << c.text.toStdString();
        EXPECT_EQ(out->toStdString(), std::string(c.expected)) << rawValue(c.style).toStdString();
    }
}

// A comment that stood on a line of its own in a list keeps a line of its own, in front of the item
// it was written above, in every style; one written after an item on its line stays there.
TEST(FormatLineWidth, OwnLineCommentsInListsKeepTheirLines) {
    using S = SQLFormatStyle;
    // Here the comma comes after the comment, at the head of the next item, and the last comment
    // shares its item's line.
    const QString leading = u"SELECT 170 AS [CheckID]\n    -- see note\n    , 180 AS [CheckID]\n"
                            "    , 190 AS [CheckID] -- the last one\nFROM #Checks;"_s;
    // Here the comma comes before the comment, and there is also a comment below the last item,
    // which has no item after it to stand in front of.
    const QString trailing =
        u"SELECT 170 AS [CheckID],\n    -- see note\n    180 AS [CheckID], -- same line\n"
        "    190 AS [CheckID]\n    -- below the last\nFROM #Checks;"_s;
    struct Case {
        QString text;
        S style;
        const char* expected;
    };
    // Where the comma stands decides the result. With `leading`, standard and river keep ", 180"
    // behind the comment, since the comma was written after it, yet print the next comma at the
    // line's end. With `trailing`, the leading comma style moves the comma past the comment, so
    // "170, -- see note, 180" becomes 170, then the note, then ", 180". That is the one change of
    // token order to expect here.
    const Case cases[] = {
        {leading, S::leadingCommas,
         "SELECT\n      170 AS [CheckID]\n      -- see note\n    , 180 AS [CheckID]\n    , 190 AS [CheckID] "
         "-- "
         "the last one\nFROM #Checks;\n"},
        {leading, S::standard,
         "SELECT\n    170 AS [CheckID]\n    -- see note\n    , 180 AS [CheckID],\n    190 AS [CheckID] -- "
         "the "
         "last one\nFROM #Checks;\n"},
        {leading, S::river,
         "SELECT 170 AS [CheckID]\n       -- see note\n       , 180 AS [CheckID],\n       190 AS [CheckID] "
         "-- "
         "the last one\n  FROM #Checks;\n"},
        {trailing, S::leadingCommas,
         "SELECT\n      170 AS [CheckID]\n      -- see note\n    , 180 AS [CheckID] -- same line\n    , 190 "
         "AS "
         "[CheckID]\n      -- below the last\nFROM #Checks;\n"},
        {trailing, S::standard,
         "SELECT\n    170 AS [CheckID],\n    -- see note\n    180 AS [CheckID], -- same line\n    190 AS "
         "[CheckID]\n    -- below the last\nFROM #Checks;\n"},
        {trailing, S::compact,
         "SELECT\n    170 AS [CheckID],\n    -- see note\n    180 AS [CheckID], -- same line\n    190 AS "
         "[CheckID]\n    -- below the last\nFROM #Checks;\n"},
        {trailing, S::river,
         "SELECT 170 AS [CheckID],\n       -- see note\n       180 AS [CheckID], -- same line\n       190 AS "
         "[CheckID]\n       -- below the last\n  FROM #Checks;\n"},
        {trailing, S::indented,
         "SELECT\n    170 AS [CheckID],\n    -- see note\n    180 AS [CheckID], -- same line\n    190 AS "
         "[CheckID]\n    -- below the last\nFROM\n    #Checks;\n"},
    };
    for (const Case& c : cases) {
        const auto once = SQLFormatter::format(c.text, widthOptions(c.style));
        ASSERT_TRUE(once.has_value()) << rawValue(c.style).toStdString();
        EXPECT_EQ(once->toStdString(), std::string(c.expected)) << rawValue(c.style).toStdString();
        // The outputs place commas and comments differently from the inputs, so the second pass
        // shows that the new arrangement is read as the same own-line and same-line comments.
        const auto twice = SQLFormatter::format(*once, widthOptions(c.style));
        ASSERT_TRUE(twice.has_value()) << rawValue(c.style).toStdString();
        EXPECT_EQ(twice->toStdString(), once->toStdString()) << rawValue(c.style).toStdString();
    }
}

namespace {

// Procedure statements as long as real ones get: conditions on subqueries with joins (an IF or WHILE
// is laid out as one run of tokens, broken where it outgrows the width), procedure calls with many
// named arguments, assignments of long expressions, transactions.
const char* const longProcedures[] = {
    "CREATE OR ALTER PROCEDURE dbo.usp_ArchiveClosedOrders @CutoffDate datetime2 = NULL, @BatchSize int = "
    "5000, @DryRun bit = 0\nAS\nBEGIN\n    SET NOCOUNT ON;\n"
    "    IF EXISTS (SELECT 1 FROM dbo.Orders AS o INNER JOIN dbo.Customers AS c ON c.CustomerID = "
    "o.CustomerID "
    "LEFT OUTER JOIN dbo.OrderNotes AS n ON n.OrderID = o.OrderID WHERE o.ClosedAt IS NOT NULL AND "
    "o.ClosedAt < @CutoffDate AND c.Region NOT IN (N'EU', N'UK') AND n.NoteID IS NULL GROUP BY o.CustomerID "
    "HAVING COUNT(*) > 10) EXEC dbo.usp_WriteAuditEntry @Source = N'archive', @Message = N'closed orders "
    "found', @Severity = 1, @RaiseAlert = 0;\n"
    "    WHILE EXISTS (SELECT TOP (1) 1 FROM dbo.Orders AS o CROSS APPLY dbo.fn_OrderTotals(o.OrderID) AS t "
    "OUTER APPLY (SELECT TOP (1) s.ShippedAt FROM dbo.Shipments AS s WHERE s.OrderID = o.OrderID ORDER BY "
    "s.ShippedAt DESC) AS last WHERE o.ClosedAt < @CutoffDate AND t.Total NOT BETWEEN 0 AND 10 AND "
    "o.Reference NOT LIKE N'TEST%')\n"
    "    BEGIN\n"
    "        BEGIN TRANSACTION;\n"
    "        EXECUTE dbo.usp_MoveOrdersToArchive @CutoffDate = @CutoffDate, @BatchSize = @BatchSize, "
    "@MovedCount = @Moved OUTPUT, @DryRun = @DryRun, @CallerName = N'usp_ArchiveClosedOrders';\n"
    "        SET @TotalMoved += @Moved; SET @Message = N'moved ' + CAST(@TotalMoved AS nvarchar(20)) + N' "
    "orders so far, the last batch of ' + CAST(@Moved AS nvarchar(20)) + N' rows';\n"
    "        IF @Moved = 0 OR @DryRun = 1 OR @TotalMoved >= @BatchSize * 100 BEGIN ROLLBACK TRANSACTION; "
    "BREAK; END\n"
    "        COMMIT TRANSACTION;\n"
    "    END\n"
    "END\n",
    "CREATE PROCEDURE dbo.usp_RebuildReport @ReportDate date, @ServerName sysname = @@SERVERNAME\nAS\n"
    "    IF NOT EXISTS (SELECT 1 FROM dbo.ReportRuns AS r INNER LOOP JOIN dbo.Reports AS p ON p.ReportID = "
    "r.ReportID FULL OUTER JOIN dbo.ReportOwners AS w ON w.OwnerID = p.OwnerID WHERE r.RunDate = "
    "@ReportDate AND w.OwnerID IS NOT NULL AND p.Kind NOT IN (1, 2, 3) UNION ALL SELECT 1 FROM "
    "dbo.ReportQueue AS q RIGHT OUTER JOIN dbo.Reports AS p2 ON p2.ReportID = q.ReportID WHERE q.Day = "
    "@ReportDate)\n"
    "        EXEC dbo.usp_QueueReportRun @ReportDate = @ReportDate, @ServerName = @ServerName, @Priority = "
    "5, "
    "@RequestedBy = N'scheduler', @Notify = 1, @NotifyAddress = N'dba-team@example.org';\n"
    "    IF (SELECT COUNT(*) FROM (SELECT ROW_NUMBER() OVER (PARTITION BY r.ReportID ORDER BY r.RunDate "
    "DESC) "
    "AS rn FROM dbo.ReportRuns AS r LEFT JOIN dbo.Reports AS p ON p.ReportID = r.ReportID) AS x WHERE x.rn "
    "> 30) > 0 EXECUTE dbo.usp_PruneReportRuns @KeepLast = 30, @ReportDate = @ReportDate, @ServerName = "
    "@ServerName;\n"
    "    DECLARE @ArchiveSql nvarchar(max) = N'INSERT INTO archive.Orders (OrderID, CustomerID, ClosedAt) "
    "SELECT "
    "OrderID, CustomerID, ClosedAt FROM dbo.Orders WHERE ClosedAt < @CutoffDate';\n"
    "    SET @ArchiveSql = N'DELETE FROM dbo.Orders WHERE ClosedAt < @CutoffDate AND OrderID IN (SELECT "
    "OrderID "
    "FROM archive.Orders)';\n"
    "    WAITFOR DELAY '00:00:05'; BEGIN DISTRIBUTED TRANSACTION; SAVE TRANSACTION BeforeUpdate; UPDATE "
    "dbo.Reports SET LastRun = @ReportDate WHERE ReportID IN (SELECT ReportID FROM dbo.ReportRuns); "
    "COMMIT TRAN;\n",
    // A maintenance job's shapes: bodies without BEGIN, ordered-set aggregates, collations, index and
    // backup options given with "=", string concatenation.
    "CREATE PROCEDURE dbo.usp_IndexReport @DatabaseName sysname, @Threshold decimal(5, 2) = 30.0\nAS\n"
    "    IF OBJECT_ID(N'tempdb..#IndexFragmentation') IS NOT NULL DROP TABLE #IndexFragmentation;\n"
    "    IF @Threshold > 0 INSERT INTO dbo.IndexFragmentationHistory (DatabaseName, TableName, "
    "Fragmentation) "
    "SELECT @DatabaseName, s.TableName, s.Fragmentation FROM #stats AS s INNER JOIN sys.indexes AS i ON "
    "i.object_id = s.object_id AND i.index_id = s.index_id WHERE s.Fragmentation >= @Threshold;\n"
    "    WHILE @@FETCH_STATUS = 0 DELETE FROM dbo.IndexFragmentationHistory WHERE CollectedAt < DATEADD(DAY, "
    "-30, SYSDATETIME()) AND DatabaseName COLLATE SQL_Latin1_General_CP1_CI_AS = @DatabaseName;\n"
    "    SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY s.avg_fragmentation_in_percent) OVER (PARTITION "
    "BY s.database_id) AS median_fragmentation, STRING_AGG(i.name, N', ') WITHIN GROUP (ORDER BY i.name) AS "
    "index_names, t.name COLLATE Latin1_General_100_CI_AS_SC_UTF8 || N'.' || i.name COLLATE "
    "Latin1_General_100_CI_AS_SC_UTF8 AS full_name FROM sys.dm_db_index_physical_stats(DB_ID(), NULL, NULL, "
    "NULL, 'LIMITED') AS s INNER JOIN sys.indexes AS i ON i.object_id = s.object_id;\n"
    "    CREATE NONCLUSTERED INDEX IX_IndexFragmentationHistory_DatabaseName ON "
    "dbo.IndexFragmentationHistory "
    "(DatabaseName, CollectedAt) INCLUDE (Fragmentation) WITH FILLFACTOR = 90;\n"
    "    ALTER INDEX ALL ON dbo.IndexFragmentationHistory REBUILD WITH (FILLFACTOR = 90, SORT_IN_TEMPDB = "
    "ON, ONLINE = ON, DATA_COMPRESSION = PAGE);\n"
    "    CREATE CERTIFICATE ReportCertificate FROM FILE = N'/var/opt/mssql/backup/ReportCertificate.cer' "
    "WITH PRIVATE KEY (FILE = N'/var/opt/mssql/backup/ReportCertificate.key', DECRYPTION BY PASSWORD = "
    "N'secret');\n"
    "    BACKUP DATABASE Reporting TO DISK = N'/var/opt/mssql/backup/Reporting.bak' WITH COMPRESSION, "
    "ENCRYPTION (ALGORITHM = AES_256, SERVER CERTIFICATE = ReportCertificate), STATS = 10;\n"
    "    SET @Message ||= N'rebuilt ' || @DatabaseName || N' at ' || CONVERT(nvarchar(30), SYSDATETIME(), "
    "126);\n",
    // Routines of one statement without BEGIN, written on one logical line.
    "CREATE TRIGGER dbo.trg_Orders_Audit ON dbo.Orders AFTER INSERT, UPDATE AS INSERT INTO dbo.OrderAudit "
    "(OrderID, ChangedAt, ChangedBy, Reason) VALUES (1, SYSDATETIME(), ORIGINAL_LOGIN(), N'changed');\n"
    "GO\n"
    "CREATE PROCEDURE dbo.usp_DropStagingTables_WithAVeryLongNameIndeed AS DROP TABLE IF EXISTS "
    "staging.OrderLinesImportedFromTheWarehouse, staging.OrdersImportedFromTheWarehouse;\n"
    "GO\n"
    "CREATE PROCEDURE dbo.usp_PurgeOrderAuditOlderThanAYear_ForTheNightlyJob AS DELETE FROM "
    "dbo.OrderAuditHistoryKeptForCompliance WHERE ChangedAt < DATEADD(YEAR, -1, SYSDATETIME());\n",
};

// The words that never end a line (the first of a keyword of several words, or EXEC), and the pairs
// whose words must share one.
const char* const neverLast[] = {"INNER",   "LEFT",    "RIGHT",     "FULL",    "CROSS",  "OUTER",
                                 "GROUP",   "ORDER",   "PARTITION", "UNION",   "IS",     "EXEC",
                                 "EXECUTE", "WAITFOR", "SET",       "DECLARE", "WITHIN", "COLLATE"};
// The binary operators, which stay with their right operand.
const char* const operatorsNeverLast[] = {"+",  "-", "*", "/",  "%",  "=",  "<>",
                                          "!=", "<", ">", "<=", ">=", "||", "||="};
// These are looked for at the start of a line, the operators above at the end of one. So "+" or
// "||" may open a line together with its right operand, but a comparison may stand on neither side
// of a break.
const char* const comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
// Pairs are for words that cannot be judged alone. BEGIN may well end a line when it opens a
// block, but not when TRANSACTION comes next. A pair counts as split only if its first word ends
// one line and its second starts the next.
const std::pair<const char*, const char*> onOneLine[] = {
    {"NOT", "IN"},
    {"NOT", "EXISTS"},
    {"NOT", "LIKE"},
    {"NOT", "BETWEEN"},
    {"NOT", "NULL"},
    {"BEGIN", "TRAN"},
    {"BEGIN", "TRANSACTION"},
    {"BEGIN", "DISTRIBUTED"},
    {"DISTRIBUTED", "TRANSACTION"},
    {"COMMIT", "TRAN"},
    {"COMMIT", "TRANSACTION"},
    {"ROLLBACK", "TRANSACTION"},
    {"SAVE", "TRANSACTION"},
    {"LOOP", "JOIN"},
    {"INSERT", "INTO"},
    {"DELETE", "FROM"},
    {"DROP", "TABLE"},
    {"CREATE", "NONCLUSTERED"},
    {"NONCLUSTERED", "INDEX"},
    {"ALTER", "INDEX"},
    {"OR", "ALTER"},
    {"IF", "EXISTS"},
};

// Where `text` breaks a line inside a keyword, after EXEC, after an operator or inside
// "@name = value"; empty when nowhere.
std::string splitKeyword(const QString& text) {
    // Works on plain lines and words, not on tokens, so the contents of strings and comments are
    // judged like code. The scripts above suit this: none of their string literals runs over a
    // line break.
    const QStringList lines = text.split(u'\n');
    // Each line is judged with the one after it, so the last line has no turn of its own.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QStringList here = lines[i].split(u' ', Qt::SkipEmptyParts);
        const QStringList there = lines[i + 1].split(u' ', Qt::SkipEmptyParts);
        // Blank lines have no words, and last() and first() need a list that is not empty. A break
        // is therefore not judged across a blank line.
        if (here.isEmpty() || there.isEmpty()) continue;
        // Upper case makes the check independent of the keyword case. Words are compared whole,
        // punctuation included, so "(SELECT" or "COUNT(*)" is one word and matches no shorter
        // entry.
        const QString last = here.last().toUpper();
        const QString first = there.first().toUpper();
        // Both lines go into the message, so a failure shows the break itself and not only the
        // rule it broke.
        const std::string at = (u'\n' + lines[i] + u'\n' + lines[i + 1]).toStdString();
        for (const char* word : neverLast)
            if (last == QLatin1StringView(word)) return "ends in " + std::string(word) + at;
        // A "*" standing alone at the end of a line counts as multiplication. A script with a
        // select list of just "*" would be reported here, so the scripts above avoid one outside
        // strings.
        for (const char* op : operatorsNeverLast)
            if (last == QLatin1StringView(op)) return "an operator left before its operand" + at;
        // A comparison or an option's "=" keeps both its sides on one line (u.id = t.id, FILLFACTOR = 90).
        for (const char* op : comparisons)
            if (first == QLatin1StringView(op)) return "a comparison split before its operator" + at;
        for (const auto& [a, b] : onOneLine)
            if (last == QLatin1StringView(a) && first == QLatin1StringView(b))
                return std::string(a) + " " + b + " split" + at;
        // A lone "=" on the next line has already been reported as a comparison. What this adds is
        // a word that merely begins with it, such as "=1" written without a blank.
        const bool variableLast = last.startsWith(u'@');
        // A lone "=" at the end of the line has been reported above too, so this is for compound
        // assignments missing from the operator list, such as "SET @TotalMoved +=" with its value
        // on the next line. The size check must come first, as it keeps the index of the word
        // before the last from going below zero.
        const bool assignLast =
            here.size() >= 2 && last.endsWith(u'=') && here[here.size() - 2].startsWith(u'@');
        if ((variableLast && first.startsWith(u'=')) || assignLast) return "\"@name = value\" split" + at;
    }
    return {};
}

} // namespace

// Where a line outgrows the width it is broken as a DBA would break it: between clauses, list items
// or operands, never inside a keyword of several words, after EXEC, between an operator and its right
// operand or inside "@name = value".
TEST(FormatLineWidth, BreaksNeverSplitKeywordsCallsOrAssignments) {
    // Four widths get the full set of checks: meaning, breaks and a stable second pass. The test
    // after this one tries every width but looks at breaks alone.
    const int widths[] = {40, 60, 80, 100};
    for (const char* procedure : longProcedures) {
        const QString text = QString::fromUtf8(procedure);
        for (int width : widths) {
            for (SQLFormatStyle style : allSQLFormatStyles) {
                // The first 40 characters are enough to tell the scripts apart, as each begins
                // with a different CREATE statement.
                const std::string label = text.left(40).toStdString() + " / " + std::to_string(width) +
                                          " / " + rawValue(style).toStdString();
                const auto once = SQLFormatter::format(text, widthOptions(style, width));
                ASSERT_TRUE(once.has_value()) << label << ": " << once.error().description().toStdString();
                // Compares the output with the original input and not with an earlier output, so a
                // change made by the first pass cannot hide behind a stable second one.
                EXPECT_TRUE(SQLFormatter::sameMeaning(text, *once)) << label;
                // Line lengths are not measured here, since some names cannot fit:
                // dbo.usp_DropStagingTables_WithAVeryLongNameIndeed has 49 characters and the
                // narrowest width is 40. The whole output is printed, because the cause of a bad
                // break often lies in lines before it.
                EXPECT_EQ(splitKeyword(*once), "") << label << "\n" << once->toStdString();
                const auto twice = SQLFormatter::format(*once, widthOptions(style, width));
                ASSERT_TRUE(twice.has_value()) << label;
                EXPECT_EQ(twice->toStdString(), once->toStdString()) << label;
            }
        }
    }
}

// At every width from narrow to wide, wherever the width happens to fall, no line breaks inside a
// keyword of several words, after an operator or before a comparison.
TEST(FormatLineWidth, NoWidthSplitsAKeywordOrAComparison) {
    for (const char* procedure : longProcedures) {
        const QString text = QString::fromUtf8(procedure);
        // All 71 widths from 30 to 100 are tried, because a break moves with each column: a pair
        // such as NOT EXISTS may be split only at the few widths where the limit falls between its
        // words, which the four widths above could miss.
        for (int width = 30; width <= 100; ++width) {
            for (SQLFormatStyle style : allSQLFormatStyles) {
                const auto once = SQLFormatter::format(text, widthOptions(style, width));
                ASSERT_TRUE(once.has_value()) << width;
                EXPECT_EQ(splitKeyword(*once), "") << text.left(40).toStdString() << " / " << width << " / "
                                                   << rawValue(style).toStdString();
            }
        }
    }
}
