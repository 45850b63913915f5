// A workbook exported under a German user locale: the workbook library formats numbers with the C
// library, which would write decimal commas ("0,3") that spreadsheet programs refuse or misread.

#include "AppLogic/Results/ResultExport.h"
#include "SQLClient/LibraryLocale.h"
#include "ZipReader.h"
#include "support/ForeignLocale.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <clocale>

using namespace orvek;

namespace {

// LOCPATH is set before main() starts any thread.
const bool exportLocalesPrepared = (orvek::test::ForeignLocale::prepare(), true);

} // namespace

TEST(ExportLocale, WorkbookNumbersAndDatesUnderAGermanUserLocaleKeepTheirPoint) {
    const auto german = test::ForeignLocale::german();
    ASSERT_TRUE(german) << german.error().toStdString();
    test::ForeignLocale::Scope scope(*german);
    ASSERT_TRUE(scope.active());
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the German locale did not take";
    LibraryLocale::pin();

    const std::vector<ResultColumn> columns = {{QStringLiteral("price"), QStringLiteral("float")},
                                               {QStringLiteral("at"), QStringLiteral("datetime2")}};
    const ResultRows rows = {
        {SQLValue::fromDouble(0.3), SQLValue::fromString(QStringLiteral("2024-01-15 13:05:00"))},
        {SQLValue::fromDouble(-1234.5), SQLValue::fromString(QStringLiteral("2024-01-15 01:05:00"))},
    };
    const auto bytes =
        ResultExport::data(ResultExport::Format::xlsx, {{QStringLiteral("Data"), columns, rows}});
    ASSERT_TRUE(bytes) << bytes.error().text().toStdString();
    const QString sheet =
        QString::fromUtf8(orvek::testing::unzip(*bytes).value(QStringLiteral("xl/worksheets/sheet1.xml")));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>0.3</v>"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>-1234.5</v>"))) << sheet.toStdString();
    // 13:05 and 01:05 of the same day, as serial day numbers with their fractions.
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<v>45306\\.5451\\d*</v>"))))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<v>45306\\.0451\\d*</v>"))))
        << sheet.toStdString();
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("<v>[^<]*,[^<]*</v>"))))
        << sheet.toStdString();
}
