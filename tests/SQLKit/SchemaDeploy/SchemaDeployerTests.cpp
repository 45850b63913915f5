/*
 * Checks the SQL update script that SchemaDeployer::script builds from a schema comparison, a set
 * of checked keys and the deploy options. Expected scripts are mostly compared line by line, so a
 * new header line shifts the indexes used here. Two scripts that open a transaction also go
 * through checkBatches, which cuts them with the project's lexer and splitter to show that the GO
 * lines yield the batches the guard relies on.
 */
#include "SQLKit/SchemaDeploy/SchemaDeployer.h"

#include "DeployFixtures.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::deployfixtures;
using namespace Qt::Literals::StringLiterals;

namespace {

// Cuts the script with the project's splitter and checks its shape: one batch per GO line, the
// opening batch unguarded, every other batch but the closing one opened by the guard.
void checkBatches(const QString& script) {
    const auto tokens = Lexer::tokenize(script);
    const auto batches = StatementSplitter::batches(tokens, script);
    const qsizetype goLines = script.split(u'\n').count(u"GO"_s);
    // The counts agree only because the script's last line is itself GO; text after it would form
    // one more batch. ASSERT leaves just this helper, so the calling test goes on after a failure.
    ASSERT_EQ(qsizetype(batches.size()), goLines) << script.toStdString();
    ASSERT_GE(batches.size(), 3u);
    const auto body = [&](const Batch& b) { return script.mid(b.range.start, b.range.length()).trimmed(); };
    EXPECT_TRUE(body(batches.front()).endsWith(u"SET XACT_ABORT ON;\nSET NOCOUNT ON;\nBEGIN TRANSACTION;"_s))
        << body(batches.front()).toStdString();
    // In the worked example's six batches, i runs from 1 to 4: 1 and 4 open with the guard, 2 is
    // the guard alone, and 3 is CREATE OR ALTER VIEW, which SQL Server wants first in its batch.
    for (size_t i = 1; i + 1 < batches.size(); ++i) {
        // A statement that stands alone follows a batch holding the guard alone.
        const bool ownBatch = body(batches[i - 1]) == SchemaDeployer::guardLine;
        EXPECT_TRUE(body(batches[i]).startsWith(SchemaDeployer::guardLine) || (ownBatch && i > 1))
            << i << ": " << body(batches[i]).toStdString();
    }
    EXPECT_EQ(body(batches.back()), u"SET NOEXEC OFF;"_s);
    EXPECT_FALSE(script.endsWith(u'\n'));
}

SchemaComparison workedComparison() {
    return SchemaComparison(
        {module(CompareObjectType::view, u"dbo"_s, u"V"_s, u"CREATE VIEW dbo.V AS SELECT 1 AS x"_s)},
        {module(CompareObjectType::procedure, u"dbo"_s, u"P"_s, u"CREATE PROCEDURE dbo.P AS SELECT 1"_s)},
        {});
}

} // namespace

// The guard has to open a batch because later statements reset @@ERROR. Its separate @@TRANCOUNT =
// 0 test also catches a transaction that XACT_ABORT has already rolled back; NOEXEC ON then stops
// later batches from running until SET NOEXEC OFF.
TEST(SchemaDeployer, GuardRollsBackAnOpenTransactionAfterAnError) {
    EXPECT_TRUE(SchemaDeployer::guardLine.startsWith(
        u"IF @@ERROR <> 0 AND @@TRANCOUNT > 0 ROLLBACK TRANSACTION; IF @@TRANCOUNT = 0 BEGIN RAISERROR("_s));
    EXPECT_TRUE(SchemaDeployer::guardLine.endsWith(u"SET NOEXEC ON; END;"_s));
}

