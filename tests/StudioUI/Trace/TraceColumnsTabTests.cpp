// The columns tab driven through its lists and buttons: the available side always in the fixed
// column order, shown columns appended at the end, selections held as columns, and rows dragged
// within the shown list.
#include "TracePropertiesTestSupport.h"

#include "StudioUI/Trace/TraceColumnsTab.h"

#include <QListWidget>
#include <QToolButton>

using namespace orvek;
using namespace orvek::testing;

namespace {

class TraceColumnsTabTest : public TracePropertiesFixture {
protected:
    std::unique_ptr<TraceColumnsTab> tab;

    TraceColumnsTab& open(std::vector<Column> visible) {
        TraceSetup setup = TraceSetup::defaultSetup();
        setup.visibleColumns = std::move(visible);
        connection.lastSetup = setup;
        tab = std::make_unique<TraceColumnsTab>(makeModel());
        tab->resize(640, 520);
        tab->show();
        settleTraceProperties();
        return *tab;
    }

    static QStringList rows(const QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    static QStringList names(const std::vector<Column>& columns) {
        QStringList texts;
        for (const Column c : columns)
            texts << Columns::displayName(c);
        return texts;
    }

    static QListWidgetItem* rowNamed(QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }

    static void clickRow(QListWidget* list, const QString& text) {
        QListWidgetItem* item = rowNamed(list, text);
        ASSERT_TRUE(item) << text.toStdString();
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }

    static void doubleClickRow(QListWidget* list, const QString& text) {
        QListWidgetItem* item = rowNamed(list, text);
        ASSERT_TRUE(item) << text.toStdString();
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    // A drop of the selected shown row at `at` of the list's viewport, as the list hands it on.
    void dropShownAt(const QPoint& at) {
        QListWidget* list = tab->shownList();
        QSet<int> offsets;
        for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
            offsets.insert(index.row());
        tab->moveShown(offsets, tab->shownDropDestination(at));
    }
};

TEST_F(TraceColumnsTabTest, AvailableColumnsKeepTheFixedOrderWhateverTheOrderOfHiding) {
    std::vector<Column> all(Columns::allCases.begin(), Columns::allCases.end());
    TraceColumnsTab& columns = open(all);
    EXPECT_EQ(columns.availableList()->count(), 0);
    EXPECT_EQ(rows(columns.shownList()), names(all));

    // Hidden "Text" first, then "Event": the available list still reads Event before Text.
    for (const QString& name : {u"Text"_s, u"Event"_s}) {
        clickRow(columns.shownList(), name);
        ASSERT_TRUE(columns.hideButton()->isEnabled());
        QTest::mouseClick(columns.hideButton(), Qt::LeftButton);
    }
    EXPECT_EQ(rows(columns.availableList()), (QStringList{u"Event"_s, u"Text"_s}));

    // Every column hidden: all twenty available, in the fixed order; nothing is refused.
    while (columns.shownList()->count() > 0) {
        columns.shownList()->setCurrentRow(0);
        QTest::mouseClick(columns.hideButton(), Qt::LeftButton);
    }
    EXPECT_EQ(rows(columns.availableList()), names(all));
    EXPECT_TRUE(model->setup().visibleColumns.empty());
    EXPECT_EQ(model->validationError(), u"Show at least one column."_s);
}

TEST_F(TraceColumnsTabTest, ShowingAppendsAndButtonsFollowTheirOwnListsSelection) {
    TraceColumnsTab& columns = open({Column::event, Column::text});
    EXPECT_FALSE(columns.showButton()->isEnabled());
    EXPECT_FALSE(columns.hideButton()->isEnabled());
    EXPECT_EQ(columns.showButton()->toolTip(), u"Show column"_s);
    EXPECT_EQ(columns.hideButton()->toolTip(), u"Hide column"_s);

    // From the middle of the available list to the end of the shown one.
    clickRow(columns.availableList(), u"Client Process ID"_s);
    EXPECT_EQ(columns.availableSelection(), Column::clientProcessID);
    EXPECT_TRUE(columns.showButton()->isEnabled());
    EXPECT_FALSE(columns.hideButton()->isEnabled());
    QTest::mouseClick(columns.showButton(), Qt::LeftButton);
    EXPECT_EQ(rows(columns.shownList()), (QStringList{u"Event"_s, u"Text"_s, u"Client Process ID"_s}));
    EXPECT_FALSE(columns.availableSelection());
    EXPECT_FALSE(columns.showButton()->isEnabled());
    EXPECT_TRUE(columns.availableList()->selectedItems().isEmpty());

    // A double click moves a column either way and leaves the selections alone.
    doubleClickRow(columns.availableList(), u"Duration (ms)"_s);
    EXPECT_EQ(model->setup().visibleColumns.back(), Column::duration);
    EXPECT_EQ(columns.availableSelection(), Column::duration); // now naming a shown column
    doubleClickRow(columns.shownList(), u"Event"_s);
    EXPECT_EQ(model->setup().visibleColumns,
              (std::vector<Column>{Column::text, Column::clientProcessID, Column::duration}));
    EXPECT_EQ(columns.shownSelection(), Column::event); // now naming an available column

    // Stale selections: the buttons change nothing and only empty their selection.
    const TraceSetup before = model->setup();
    ASSERT_TRUE(columns.showButton()->isEnabled());
    QTest::mouseClick(columns.showButton(), Qt::LeftButton);
    ASSERT_TRUE(columns.hideButton()->isEnabled());
    QTest::mouseClick(columns.hideButton(), Qt::LeftButton);
    EXPECT_EQ(model->setup(), before);
    EXPECT_FALSE(columns.availableSelection());
    EXPECT_FALSE(columns.shownSelection());
    EXPECT_FALSE(columns.showButton()->isEnabled());
    EXPECT_FALSE(columns.hideButton()->isEnabled());
}

TEST_F(TraceColumnsTabTest, ADroppedShownRowLandsInTheGapUnderThePointer) {
    TraceColumnsTab& columns = open({Column::event, Column::startTime, Column::duration, Column::text});
    QListWidget* shown = columns.shownList();

    // The first row dropped on the lower half of the last one becomes the last.
    clickRow(shown, u"Event"_s);
    const QRect last = shown->visualItemRect(shown->item(3));
    dropShownAt(QPoint(last.center().x(), last.bottom() - 1));
    EXPECT_EQ(model->setup().visibleColumns,
              (std::vector<Column>{Column::startTime, Column::duration, Column::text, Column::event}));
    EXPECT_EQ(rows(shown), names(model->setup().visibleColumns));

    // A row dropped on the upper half of the first one goes first.
    clickRow(shown, u"Text"_s);
    const QRect first = shown->visualItemRect(shown->item(0));
    dropShownAt(QPoint(first.center().x(), first.top() + 1));
    EXPECT_EQ(model->setup().visibleColumns,
              (std::vector<Column>{Column::text, Column::startTime, Column::duration, Column::event}));

    // Below every row: the end.
    clickRow(shown, u"Start Time"_s);
    dropShownAt(QPoint(first.center().x(), shown->viewport()->height() - 2));
    EXPECT_EQ(model->setup().visibleColumns,
              (std::vector<Column>{Column::text, Column::duration, Column::event, Column::startTime}));
    EXPECT_EQ(rows(shown), names(model->setup().visibleColumns));
}

} // namespace
