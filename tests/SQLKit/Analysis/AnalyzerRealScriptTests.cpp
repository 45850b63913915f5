// The whole pipeline on a realistic script: built-in rules, suppression comments of every kind, a
// regular-expression rule and a JavaScript rule, then the quick fixes at one finding.
#include "SQLKit/Analysis/CodeAnalyzer.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

const char16_t* script = uR"(/* orvek-disable-file SR0016 */
-- Nightly archive of closed orders. Runs under the agent; keep it restartable.
CREATE OR ALTER PROCEDURE dbo.sp_ArchiveOrders
    @Before date,
    @BatchSize int = 5000
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @moved int = 0, @sql nvarchar(max);

retry:
    BEGIN TRY
        BEGIN TRAN;
        -- orvek-disable OV001
        INSERT INTO archive.Orders (OrderId, CustomerId, OrderDate)
        SELECT TOP (@BatchSize) o.OrderId, o.CustomerId, o.OrderDate
        FROM dbo.Orders AS o WITH (NOLOCK)
        WHERE o.OrderDate < @Before AND o.Status = N'Closed'
        ORDER BY o.OrderId;
        -- orvek-enable OV001
        SET @moved = @@ROWCOUNT;
        DELETE FROM dbo.Orders WHERE Status = NULL;
        COMMIT;
    END TRY
    BEGIN CATCH
        IF @@TRANCOUNT > 0 ROLLBACK;
        IF ERROR_NUMBER() = 1205 GOTO retry; -- deadlock victim: try again
        THROW;
    END CATCH;

    SET @sql = N'UPDATE STATISTICS dbo.Orders; -- orvek-disable-file';
    EXEC (@sql);
    SELECT * FROM dbo.Orders WITH (NOLOCK) -- orvek-disable-next-line OV001
    WHERE OrderDate >= @Before;
END
GO
)";

QStringList described(const QString& text, const std::vector<SQLDiagnostic>& found) {
    QStringList out;
    for (const SQLDiagnostic& d : found)
        out.push_back(d.ruleID.value_or(u"-"_s) + u' ' + text.mid(d.range.start, d.range.length()).left(24));
    return out;
}

} // namespace

TEST(AnalyzerRealScript, SuppressionsAndCustomRulesOnALongProcedure) {
    const QString text = QString::fromUtf16(script);
    AnalysisConfig config;
    config.customRules.push_back({u"NoTopVariable"_s, u"TOP with a variable"_s, AnalysisSeverity::info,
                                  CustomRuleSpec::Scope::statement, u"top\\s*\\(\\s*@"_s});
    CustomRuleSpec js{u"NoThrowBare"_s, u"THROW without arguments re-raises"_s};
    js.js = u"function check(c) {\n  return c.statements.filter(s => s.kind === 'THROW' && s.tokens.length "
            u"<= 2)\n"
            u"    .map(s => ({offset: s.offset, length: s.length, severity: 'info'}));\n}"_s;
    config.customRules.push_back(js);
    JavaScriptRuleSession session;
    const auto found = CodeAnalyzer::analyze(text, std::nullopt, config, std::nullopt, session);
    // SR0016 is off for the file and the NOLOCK of the region is silenced; the directive written
    // after the last NOLOCK acts on the line below it; the one inside a string is no comment.
    EXPECT_EQ(described(text, found), (QStringList{u"NoTopVariable TOP (@"_s, u"OV003 = NULL"_s,
                                                   u"OV019 GOTO retry"_s, u"NoThrowBare THROW;"_s,
                                                   u"OV011 EXEC (@sql)"_s, u"SR0001 *"_s, u"OV001 NOLOCK"_s}))
        << described(text, found).join(u" | "_s).toStdString();
    EXPECT_EQ(found[0].severity, SQLDiagnostic::Severity::info);
    EXPECT_EQ(found[3].severity, SQLDiagnostic::Severity::info);

    // At the "= NULL": the procedure is one statement, so every finding in it is in scope: the own
    // fixes come first, then one suppression per rule, the caret's rule first.
    const qsizetype caret = text.indexOf(u"= NULL"_s);
    const auto fixes = CodeAnalyzer::quickFixes(text, caret, found, std::nullopt);
    QStringList titles;
    for (const QuickFix& f : fixes)
        titles.push_back(f.title);
    EXPECT_EQ(titles, (QStringList{u"Change to IS NULL"_s, u"Remove the NOLOCK hint"_s,
                                   u"Suppress OV003 on this line"_s, u"Suppress NoTopVariable on this line"_s,
                                   u"Suppress OV019 on this line"_s, u"Suppress NoThrowBare on this line"_s,
                                   u"Suppress OV011 on this line"_s, u"Suppress SR0001 on this line"_s,
                                   u"Suppress OV001 on this line"_s}));
    ASSERT_GE(fixes.size(), 3u);
    const QuickFix& suppress = fixes[2];
    QString suppressed = text;
    suppressed.insert(suppress.edit.range.start, suppress.edit.replacement);
    EXPECT_TRUE(
        suppressed.contains(u"        -- orvek-disable-next-line OV003\n        DELETE FROM dbo.Orders"_s));
    const auto again = CodeAnalyzer::analyze(suppressed, std::nullopt, config, std::nullopt, session);
    EXPECT_EQ(again.size(), found.size() - 1);
}