TEST(SchemaDeployer, WorkedExample) {
    const SchemaComparison c = workedComparison();
    const QString script = SchemaDeployer::script(c, allKeys(c), {});
    const QString guard = SchemaDeployer::guardLine;
    const QStringList expected{
        u"-- Schema Compare update script"_s,
        u"-- From (source): source"_s,
        u"-- To (target):   target"_s,
        u"-- Nothing has run: review the script, then run it against the target."_s,
        u"-- Changes that lose data are commented out after a \"WARNING: data loss\" line; uncomment them to opt in."_s,
        u"-- Objects only in the target are listed as commented-out DROP lines (Include drops is off)."_s,
        QString(),
        u"SET XACT_ABORT ON;"_s,
        u"SET NOCOUNT ON;"_s,
        u"BEGIN TRANSACTION;"_s,
        u"GO"_s,
        guard,
        u"-- Only in the target:"_s,
        u"-- DROP PROCEDURE IF EXISTS [dbo].[P];"_s,
        u"GO"_s,
        guard,
        u"GO"_s,
        u"CREATE OR ALTER VIEW dbo.V AS SELECT 1 AS x"_s,
        u"GO"_s,
        guard,
        u"IF @@TRANCOUNT > 0 COMMIT TRANSACTION;"_s,
        u"GO"_s,
        u"SET NOEXEC OFF;"_s,
        u"GO"_s,
    };
    EXPECT_EQ(script.split(u'\n'), expected);
    checkBatches(script);

    SchemaDeployOptions drops;
    drops.includeDrops = true;
    const QStringList live = SchemaDeployer::script(c, allKeys(c), drops).split(u'\n');
    // Line positions match the script above: 5 is the header note on drops, 13 the DROP itself,
    // now live.
    EXPECT_EQ(live[5], u"-- Objects only in the target are dropped."_s);
    EXPECT_EQ(live[13], u"DROP PROCEDURE IF EXISTS [dbo].[P];"_s);
}

TEST(SchemaDeployer, NothingChecked) {
    const SchemaComparison c = workedComparison();
    SchemaDeployOptions labels;
    // Line breaks in a label become spaces, one per character, so CR LF gives two. Left in, a
    // break would end the -- comment and turn the rest of the label into SQL.
    labels.sourceLabel = u"prod\r\nserver"_s;
    labels.targetLabel = u"dev\u2028box"_s;
    const QStringList lines = SchemaDeployer::script(c, {}, labels).split(u'\n');
    EXPECT_EQ(lines, (QStringList{u"-- Schema Compare update script"_s, u"-- From (source): prod  server"_s,
                                  u"-- To (target):   dev box"_s,
                                  u"-- Nothing to deploy: no differences are checked."_s}));
    // Same-status differences never count as checked changes.
    const SchemaComparison same(
        {module(CompareObjectType::view, u"dbo"_s, u"V"_s, u"CREATE VIEW v AS SELECT 1"_s)},
        {module(CompareObjectType::view, u"dbo"_s, u"V"_s, u"create view v as select 1"_s)}, {});
    EXPECT_EQ(SchemaDeployer::script(same, allKeys(same), {}).split(u'\n').size(), 4);
}

TEST(SchemaDeployer, ChangeWithoutBatchStillOpensAndCommits) {
    const SchemaComparison c(
        {module(CompareObjectType::schema, {}, u"Ops"_s, u"CREATE SCHEMA [Ops] AUTHORIZATION [a];"_s)},
        {module(CompareObjectType::schema, {}, u"Ops"_s, u"CREATE SCHEMA [Ops] AUTHORIZATION [b];"_s)}, {});
    const QString script = SchemaDeployer::script(c, allKeys(c), {});
    EXPECT_TRUE(script.endsWith(u"GO\n"_s + SchemaDeployer::guardLine +
                                u"\nIF @@TRANCOUNT > 0 COMMIT TRANSACTION;\nGO\nSET NOEXEC OFF;\nGO"_s));
    // That is 7 header lines with the blank one, 4 to open the transaction and 5 from the guard to
    // the last GO. The three resulting batches are the fewest checkBatches accepts.
    EXPECT_EQ(script.split(u'\n').size(), 7 + 4 + 5);
    checkBatches(script);
}
