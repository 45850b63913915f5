// The test-data script runs through the query run model, against the TDS test server through the
// real FreeTDS client, with accented names and values intact.

#include "../Query/RunServer.h"

#include "SQLKit/DataGenerator/DataGenerator.h"

namespace orvek::testing {
namespace {

class TestDataRun : public RunServerTest {};

TEST_F(TestDataRun, ScriptRunsBatchByBatchWithAccentsIntact) {
    using K = GeneratorKind;
    const std::vector<ColumnPlan> plans = {
        ColumnPlan{
            EditColumn{QStringLiteral("Id"), QStringLiteral("int"), false, true}, K::skip, 0, false, {}},
        ColumnPlan{EditColumn{QStringLiteral("Prénom"), QStringLiteral("nvarchar(40)"), false},
                   K::lastName,
                   0,
                   false,
                   {}},
        ColumnPlan{EditColumn{QStringLiteral("Ville"), QStringLiteral("nvarchar(40)"), false},
                   K::city,
                   0,
                   false,
                   {}},
    };
    const QDateTime now(QDate(2026, 11, 7), QTime(9, 0), Qt::UTC);
    const auto script =
        DataGenerator::script(QStringLiteral("dbo"), QStringLiteral("Clients à Zürich"), plans, 200, 42,
                              QStringLiteral("Test server"), QStringLiteral("Sales"), 1000, now, now);
    ASSERT_TRUE(script);
    // Among 200 rows of 24 last names and 20 cities, Müller and São Paulo both appear.
    ASSERT_TRUE(script->contains(QStringLiteral("N'Müller'")));
    ASSERT_TRUE(script->contains(QStringLiteral("N'São Paulo'")));

    auto model = makeModel();
    runScript(*model, *script);
    const auto batches = sent();
    const QString insertBatch = script->mid(script->indexOf(u"SET NOCOUNT ON;")).trimmed();
    EXPECT_NE(std::find(batches.begin(), batches.end(),
                        QStringLiteral("-- Test data: 200 rows for dbo.Clients à "
                                       "Zürich (seed 42)\n-- Server: Test server · "
                                       "Database: Sales · Generated "
                                       "2026-11-07T09:00:00Z by Orvek Riva Dovero\n-- "
                                       "Review before running: nothing has been run "
                                       "yet.\nUSE [Sales];")),
              batches.end());
    EXPECT_NE(std::find(batches.begin(), batches.end(), insertBatch), batches.end())
        << (batches.empty() ? std::string() : batches.back().left(300).toStdString());
    EXPECT_TRUE(insertBatch.contains(
        QStringLiteral("INSERT INTO [dbo].[Clients à Zürich] ([Prénom], [Ville]) VALUES")));
}

} // namespace
} // namespace orvek::testing
