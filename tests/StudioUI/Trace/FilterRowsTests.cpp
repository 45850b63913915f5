// A trace window's row filters: the toggle's count and symbol over a table of conditions, the panel
// that edits the model's conditions in place (filtering once the model's short pause has passed),
// switching a condition off and on, closing the panel with the rows still filtered, and Ctrl+Alt+F.

#include "StudioUI/Trace/FilterRowsToggle.h"
#include "StudioUI/Trace/FilterRowsView.h"
#include "StudioUI/Trace/RowConditionEditor.h"
#include "StudioUI/Trace/RowConditionList.h"
#include "TracePanelFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace orvek::testing {
namespace {

RowCondition rowsCondition(Column column, RowConditionOp op, const QString& value, bool on = true) {
    return RowCondition{QUuid::createUuid(), on, column, op, value};
}

const QString rowsOutline = u"line.3.horizontal.decrease.circle"_s;
const QString rowsFilled = u"line.3.horizontal.decrease.circle.fill"_s;

// The window's top row and the panel under it, joined as the window joins them.
class FilterRowsTest : public TracePanelTest {
protected:
    void SetUp() override {
        TracePanelTest::SetUp();
        model = documentModel();
        all = model->store().visibleCount();
        auto* strip = new QWidget;
        auto* layout = new QVBoxLayout(strip);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        toggle = new FilterRowsToggle(*model, strip);
        view = new FilterRowsView(*model, strip);
        QObject::connect(toggle, &QToolButton::toggled, view, &FilterRowsView::setExpanded);
        layout->addWidget(toggle, 0, Qt::AlignRight);
        layout->addWidget(view);
        layout->addStretch(1);
        place(strip, QSize(760, 260));
    }
    // Lets the model's pause after the last edit run out.
    void afterPause() { time.advance(TraceViewModel::filterDebounce); }
    RowConditionEditor* editor(int row) const { return view->conditionList()->editor(row); }

    std::unique_ptr<TraceViewModel> model;
    qsizetype all = 0;
    FilterRowsToggle* toggle = nullptr;
    FilterRowsView* view = nullptr;
};

struct RowsCountCase {
    const char* name;
    std::vector<RowCondition> conditions;
    int count;
};

TEST_F(FilterRowsTest, TheToggleCountsOnlyConditionsInForce) {
    using enum RowConditionOp;
    const std::vector<RowsCountCase> cases{
        {"none", {}, 0},
        {"a text test still waiting for its value", {rowsCondition(Column::text, contains, QString())}, 0},
        {"a text test with its value", {rowsCondition(Column::text, contains, u"Orders"_s)}, 1},
        {"switched off", {rowsCondition(Column::text, contains, u"Orders"_s, false)}, 0},
        {"a number column with a word", {rowsCondition(Column::duration, greater, u"ten"_s)}, 0},
        {"a number column with a number", {rowsCondition(Column::duration, greater, u" 10 "_s)}, 1},
        {"an emptiness test needs no value", {rowsCondition(Column::databaseName, isNotEmpty, QString())}, 1},
        {"two in force among others",
         {rowsCondition(Column::text, contains, u"Orders"_s), rowsCondition(Column::reads, less, u"x"_s),
          rowsCondition(Column::duration, greaterOrEqual, u"10"_s),
          rowsCondition(Column::spid, equals, u"61"_s, false)},
         2},
    };
    for (const RowsCountCase& c : cases) {
        model->setRowFilters(c.conditions);
        EXPECT_EQ(FilterRowsToggle::countInForce(c.conditions), c.count) << c.name;
        EXPECT_EQ(toggle->count(), c.count) << c.name;
        EXPECT_EQ(toggle->text(), c.count ? u"Filter rows (%1)"_s.arg(c.count) : u"Filter rows"_s) << c.name;
        EXPECT_EQ(toggle->symbol(), c.count ? rowsFilled : rowsOutline) << c.name;
        // The panel shows the model's list whoever changed it.
        EXPECT_EQ(view->conditionList()->conditions(), c.conditions) << c.name;
    }
    EXPECT_EQ(toggle->toolTip(), u"Filter the captured rows by column (Ctrl+Alt+F)"_s);
}

TEST_F(FilterRowsTest, ClosedThePanelTakesNoRoomOpenItOffersAddConditionAndTheNote) {
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(view->isExpanded());
    EXPECT_EQ(toggle->text(), u"Filter rows"_s);
    EXPECT_EQ(toggle->symbol(), rowsOutline);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(view->isExpanded());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->conditionList()->rowCount(), 0);
    EXPECT_TRUE(view->conditionList()->addButton()->isVisible());
    EXPECT_EQ(view->conditionList()->addButton()->text(), u"Add Condition"_s);
    EXPECT_EQ(view->note()->text(), u"Filters the rows already captured. All conditions must match. "
                                    u"Server-side filters are in Trace Properties."_s);
    EXPECT_TRUE(view->note()->isVisible());
    EXPECT_LT(view->note()->font().pointSizeF(), view->font().pointSizeF());

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(view->isVisible());
}

