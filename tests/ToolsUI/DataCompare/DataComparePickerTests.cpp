// The target picker of a data compare: which entries name a table, and the keys of the sheet.

#include "../Support/ToolViewTestSupport.h"

#include "ToolsUI/DataCompare/DataComparePicker.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

const QUuid pickerProd(u"{11111111-2222-3333-4444-555555555555}"_s);
const QUuid pickerTest(u"{66666666-7777-8888-9999-000000000000}"_s);

DataTableRef pickerSource() {
    return {{pickerProd, u"Prod"_s, u"Shop"_s}, u"Sales"_s, u"Orders"_s};
}
std::vector<DataComparePicker::Server> pickerServers() {
    return {{pickerProd, u"Prod"_s}, {pickerTest, u"Test"_s}};
}

TEST(DataComparePickerTarget, NamesATableOnlyWhenTheEntriesDo) {
    struct Case {
        const char* name;
        QUuid server;
        QString database, table;
        std::optional<std::pair<QString, QString>> named; // schema, table
        QString serverName = u"Test"_s;
    };
    const Case cases[] = {
        {"the source itself", pickerProd, u"Shop"_s, u"Sales.Orders"_s, std::nullopt},
        {"another server", pickerTest, u"Shop"_s, u"Sales.Orders"_s, std::pair{u"Sales"_s, u"Orders"_s}},
        {"no full stop: dbo", pickerProd, u"Shop"_s, u"Orders"_s, std::pair{u"dbo"_s, u"Orders"_s},
         u"Prod"_s},
        {"brackets dropped", pickerTest, u"Shop"_s, u"[Sales].[Orders]"_s,
         std::pair{u"Sales"_s, u"Orders"_s}},
        {"leading full stop", pickerTest, u"Shop"_s, u".Orders"_s, std::pair{u"dbo"_s, u"Orders"_s}},
        {"first full stop only", pickerTest, u"Shop"_s, u"Sales.Orders.Extra"_s,
         std::pair{u"Sales"_s, u"Orders.Extra"_s}},
        {"letter case differs: another table", pickerProd, u"Shop"_s, u"sales.orders"_s,
         std::pair{u"sales"_s, u"orders"_s}, u"Prod"_s},
        {"database trimmed", pickerTest, u"  Shop\t"_s, u"Sales.Orders"_s,
         std::pair{u"Sales"_s, u"Orders"_s}},
        {"only spaces and brackets", pickerTest, u"Shop"_s, u" [ ] "_s, std::nullopt},
        {"blank database", pickerTest, u"   "_s, u"Sales.Orders"_s, std::nullopt},
        {"empty table", pickerTest, u"Shop"_s, QString(), std::nullopt},
        {"server not offered", QUuid::createUuid(), u"Shop"_s, u"Sales.Orders"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t =
            DataComparePicker::target(pickerSource(), pickerServers(), c.server, c.database, c.table);
        ASSERT_EQ(t.has_value(), c.named.has_value()) << c.name;
        if (!t) continue;
        EXPECT_EQ(t->schema, c.named->first) << c.name;
        EXPECT_EQ(t->table, c.named->second) << c.name;
        EXPECT_EQ(t->endpoint.database, u"Shop"_s) << c.name;
        EXPECT_EQ(t->endpoint.serverName, c.serverName) << c.name;
    }
    EXPECT_FALSE(DataComparePicker::target(pickerSource(), {}, pickerTest, u"Shop"_s, u"x.y"_s))
        << "no servers offered";
}

TEST(DataComparePickerSheet, OpensOnTheSourceAndComparesOnlyOnceTheTargetDiffers) {
    std::vector<DataTableRef> chosen;
    QWidget window;
    window.show();
    auto* picker = new DataComparePicker(
        pickerSource(), pickerServers(), [&](const DataTableRef& t) { chosen.push_back(t); }, &window);
    picker->open();
    settleTools();
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker->serverBox()->currentText(), u"Prod"_s);
    EXPECT_EQ(picker->databaseField()->text(), u"Shop"_s);
    EXPECT_EQ(picker->tableField()->text(), u"Sales.Orders"_s);
    EXPECT_FALSE(picker->compareButton()->isEnabled());
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_TRUE(chosen.empty()) << "Return does nothing while Compare is off";
    EXPECT_TRUE(picker->isVisible());

    picker->tableField()->clear();
    QTest::keyClicks(picker->tableField(), u"Sales.Orders.Extra"_s);
    ASSERT_TRUE(picker->compareButton()->isEnabled());
    grabTool(*picker, u"data-compare-picker"_s);
    QTest::keyClick(picker->tableField(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].table, u"Orders.Extra"_s);
    EXPECT_EQ(chosen[0].schema, u"Sales"_s);
    EXPECT_FALSE(picker->isVisible());
}

TEST(DataComparePickerSheet, EscapeClosesWithoutCallingBack) {
    int calls = 0;
    QWidget window;
    window.show();
    auto* picker = new DataComparePicker(
        pickerSource(), pickerServers(), [&](const DataTableRef&) { ++calls; }, &window);
    picker->open();
    picker->serverBox()->setCurrentIndex(1);
    EXPECT_TRUE(picker->compareButton()->isEnabled()) << "another server names another table";
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(picker->isVisible());
}

TEST(DataComparePickerSheet, ASourceServerNotOfferedLeavesCompareOffUntilOneIsChosen) {
    DataTableRef source = pickerSource();
    source.endpoint.serverID = QUuid::createUuid();
    DataComparePicker picker(source, pickerServers(), nullptr);
    picker.databaseField()->setText(u"Other"_s);
    EXPECT_FALSE(picker.compareButton()->isEnabled());
    picker.serverBox()->setCurrentIndex(1);
    EXPECT_TRUE(picker.compareButton()->isEnabled());
}

} // namespace
