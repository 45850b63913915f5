/*
 * Builds the text from a counter alone, with no randomness, so the same line count yields the same
 * script on each run and timings can be compared. The counter picks one of eight statement
 * templates in turn, supplies the numbers in their names and values, and chooses two tables
 * through the name helper. Finished parts are appended until enough lines exist.
 */
#pragma once
// The generated T-SQL script the analysis benchmarks run on: procedures, queries with joins and
// CTEs, DML, declarations compared with columns, cursors and GO batches, over 680 tables.
#include <QString>

namespace orvek::bench {

constexpr int tableCount = 680;

// Wraps the index, so any non-negative counter names one of the tables: 683 gives dbo.T3. A
// negative index would put a minus sign in the name.
inline QString table(int i) {
    return QStringLiteral("dbo.T") + QString::number(i % tableCount);
}

// Adds whole parts until the count is reached, so the result usually runs a little over:
// script(20) takes the 13 lines of the first part and the 11 of the second and returns 24. Zero or
// less returns an empty string.
inline QString script(int minLines) {
    QString s;
    int lines = 0;
    for (int i = 0; lines < minLines; ++i) {
        const QString n = QString::number(i);
        const QString a = table(i);
        // Never the same table as a: the two indexes differ by 6i + 3, which is odd, while the
        // table count is even. For i = 1 they are dbo.T1 and dbo.T10.
        const QString b = table(i * 7 + 3);
        QString part;
        // The order of the cases matters. CREATE PROCEDURE has to be the first statement of its
        // batch, and case 0 is, because it opens the script or follows the GO that ends the
        // default case. Cases 1 to 7 then share one batch.
        switch (i % 8) {
        case 0:
            part = QStringLiteral("CREATE OR ALTER PROCEDURE dbo.GetRows") + n +
                   QStringLiteral(
                       "\n    @Id int,\n    @Code nvarchar(20) = NULL\nAS\nBEGIN\n    SET NOCOUNT ON;\n"
                       "    SELECT a.Id, a.Name, b.Amount\n    FROM ") +
                   a + QStringLiteral(" AS a\n    INNER JOIN ") + b +
                   QStringLiteral(
                       " AS b ON b.Id = a.Id\n    WHERE a.Id = @Id AND (@Code IS NULL OR a.Code = @Code)\n"
                       "    ORDER BY a.Name;\nEND\nGO\n");
            break;
        case 1:
            part =
                QStringLiteral("-- totals, step ") + n +
                QStringLiteral("\nWITH totals (Id, Total) AS (\n    SELECT l.Id, SUM(l.Amount)\n    FROM ") +
                a +
                QStringLiteral(
                    " AS l WITH (NOLOCK)\n    GROUP BY l.Id\n)\nSELECT c.Id, c.[Name], t.Total\nFROM ") +
                b +
                QStringLiteral(
                    " c\nINNER JOIN totals t ON t.Id = c.Id\n"
                    "WHERE c.Created >= '2024-01-01' AND YEAR(c.Created) = 2024\nORDER BY 2 DESC;\n");
            break;
        case 2:
            // The counter is part of each variable's name, so the declaration and its uses must
            // take the same n; i = 10 declares @v10, @name10 and @day10.
            part = QStringLiteral("DECLARE @v") + n + QStringLiteral(" int = '") + n +
                   QStringLiteral("', @name") + n + QStringLiteral(" nvarchar(50) = N'x', @day") + n +
                   QStringLiteral(" date;\nSELECT Id, Name FROM ") + a + QStringLiteral(" WHERE Code = @v") +
                   n + QStringLiteral(" AND Name = @name") + n + QStringLiteral(" AND Created = @day") + n +
                   QStringLiteral(";\n");
            break;
        case 3:
            // The doubled quote in 'it''s here' is an escaped one, so the literal goes on past it.
            part = QStringLiteral("INSERT INTO ") + a + QStringLiteral(" (Id, Name, Amount) VALUES (") + n +
                   QStringLiteral(", 'it''s here', 1.5);\nUPDATE t SET Amount = Amount + 1 FROM ") + b +
                   QStringLiteral(" AS t JOIN ") + a + QStringLiteral(" u ON u.Id = t.Id WHERE t.Id = ") + n +
                   QStringLiteral(";\nDELETE FROM ") + a + QStringLiteral(" WHERE Name = NULL;\n");
            break;
        case 4:
            part = QStringLiteral("IF EXISTS (SELECT * FROM ") + a +
                   QStringLiteral(" WHERE Id NOT IN (SELECT Id FROM ") + b +
                   QStringLiteral("))\nBEGIN\n    SELECT TOP 10 * FROM ") + a +
                   QStringLiteral(
                       " WHERE Name LIKE '%x';\n    PRINT 'found';\nEND\nELSE\n    SELECT @@IDENTITY;\n");
            break;
        case 5:
            part = QStringLiteral(
                       "BEGIN TRY\n    BEGIN TRAN;\n    EXEC sys.sp_executesql N'SELECT 1 WHERE 1 = @p', "
                       "N'@p int', @p = ") +
                   n +
                   QStringLiteral(";\n    COMMIT;\nEND TRY\nBEGIN CATCH\n    IF @@TRANCOUNT > 0 ROLLBACK;\n"
                                  "    THROW;\nEND CATCH;\n");
            break;
        case 6:
            part = QStringLiteral("DECLARE c") + n +
                   QStringLiteral(" CURSOR LOCAL FAST_FORWARD FOR SELECT Id FROM ") + a +
                   QStringLiteral(";\nOPEN c") + n + QStringLiteral(";\nFETCH NEXT FROM c") + n +
                   QStringLiteral(" INTO @id;\nCLOSE c") + n + QStringLiteral(";\nDEALLOCATE c") + n +
                   QStringLiteral(";\nSELECT a.Id FROM ") + a + QStringLiteral(" a, ") + b +
                   QStringLiteral(" b WHERE a.Id = b.Id;\n");
            break;
        default:
            // The space in the name makes the brackets necessary, as in dbo.[Work 7].
            part = QStringLiteral("CREATE TABLE dbo.[Work ") + n +
                   QStringLiteral("] (\n    Id int NOT NULL PRIMARY KEY,\n    [Key] varchar(2) NULL,\n"
                                  "    Notes ntext NULL\n);\nSELECT * INTO dbo.Copy") +
                   n + QStringLiteral(" FROM ") + a + QStringLiteral(";\nGO\n");
            break;
        }
        s += part;
        // Each part ends in a line break, so parts never run together and this count equals the
        // lines added. Counting only the new part avoids rescanning the whole script each time.
        lines += int(part.count(u'\n'));
    }
    return s;
}

} // namespace orvek::bench
