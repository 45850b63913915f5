#pragma once
// Block-heavy T-SQL for tests of the formatter's block layout: blocks nested several deep, TRY/CATCH,
// IF ... ELSE IF ... ELSE chains, CASE inside blocks and blocks after CASE, CTEs and MERGE inside
// blocks, dynamic SQL whose strings hold BEGIN and END, comments and labels between blocks; and the
// unusual statements whose cut depends on what a block holds (parentheses left open inside it,
// VALUES or UPDATE inside a CASE, permissions, BEGIN TRAN and BEGIN DIALOG beside real blocks).
#include <QString>

namespace orvek::block_test_scripts {

using namespace Qt::Literals::StringLiterals;

inline QString nestedRoutine(int n) {
    const QString i = QString::number(n);
    return u"CREATE OR ALTER PROCEDURE dbo.Blocks"_s + i +
           u" @Mode int = 0, @Debug bit = 0\nAS\nBEGIN\n"_s
           u"    SET NOCOUNT ON; -- quiet\n"_s
           u"    IF @Mode = 0\n    BEGIN\n        WHILE @Mode < 3\n        BEGIN\n"_s
           u"            BEGIN TRY\n                BEGIN TRANSACTION;\n"_s
           u"                IF @Debug = 1 BEGIN PRINT N'BEGIN ' + CAST(@Mode AS nvarchar(10)) + N' END'; END\n"_s
           u"                ELSE IF @Debug = 2 BEGIN;WITH c AS (SELECT 1 AS x) SELECT x FROM c; END\n"_s
           u"                ELSE BEGIN SELECT CASE WHEN @Mode > 1 THEN CASE @Mode WHEN 2 THEN 'two' ELSE 'many' END\n"_s
           u"                    ELSE 'few' END AS kind; END\n"_s
           u"                /* between blocks */\n"_s
           u"                MERGE dbo.T"_s +
           i +
           u" AS t USING (SELECT @Mode AS m) AS s ON t.m = s.m\n"_s
           u"                WHEN MATCHED THEN UPDATE SET t.n = t.n + 1\n"_s
           u"                WHEN NOT MATCHED THEN INSERT (m, n) VALUES (s.m, 1);\n"_s
           u"                COMMIT TRANSACTION\n"_s
           u"            END TRY\n            BEGIN CATCH\n"_s
           u"                IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\n"_s
           u"                EXEC (N'IF 1 = 1 BEGIN SELECT ''END'' END');\n"_s
           u"                THROW;\n            END CATCH;\n"_s
           u"again_"_s +
           i +
           u":\n            SET @Mode += 1;\n"_s
           u"            IF @Mode = 2 GOTO again_"_s +
           i +
           u";\n        END\n    END\n"_s
           u"    ELSE IF @Mode < 0 BEGIN RETURN -1 END -- negative\n"_s
           u"    ELSE\n    BEGIN\n        BEGIN\n            BEGIN SELECT 1; END\n        END\n    END;\n"_s
           u"    RETURN 0;\nEND\nGO\n"_s;
}

inline QString unusualStatements() {
    return u"SELECT CASE WHEN a = 1 THEN (1 END\nSELECT 2)\nSELECT 3\n"_s
           u"BEGIN SELECT (1 END; SELECT 4)\nSELECT 5\n"_s
           u"INSERT INTO t (a) SELECT CASE WHEN x = 1 THEN 1 ELSE 2 END\nSELECT 6\n"_s
           u"UPDATE t SET a = CASE WHEN b = 1 THEN 1 END WHERE c = 1\nSELECT 7\n"_s
           u"GRANT SELECT ON dbo.t TO reporting\nSELECT 8\n"_s
           u"BEGIN TRAN\nSELECT 9\nCOMMIT\n"_s
           u"BEGIN DIALOG @h FROM SERVICE a TO SERVICE 'b'; SELECT 10\n"_s
           u"IF 1 = 1 BEGIN SELECT 11 END ELSE SELECT 12;\nELSE SELECT 13\n"_s
           u"lbl: BEGIN SELECT 14 END\nGO\n"_s;
}

// `routines` nested routines and the unusual statements; with `crlf`, every line break is CR LF.
inline QString script(int routines, bool crlf = false) {
    QString out;
    for (int n = 0; n < routines; ++n)
        out += nestedRoutine(n);
    out += unusualStatements();
    if (crlf) out.replace(u"\n"_s, u"\r\n"_s);
    return out;
}

} // namespace orvek::block_test_scripts
