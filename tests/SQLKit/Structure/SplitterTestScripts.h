/*
 * Builds long T-SQL scripts as plain text, the same text for the same arguments, so that a failure
 * found on one can be repeated. script() joins numbered procedures and interludes,
 * scriptProcedure() puts a header, parameters and declarations around the steps, and scriptStep()
 * writes the statements of one step. The functions share no state; the numbers passed down go into
 * object, cursor and label names and keep them apart. Each procedure has to be closed by GO, since
 * a T-SQL routine takes in whatever follows it in its batch.
 */
#pragma once
// Realistic T-SQL scripts for tests that compare two ways of reading the same text: long procedures
// with header comments, labels and GOTO, dynamic SQL in long multi-line N'...' strings, cursors,
// TRY/CATCH with transactions, CTEs, MERGE with OUTPUT, nested CASE, Unicode names, comments after
// list commas, statements without semicolons, and GO lines with counts. Big enough to cross the
// slice and buffer sizes of the code under test many times.
#include <QString>

namespace orvek::splitter_test_scripts {

using namespace Qt::Literals::StringLiterals;

// The step number goes into the table, cursor and label names, so the steps of one procedure do
// not clash; the procedure number shows only in the rows of the long string. The result ends in a
// blank line, so steps can be joined with nothing between them.
inline QString scriptStep(int procedure, int step) {
    const QString p = QString::number(procedure);
    const QString s = QString::number(step);
    QString out;
    out += u"    -- Step "_s + s + u": stage batch @BatchId into dbo.Fact"_s + s +
           u", skipping audited rows.\n"_s;
    out += u"    IF OBJECT_ID('tempdb..#Work"_s + s + u"') IS NOT NULL DROP TABLE #Work"_s + s + u";\n"_s;
    out += u"    CREATE TABLE #Work"_s + s +
           u" (RowId bigint NOT NULL PRIMARY KEY, [Größe] decimal(19, 4) NULL, 顧客 nvarchar(40),\n"_s
           u"        Region nvarchar(32) COLLATE Latin1_General_CI_AS NOT NULL);\n"_s;
    // The doubled quotes stay inside the literal, which runs over line breaks and is interrupted
    // by the QUOTENAME calls. SELECT, FROM and WHERE in it belong to string tokens and must start
    // no statement.
    out +=
        u"    SET @sql = N'INSERT INTO #Work"_s + s +
        u" (RowId, [Größe], Region)\n"_s
        u"        SELECT s.RowId, s.Amount, ISNULL(r.Name, N''Unknown'')\n"_s
        u"        FROM ' + QUOTENAME(@SourceSchema) + N'.' + QUOTENAME(@SourceTable) + N' AS s WITH (NOLOCK)\n"_s
        u"        LEFT JOIN dbo.Regions AS r ON r.RegionId = s.RegionId\n"_s
        u"        WHERE s.BatchId = @BatchId AND s.Amount <> 0';\n"_s;
    out += u"    EXEC sys.sp_executesql @sql, N'@BatchId int', @BatchId = @BatchId;\n"_s;
    out += u"    DECLARE c"_s + s + u" CURSOR LOCAL FAST_FORWARD FOR\n"_s;
    out += u"        SELECT w.RowId, SUM(w.[Größe]) AS Total -- per row\n"_s;
    out += u"        FROM #Work"_s + s + u" AS w GROUP BY w.RowId HAVING SUM(w.[Größe]) > @Threshold;\n"_s;
    out += u"    OPEN c"_s + s + u";\n    FETCH NEXT FROM c"_s + s + u" INTO @RowId, @Total;\n"_s;
    // The label stands inside the WHILE block with its colon right after the name, and the GOTO in
    // the CATCH block reaches it by the same number.
    out += u"    WHILE @@FETCH_STATUS = 0\n    BEGIN\n        SET @attempt = 0;\nretry_"_s + s + u":\n"_s;
    out += u"        BEGIN TRY\n            BEGIN TRANSACTION;\n"_s
           u"            UPDATE f SET f.Total = f.Total + @Total,\n"_s
           u"                -- the audit columns\n"_s
           u"                f.UpdatedAt = SYSUTCDATETIME()\n"_s
           u"            FROM dbo.Fact"_s +
           s + u" AS f WHERE f.RowId = @RowId\n"_s;
    out += u"            IF @@ROWCOUNT = 0\n                INSERT INTO dbo.Fact"_s + s +
           u" (RowId, Total) VALUES (@RowId, @Total)\n"_s
           u"            COMMIT TRANSACTION\n"_s
           u"        END TRY\n        BEGIN CATCH\n"_s
           u"            IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\n"_s
           u"            IF ERROR_NUMBER() = 1205 AND @attempt < 3\n            BEGIN\n"_s
           u"                SET @attempt += 1; WAITFOR DELAY '00:00:00.250'; GOTO retry_"_s +
           s +
           u";\n            END\n            ELSE IF ERROR_NUMBER() IN (2601, 2627) PRINT N'duplicate';\n"_s
           u"            ELSE THROW;\n        END CATCH\n"_s;
    out += u"        FETCH NEXT FROM c"_s + s + u" INTO @RowId, @Total;\n    END\n    CLOSE c"_s + s +
           u";\n    DEALLOCATE c"_s + s + u";\n"_s;
    // The DEALLOCATE before this already ends in a semicolon, so the one before WITH stands alone.
    // The closing SELECT has none, which leaves the MERGE after it to be found by its first word.
    out +=
        u"    ;WITH ranked AS (\n        SELECT f.RowId, f.Total,\n"_s
        u"            ROW_NUMBER() OVER (PARTITION BY f.Period ORDER BY f.Total DESC) AS rn,\n"_s
        u"            CASE WHEN f.Total > 100 THEN CASE WHEN f.Total > 1000 THEN N'groß' ELSE N'mittel' END\n"_s
        u"                 WHEN f.Total < 0 THEN N'negativ' ELSE N'klein' END AS Klasse\n"_s
        u"        FROM dbo.Fact"_s +
        s +
        u" AS f\n    )\n    SELECT TOP 10 WITH TIES r.RowId, r.Total, -- best first\n"_s
        u"        r.Klasse FROM ranked AS r ORDER BY r.rn\n"_s;
    out += u"    MERGE dbo.Target"_s + s + u" AS t USING #Work"_s + s +
           u" AS w ON t.RowId = w.RowId\n"_s
           u"    WHEN MATCHED AND w.[Größe] IS NULL THEN DELETE\n"_s
           u"    WHEN MATCHED THEN UPDATE SET t.Amount = w.[Größe], t.顧客 = w.顧客\n"_s
           u"    WHEN NOT MATCHED BY TARGET THEN INSERT (RowId, Amount) VALUES (w.RowId, w.[Größe])\n"_s
           u"    OUTPUT $action, inserted.RowId INTO dbo.MergeLog (Action, RowId);\n"_s;
    // True for steps 1, 4, 7 and so on: a procedure needs at least two steps to get this part, and
    // one of five steps gets it twice.
    if (step % 3 == 1) {
        // A long multi-line string and block comment, so that slices end inside them.
        out += u"    SET @sql = N'/* generated */\n"_s;
        for (int line = 0; line < 40 + step * 7; ++line)
            out += u"        UNION ALL SELECT "_s + QString::number(line) + u", N''row "_s + p + u"-"_s +
                   QString::number(line) + u"'' -- in the string\n"_s;
        out += u"    ';\n    /*\n"_s;
        // Each note holds an unpaired quote after two dashes, so a reader that forgot it was
        // inside a block comment would see a line comment or an open string. Step 1 writes 30 + 5
        // = 35 notes.
        for (int line = 0; line < 30 + step * 5; ++line)
            out += u"       note "_s + QString::number(line) + u": -- not a line comment 'nor a string\n"_s;
        out += u"    */\n"_s;
    }
    out += u"\n"_s;
    return out;
}

inline QString scriptProcedure(int n, int steps) {
    const QString p = QString::number(n);
    QString out =
        u"/*\n    dbo.LoadFacts"_s + p +
        u": moves one batch of staging rows into the fact tables.\n"_s
        u"    2023-11-17  retries deadlocked rows\n*/\n"_s
        u"CREATE OR ALTER PROCEDURE dbo.LoadFacts"_s +
        p +
        u"\n    @BatchId int,\n    @SourceSchema sysname = N'staging', -- where rows come from\n"_s
        u"    @SourceTable sysname = N'Rows',\n    @Threshold decimal(19, 4) = 0,\n"_s
        u"    @Moved int = NULL OUTPUT\nAS\nBEGIN\n    SET NOCOUNT ON;\n    SET XACT_ABORT ON;\n"_s
        u"    DECLARE @sql nvarchar(max), @attempt int, @RowId bigint, @Total decimal(19, 4);\n\n"_s;
    for (int step = 0; step < steps; ++step)
        out += scriptStep(n, step);
    // Without this GO the interlude's statements would count as part of the procedure's body.
    out += u"    SELECT @Moved = COUNT(*) FROM dbo.LoadAudit;\n    RETURN 0;\nEND\nGO\n\n"_s;
    return out;
}

// Statements between procedures: DDL the splitter must not cut in two, permissions, a routine whose
// body has no BEGIN, batches of comments only, and GO with a count.
inline QString scriptInterlude(int n) {
    const QString i = QString::number(n);
    // Up to the first GO no statement ends in a semicolon, so ALTER COLUMN, DROP CONSTRAINT, the
    // permissions after GRANT and the EXEC after INSERT have to be told from real starts by their
    // neighbours.
    return u"-- interlude "_s + i + u"\nDROP TABLE IF EXISTS dbo.Stage"_s + i +
           u"\nALTER TABLE dbo.Fact0 ALTER COLUMN Total decimal(19, 4) NULL\n"_s
           u"ALTER TABLE dbo.Fact0 DROP CONSTRAINT DF_Fact0_Total\n"_s
           u"GRANT SELECT, UPDATE ON dbo.Fact0 TO reporting\n"_s
           u"BACKUP DATABASE Sales TO DISK = N'/var/backups/sales.bak' WITH INIT, COMPRESSION\n"_s
           u"INSERT INTO dbo.Log (Msg) EXEC dbo.Report"_s +
           i +
           u"\nSELECT a, b FROM t GROUP BY a, b WITH ROLLUP\n"_s
           u"UPDATE dbo.t SET x = 1 WHERE id IN (SELECT id FROM dbo.u)\n"_s
           u"GO\n-- only a comment in this batch\nGO 3\n"_s
           u"CREATE FUNCTION dbo.f"_s +
           i +
           u" (@x int) RETURNS TABLE AS RETURN (SELECT @x AS x)\nGO\n"_s
           u"CREATE PROCEDURE dbo.q"_s +
           i + u" AS\nSET NOCOUNT ON\nIF 1 = 1 SELECT 1 ELSE SELECT 2\nSELECT 3;\nGO\n\n"_s;
}

// A script of `procedures` procedures of `steps` steps each, with interludes between them; with
// `crlf`, every line break is CR LF.
inline QString script(int procedures, int steps, bool crlf = false) {
    QString out;
    for (int n = 0; n < procedures; ++n) {
        out += scriptProcedure(n, steps);
        // This follows the last procedure too, so a script of one procedure still has an
        // interlude. It ends in GO, which gives the next CREATE a batch of its own.
        out += scriptInterlude(n);
    }
    // Done once on the joined text, so breaks inside strings and comments change as well. The
    // pieces must hold bare LF: a CR LF already in them would become CR CR LF.
    if (crlf) out.replace(u"\n"_s, u"\r\n"_s);
    return out;
}

} // namespace orvek::splitter_test_scripts