TEST_F(FilterRowsTest, EditsReachTheModelAtOnceAndFilterAfterItsPause) {
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::mouseClick(view->conditionList()->addButton(), Qt::LeftButton);
    ASSERT_EQ(model->rowFilters().size(), 1u);
    EXPECT_EQ(model->rowFilters()[0].column, Column::text);
    EXPECT_TRUE(model->rowFilters()[0].isEnabled);
    // On, but with no value yet: it neither counts nor filters.
    EXPECT_EQ(toggle->text(), u"Filter rows"_s);
    afterPause();
    EXPECT_EQ(model->store().visibleCount(), all);

    QTest::keyClicks(editor(0)->valueField(), u"dbo.Orders"_s);
    EXPECT_EQ(model->rowFilters()[0].value, u"dbo.Orders"_s);
    EXPECT_EQ(toggle->text(), u"Filter rows (1)"_s);
    EXPECT_EQ(toggle->symbol(), rowsFilled);
    EXPECT_EQ(model->store().visibleCount(), all); // the model waits for the typing to pause
    afterPause();
    const std::vector<QString> orders{u"SELECT * FROM dbo.Orders WHERE CustomerID = 42"_s,
                                      u"SELECT * FROM dbo.Orders WHERE CustomerID = 7"_s,
                                      u"INSERT INTO dbo.Orders (CustomerID) VALUES (999)"_s};
    EXPECT_EQ(storedTexts(model->store()), orders);

    // Off: out of the count and the filtering, still in the list; on again: both come back.
    QTest::keyClick(editor(0)->enabledBox(), Qt::Key_Space);
    EXPECT_FALSE(model->rowFilters()[0].isEnabled);
    EXPECT_EQ(toggle->text(), u"Filter rows"_s);
    afterPause();
    EXPECT_EQ(model->store().visibleCount(), all);
    EXPECT_EQ(view->conditionList()->rowCount(), 1);
    QTest::keyClick(editor(0)->enabledBox(), Qt::Key_Space);
    EXPECT_EQ(toggle->text(), u"Filter rows (1)"_s);
    afterPause();
    EXPECT_EQ(storedTexts(model->store()), orders);
}

TEST_F(FilterRowsTest, TwoConditionsInForceKeepOnlyRowsMeetingBothAndClosingKeepsThemFiltered) {
    QTest::mouseClick(toggle, Qt::LeftButton);
    using enum RowConditionOp;
    model->setRowFilters({rowsCondition(Column::text, contains, u"dbo.Orders"_s)});
    ASSERT_EQ(view->conditionList()->rowCount(), 1);
    // The second one added below the first from its own button, then made "Duration ≥ 10" (ms).
    QTest::mouseClick(view->conditionList()->addBelowButton(0), Qt::LeftButton);
    ASSERT_EQ(view->conditionList()->rowCount(), 2);
    QComboBox* column = editor(1)->columnMenu();
    const int duration = column->findData(int(Column::duration));
    ASSERT_GE(duration, 0);
    column->setCurrentIndex(duration);
    Q_EMIT column->activated(duration);
    QComboBox* op = editor(1)->opMenu();
    const int atLeast = op->findData(int(greaterOrEqual));
    op->setCurrentIndex(atLeast);
    Q_EMIT op->activated(atLeast);
    QTest::keyClicks(editor(1)->valueField(), u"10"_s);
    ASSERT_EQ(model->rowFilters().size(), 2u);
    EXPECT_EQ(model->rowFilters()[1].column, Column::duration);
    EXPECT_EQ(toggle->text(), u"Filter rows (2)"_s);
    afterPause();
    const std::vector<QString> slowOrders{u"SELECT * FROM dbo.Orders WHERE CustomerID = 7"_s};
    EXPECT_EQ(storedTexts(model->store()), slowOrders);

    const std::vector<RowCondition> kept = model->rowFilters();
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(view->isVisible());
    afterPause();
    EXPECT_EQ(model->rowFilters(), kept);
    EXPECT_EQ(storedTexts(model->store()), slowOrders);
    EXPECT_EQ(toggle->text(), u"Filter rows (2)"_s);
    EXPECT_EQ(toggle->symbol(), rowsFilled);
}

TEST_F(FilterRowsTest, CtrlAltFOpensAndClosesThePanelWhereverTheFocusIs) {
    EXPECT_EQ(toggle->shortcut()->key(), QKeySequence(u"Ctrl+Alt+F"_s));
    EXPECT_EQ(toggle->shortcut()->context(), Qt::WindowShortcut);
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    QTest::keyClick(host.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(toggle->isChecked());
    // From inside the panel too.
    QTest::mouseClick(view->conditionList()->addButton(), Qt::LeftButton);
    QLineEdit* value = editor(0)->valueField();
    ASSERT_TRUE(value->hasFocus());
    QTest::keyClick(value, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(value->text(), QString()); // the key went to the toggle, not into the field
}

TEST_F(FilterRowsTest, GrabsInLightAndDark) {
    grabBoth(host.get(), u"filter-rows-closed"_s);
    QTest::mouseClick(toggle, Qt::LeftButton);
    grabBoth(host.get(), u"filter-rows-empty"_s);
    using enum RowConditionOp;
    model->setRowFilters({rowsCondition(Column::text, contains, u"dbo.Orders"_s),
                          rowsCondition(Column::duration, greaterOrEqual, u"10"_s),
                          rowsCondition(Column::applicationName, notContains, u"Agent"_s, false),
                          rowsCondition(Column::reads, greater, u"many"_s)});
    grabBoth(host.get(), u"filter-rows"_s);
}

} // namespace
} // namespace orvek::testing
