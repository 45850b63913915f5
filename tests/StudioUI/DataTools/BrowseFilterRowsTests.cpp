// The filter rows of a data tab driven through their controls (no server: nothing here reloads
// unless the gate lets it), and the row inspector's value texts.

#include "../Support/EditorTestSupport.h"

#include "AppLogic/DataTools/DataBrowserModel.h"
#include "StudioUI/DataTools/BrowseFilterRows.h"
#include "StudioUI/DataTools/RowInspector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace orvek::testing {
namespace {

TableDetail ordersDetail() {
    TableDetail d;
    d.schema = u"dbo"_s;
    d.name = u"Orders"_s;
    for (const auto& [name, type] : {std::pair{u"Id"_s, u"int"_s}, std::pair{u"Region"_s, u"char(2)"_s},
                                     std::pair{u"Note"_s, u"nvarchar(200)"_s}}) {
        ColumnDetail c;
        c.name = name;
        c.type = type;
        d.columns.push_back(c);
    }
    d.columns[0].isNullable = false;
    d.primaryKey = KeyDetail{u"PK_Orders"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s}}};
    return d;
}

class BrowseFilterRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        browser = std::make_unique<DataBrowserModel>(
            ordersDetail(), u"Shop"_s, std::vector<BrowseFilter>{}, []() -> QCoro::Task<ConnectResult> {
                co_return std::unexpected(SQLError::driver(u"no server"_s));
            });
        rows =
            std::make_unique<BrowseFilterRows>(browser.get(), [this](std::function<QCoro::Task<>()> action) {
                ++gated;
                if (open) QCoro::waitFor(action());
            });
        rows->resize(700, 200);
        rows->show();
    }
    const BrowseFilterRows::Row& row(int i) { return *rows->row(browser->filters()[size_t(i)].id); }

    std::unique_ptr<DataBrowserModel> browser;
    std::unique_ptr<BrowseFilterRows> rows;
    int gated = 0;
    bool open = false;
};

TEST_F(BrowseFilterRowsTest, RowsEditTheFiltersInPlaceAndOnlyTheGateReloads) {
    // Nothing yet: Add Filter, the table and a disabled Apply; no Clear.
    EXPECT_FALSE(rows->clearButton()->isVisible());
    EXPECT_FALSE(rows->applyButton()->isEnabled());
    EXPECT_EQ(rows->tableName()->text(), u"dbo.Orders"_s);

    rows->addButton()->click();
    ASSERT_EQ(browser->filters().size(), 1u);
    EXPECT_EQ(browser->filters()[0], BrowseFilter::make(true, u"Id"_s, BrowseOp::equals, {}));
    EXPECT_TRUE(rows->notApplied()->isVisible());
    EXPECT_TRUE(rows->applyButton()->isEnabled());
    EXPECT_TRUE(rows->clearButton()->isVisible());
    EXPECT_EQ(browser->loadVersion(), 0);
    EXPECT_EQ(gated, 0);

    // Typing keeps the field (and its focus): the row is updated in place.
    QLineEdit* value = row(0).value;
    value->setFocus();
    QTest::keyClicks(value, u"42"_s);
    EXPECT_EQ(browser->filters()[0].value, u"42"_s);
    EXPECT_EQ(row(0).value, value);

    // The operator picker: labels in order; no value field for "is NULL" (the value kept); "in list"
    // shows its placeholder.
    QComboBox* op = row(0).op;
    ASSERT_EQ(op->count(), 15);
    EXPECT_EQ(op->itemText(1), u"≠"_s);
    EXPECT_EQ(op->itemText(14), u"in list"_s);
    struct Case {
        int index;
        BrowseOp op;
        bool field;
        QString placeholder;
    };
    for (const Case& c :
         {Case{10, BrowseOp::isNull, false, {}}, Case{14, BrowseOp::inList, true, u"a, b, c"_s},
          Case{6, BrowseOp::contains, true, u"value"_s}}) {
        op->setCurrentIndex(c.index);
        Q_EMIT op->activated(c.index);
        EXPECT_EQ(browser->filters()[0].op, c.op);
        EXPECT_EQ(row(0).value->isVisible(), c.field);
        if (c.field) {
            EXPECT_EQ(row(0).value->placeholderText(), c.placeholder);
        }
        EXPECT_EQ(browser->filters()[0].value, u"42"_s);
    }
    row(0).enabled->click();
    EXPECT_FALSE(browser->filters()[0].enabled);

    // Plus on the first of three inserts the new filter second.
    rows->addButton()->click();
    rows->addButton()->click();
    const QUuid first = browser->filters()[0].id;
    row(0).insert->click();
    ASSERT_EQ(browser->filters().size(), 4u);
    EXPECT_EQ(browser->filters()[0].id, first);
    EXPECT_EQ(rows->rowOrder(), (std::vector<QUuid>{browser->filters()[0].id, browser->filters()[1].id,
                                                    browser->filters()[2].id, browser->filters()[3].id}));

    // Apply, Return, Ctrl+Return (Apply's chord, once), minus and Clear go through the gate; a closed
    // gate leaves the filters unapplied.
    rows->applyButton()->click();
    QTest::keyClick(row(1).value, Qt::Key_Return);
    QTest::keyClick(row(1).value, Qt::Key_Return, Qt::ControlModifier);
    row(3).remove->click();
    rows->clearButton()->click();
    EXPECT_EQ(gated, 5);
    EXPECT_EQ(browser->filters().size(), 4u);
    EXPECT_TRUE(browser->hasUnappliedChanges());
    EXPECT_EQ(browser->loadVersion(), 0);

    // An open gate: Clear empties and applies.
    open = true;
    rows->clearButton()->click();
    EXPECT_TRUE(browser->filters().empty());
    EXPECT_FALSE(browser->hasUnappliedChanges());
    EXPECT_FALSE(rows->clearButton()->isVisible());
    EXPECT_FALSE(rows->notApplied()->isVisible());
}

TEST(RowInspectorText, LongValuesAreCutAndOnlyShortOnesIndented) {
    const auto json = [](int length) {
        QString text = u"{\"a\":\""_s;
        text += QString(length - 8, u'x');
        text += u"\"}"_s;
        return text;
    };
    EXPECT_EQ(json(19999).size(), 19999);
    const QString shortText = RowInspector::valueText(SQLValue::fromString(json(19999)));
    EXPECT_TRUE(shortText.contains(u'\n')) << "indented";
    const QString longText = RowInspector::valueText(SQLValue::fromString(json(20001)));
    EXPECT_FALSE(longText.contains(u'\n'));
    EXPECT_EQ(longText.size(), 20001);
    EXPECT_TRUE(longText.endsWith(u'…'));
    EXPECT_EQ(RowInspector::valueText(SQLValue::null()), u"NULL"_s);
    EXPECT_EQ(RowInspector::valueText(SQLValue::fromBytes(QByteArray::fromHex("00ff"))), u"0x00FF"_s);
}

} // namespace
} // namespace orvek::testing
