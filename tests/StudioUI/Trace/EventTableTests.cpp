// The event grid over a live trace model whose time moves by hand: it follows the newest rows or
// holds the user's place while events arrive and the oldest are dropped, keeps its selection in
// step with the model without echoing its own changes, tints rows by kind and highlight rule under
// the selection, and lets the user move, resize, show and hide columns.
#include "TracePanelFixture.h"

#include "AppLogic/Trace/HighlightRules.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Trace/EventRowTint.h"
#include "StudioUI/Trace/EventTableModel.h"
#include "StudioUI/Trace/EventTableView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;

namespace {

// A statement of an order service, numbered so each row reads apart; not noise, so always shown.
TraceEvent eventTableStatement(int n, qint64 durationMicros = 2'000, qint64 reads = 10) {
    TraceEvent e =
        tracePanelEvent(EventKind::rpc_completed,
                        u"SELECT OrderID, Status FROM dbo.Orders WHERE OrderID = "_s + QString::number(n),
                        0.01 * n, durationMicros, reads);
    return e;
}

std::vector<TraceEvent> eventTableStatements(int from, int count) {
    std::vector<TraceEvent> events;
    for (int n = from; n < from + count; ++n)
        events.push_back(eventTableStatement(n));
    return events;
}

HighlightRule eventTableRule(Column column, RowConditionOp op, const QString& value, HighlightColor color) {
    HighlightRule rule = HighlightRules::newRule();
    rule.condition.column = column;
    rule.condition.op = op;
    rule.condition.value = value;
    rule.color = color;
    return rule;
}

class EventTableTest : public TracePanelTest {
protected:
    void SetUp() override {
        TracePanelTest::SetUp();
        // Reads ≥ 500 in green: a rule the error rows below also meet.
        UserDefaults defaults = UserDefaults::standard();
        HighlightRules::save(
            {eventTableRule(Column::reads, RowConditionOp::greaterOrEqual, u"500"_s, HighlightColor::green)},
            defaults);
    }
    void TearDown() override {
        table = nullptr;
        TracePanelTest::TearDown();
        model.reset();
        UserDefaults defaults = UserDefaults::standard();
        defaults.remove(HighlightRules::key());
        defaults.sync();
    }

    // A live model of `capacity` events holding `count` statements, in a grid 10 rows high.
    void open(qsizetype capacity, int count) {
        host.reset(); // the grid goes before its model
        model = std::make_unique<TraceViewModel>(env, connection, QString(), capacity, 0.25, time.source);
        append(0, count);
        table = place(new EventTableView(*model, HighlightRulesNotifier::shared()),
                      QSize(900, 10 * EventTableView::rowHeight + 2));
        settle();
    }
    // Arriving events, shown with the next throttled revision.
    void append(int from, int count) {
        model->appendEvents(eventTableStatements(from, count));
        time.advance(1);
        settle(1);
    }
    QScrollBar* bar() const { return table->verticalScrollBar(); }
    const TraceEvent* topEvent() const { return table->rows()->event(table->rowAt(0)); }
    int topOffset() const {
        return bar()->value() - table->verticalHeader()->sectionPosition(table->rowAt(0));
    }
    bool showsLastRow() const {
        const int last = table->rows()->rowCount() - 1;
        return table->rowAt(table->viewport()->height() - 1) == last ||
               table->rowAt(table->viewport()->height() - 1) == -1;
    }
    int rowOf(const QString& statement) const {
        for (int row = 0; row < table->rows()->rowCount(); ++row)
            if (const TraceEvent* e = table->rows()->event(row); e && e->text == statement) return row;
        return -1;
    }
    void clickRow(int row) {
        table->scrollTo(table->rows()->index(row, 0));
        const QRect cell = table->visualRect(table->rows()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        settle(1);
    }
    std::vector<QString> headerTexts() const {
        std::vector<QString> texts;
        const QHeaderView* header = table->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual)
            texts.push_back(
                table->rows()->headerData(header->logicalIndex(visual), Qt::Horizontal).toString());
        return texts;
    }

    std::unique_ptr<TraceViewModel> model;
    EventTableView* table = nullptr;
};

// Ctrl+C copies the selected event's row as the grid shows it: its shown columns' texts, tab-separated,
// the columns in their shown order; a column moved or hidden moves or leaves the copy too.
TEST_F(EventTableTest, CtrlCCopiesTheSelectedRowAsShown) {
    open(100, 5);
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), 2000));
    const QString statement = eventTableStatement(3).text.value_or(QString());
    const int row = rowOf(statement);
    ASSERT_GE(row, 0);
    clickRow(row);
    table->setFocus();
    const auto copied = [&] {
        QApplication::clipboard()->setText(u"before"_s);
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    };
    const auto shown = [&] {
        QStringList cells;
        const QHeaderView* header = table->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual)
            if (const int logical = header->logicalIndex(visual); !header->isSectionHidden(logical))
                cells << table->rows()->index(row, logical).data().toString();
        return cells;
    };
    const QStringList before = shown();
    ASSERT_TRUE(before.contains(statement)) << before.join(u'|').toStdString();
    EXPECT_EQ(copied(), before.join(u'\t'));
    QHeaderView* header = table->horizontalHeader();
    for (int logical = 0; logical < header->count(); ++logical)
        if (table->rows()->index(row, logical).data().toString() == statement)
            header->moveSection(header->visualIndex(logical), 0);
    header->hideSection(header->logicalIndex(header->count() - 1));
    const QStringList after = shown();
    ASSERT_EQ(after.front(), statement);
    EXPECT_EQ(copied(), after.join(u'\t'));
}

TEST_F(EventTableTest, ArrivingRowsAreAddedAtTheEndAndDroppedAtTheFrontWithoutAReset) {
    open(120, 100);
    ASSERT_EQ(table->rows()->rowCount(), 100);
    QSignalSpy resets(table->rows(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(table->rows(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(table->rows(), &QAbstractItemModel::rowsInserted);

    append(100, 30); // 130 into 120: the 10 oldest go
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 9);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 90); // after the 90 rows left
    EXPECT_EQ(inserted[0][2].toInt(), 119);
    ASSERT_EQ(table->rows()->rowCount(), 120);
    for (int row : {0, 57, 119})
        EXPECT_EQ(table->rows()->event(row)->id, model->store().visible(row).id) << row;

    // A rebuilt view (the search) is a reset; so is a cleared trace.
    model->setSearchText(u"OrderID = 11"_s);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(table->rows()->rowCount(), model->store().visibleCount());
    model->clear();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(table->rows()->rowCount(), 0);
}

// A view of more rows than one refresh takes comes a slice a turn, so the window answers between
// the slices; once they are in, the grid shows what a refresh of the whole view shows, at its end.
TEST_F(EventTableTest, ALargeViewComesASliceATurnAndEndsAsOneRefreshShowsIt) {
    open(1000, 100);
    const auto shown = [&] {
        std::vector<QStringList> rows;
        for (int row = 0; row < table->rows()->rowCount(); ++row) {
            QStringList cells{QString::number(table->rows()->event(row)->id)};
            for (int column = 0; column < table->rows()->columnCount(); ++column)
                cells << table->rows()->index(row, column).data().toString();
            rows.push_back(cells);
        }
        return rows;
    };
    // The next due action alone: one turn of the event loop.
    const auto turn = [&] {
        for (const auto& item : time.source->pending())
            if (item->due <= time.source->seconds()) {
                item->ran = true;
                item->action();
                return true;
            }
        return false;
    };
    model->setSearchText(u"OrderID"_s); // every statement, in one rebuilt view
    settle(1);
    const std::vector<QStringList> whole = shown();
    ASSERT_EQ(whole.size(), 100u);
    ASSERT_TRUE(showsLastRow());

    table->rows()->setRowSlice(30);
    QSignalSpy resets(table->rows(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(table->rows(), &QAbstractItemModel::rowsInserted);
    model->setSearchText(u"Status"_s); // rebuilt again, the same statements
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(table->rows()->rowCount(), 30);
    for (int rows : {60, 90, 100}) {
        ASSERT_TRUE(turn());
        EXPECT_EQ(table->rows()->rowCount(), rows);
        EXPECT_TRUE(showsLastRow()) << rows;
    }
    ASSERT_EQ(inserted.count(), 3);
    EXPECT_EQ(inserted[0][1].toInt(), 30);
    EXPECT_EQ(inserted[2][2].toInt(), 99);
    EXPECT_FALSE(turn()); // nothing more waits
    settle(1);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(shown(), whole);
    EXPECT_TRUE(showsLastRow());
}

TEST_F(EventTableTest, BetweenRevisionsARowKeepsItsEventWhileOlderOnesAreDropped) {
    open(50, 50);
    const qint64 shownAt10 = table->rows()->event(10)->id;
    // The store drops 5 events at once; the grid hears of it only at the throttled revision.
    model->appendEvents(eventTableStatements(50, 5));
    ASSERT_EQ(table->rows()->rowCount(), 50);
    EXPECT_EQ(table->rows()->event(10)->id, shownAt10);
    EXPECT_EQ(table->rows()->event(2), nullptr); // dropped, drawn empty until the refresh
    time.advance(1);
    EXPECT_EQ(table->rows()->event(10)->id, model->store().visible(10).id);
}

TEST_F(EventTableTest, FollowsTheNewestRowsOnlyWithinTwoRowsOfTheEnd) {
    struct Case {
        int pixelsAboveEnd;
        bool follows;
    };
    const Case cases[] = {{0, true},
                          {2 * EventTableView::rowHeight, true},
                          {2 * EventTableView::rowHeight + 1, false},
                          {37 * EventTableView::rowHeight + 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsAboveEnd);
        open(140, 100);
        ASSERT_EQ(bar()->value(), bar()->maximum()); // a new grid starts at the newest rows
        EXPECT_TRUE(showsLastRow());
        bar()->setValue(bar()->maximum() - c.pixelsAboveEnd);
        settle(1);
        const qint64 anchor = topEvent()->id;
        const int offset = topOffset();

        append(100, 60); // 160 into 140: 20 dropped at the front, 60 added below
        if (c.follows) {
            EXPECT_EQ(bar()->value(), bar()->maximum());
            EXPECT_TRUE(showsLastRow());
        } else {
            EXPECT_EQ(topEvent()->id, anchor);
            EXPECT_EQ(topOffset(), offset);
        }
    }
}

TEST_F(EventTableTest, AHeldPlaceSurvivesASearchAndADroppedAnchorLeavesThePlaceAlone) {
    open(100, 100);
    bar()->setValue(0);
    settle(1);
    ASSERT_EQ(topEvent()->id, model->store().visible(0).id);
    // The oldest event at the top is dropped: the place stays as the reload leaves it.
    append(100, 5);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(topEvent()->id, model->store().visible(0).id);

    // A search that keeps the top event keeps it at the top.
    const int row = rowOf(u"SELECT OrderID, Status FROM dbo.Orders WHERE OrderID = 50"_s);
    bar()->setValue(row * EventTableView::rowHeight + 3);
    settle(1);
    const qint64 anchor = topEvent()->id;
    model->setSearchText(u"OrderID = 5"_s); // 5, 50…59
    ASSERT_EQ(table->rows()->rowCount(), 11);
    ASSERT_NE(topEvent(), nullptr);
    EXPECT_EQ(topEvent()->id, anchor);
}

TEST_F(EventTableTest, TheSelectionLeavesWithItsEventAndReturnsWithoutEchoing) {
    open(1000, 40);
    const int row = rowOf(u"SELECT OrderID, Status FROM dbo.Orders WHERE OrderID = 33"_s);
    clickRow(row);
    const qint64 chosen = table->rows()->event(row)->id;
    ASSERT_EQ(model->selectedEventID(), std::optional(chosen));

    QSignalSpy echoes(model.get(), &TraceViewModel::selectedEventIDChanged);
    model->setSearchText(u"OrderID = 2"_s); // the chosen event leaves the view
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    EXPECT_EQ(model->selectedEventID(), std::optional(chosen));
    model->setSearchText(QString());
    ASSERT_TRUE(table->selectionModel()->hasSelection());
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), model->store().visibleIndex(chosen));
    append(40, 20); // rows below; the selection stays on its event
    EXPECT_EQ(table->rows()->event(table->selectionModel()->selectedRows().first().row())->id, chosen);
    EXPECT_EQ(echoes.count(), 0);

    // The keyboard moves it, and the model hears.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(model->selectedEventID(),
              std::optional(model->store().visible(*model->store().visibleIndex(chosen) + 1).id));
}

TEST_F(EventTableTest, ADroppedSelectedEventStaysTheModelsAndIsNeverSelectedAgain) {
    open(40, 40);
    clickRow(0);
    const auto chosen = model->selectedEventID();
    ASSERT_TRUE(chosen);
    append(40, 10); // the chosen event is dropped
    EXPECT_EQ(model->selectedEventID(), chosen);
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    append(50, 10);
    EXPECT_FALSE(table->selectionModel()->hasSelection());
}

TEST_F(EventTableTest, RowTintsByKindWinOverRulesAndRulesColourTheRest) {
    model = std::make_unique<TraceViewModel>(env, connection, QString(), 100, 0.25, time.source);
    struct Case {
        EventKind kind;
        qint64 reads; // ≥ 500 meets the green rule
        std::optional<HighlightColor> color;
        double alpha;
    };
    const Case cases[] = {
        {EventKind::error_reported, 900, HighlightColor::red, EventRowTint::kindAlpha},
        {EventKind::attention, 900, HighlightColor::orange, EventRowTint::kindAlpha},
        {EventKind::xml_deadlock_report, 0, HighlightColor::purple, EventRowTint::kindAlpha},
        {EventKind::rpc_completed, 900, HighlightColor::green, EventRowTint::ruleAlpha},
        {EventKind::sql_batch_completed, 499, std::nullopt, 0},
    };
    std::vector<TraceEvent> events;
    for (const Case& c : cases) {
        TraceEvent e = eventTableStatement(int(events.size()), 1'000, c.reads);
        e.kind = c.kind;
        events.push_back(e);
    }
    model->appendEvents(events);
    time.advance(0);
    table = place(new EventTableView(*model, HighlightRulesNotifier::shared()), QSize(900, 300));
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(row);
        const QVariant fill = table->rows()->index(row, 0).data(Qt::BackgroundRole);
        if (!c.color) {
            EXPECT_FALSE(fill.isValid());
            continue;
        }
        const QColor expected = EventRowTint::color(*c.color, table->palette());
        const QColor tint = fill.value<QBrush>().color();
        EXPECT_EQ(tint.rgb(), expected.rgb());
        EXPECT_NEAR(tint.alphaF(), c.alpha, 0.01);
    }
}

TEST_F(EventTableTest, TintsAreDrawnUnderTheSelectionAndFollowSavedRulesAtOnce) {
    open(100, 6);
    TraceEvent failed = eventTableStatement(6);
    failed.kind = EventKind::error_reported;
    model->appendEvents({failed, failed});
    time.advance(1);
    settle();
    const auto pixel = [&](int row) {
        const QRect cell = table->visualRect(table->rows()->index(row, 2));
        return table->viewport()->grab().toImage().pixelColor(cell.center().x(), cell.top() + 1);
    };
    const QColor base = pixel(0); // no tint: no rule meets 10 reads
    EXPECT_NE(pixel(6).rgb(), base.rgb());
    clickRow(7);
    EXPECT_EQ(pixel(7).rgb(), table->palette().color(QPalette::Active, QPalette::Highlight).rgb());

    // A saved rule reaches the open grid without a new revision.
    const qint64 revision = model->revision();
    UserDefaults defaults = UserDefaults::standard();
    HighlightRules::save(
        {eventTableRule(Column::reads, RowConditionOp::lessOrEqual, u"10"_s, HighlightColor::blue)},
        defaults);
    settle();
    ASSERT_EQ(model->revision(), revision);
    const QVariant fill = table->rows()->index(0, 0).data(Qt::BackgroundRole);
    ASSERT_TRUE(fill.isValid());
    EXPECT_EQ(fill.value<QBrush>().color().rgb(),
              EventRowTint::color(HighlightColor::blue, table->palette()).rgb());
    EXPECT_NE(pixel(0).rgb(), base.rgb());
}

TEST_F(EventTableTest, TheHeaderMenuListsEveryColumnAndKeepsTheLastOne) {
    open(100, 5);
    model->updateVisibleColumns({Column::event});
    ASSERT_EQ(table->shownColumns(), std::vector<Column>{Column::event});

    // The header's own menu, opened as a right click opens it.
    QHeaderView* header = table->horizontalHeader();
    const QPoint at(20, header->height() / 2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), qsizetype(Columns::allCases.size()));
    for (size_t i = 0; i < Columns::allCases.size(); ++i) {
        EXPECT_EQ(items[qsizetype(i)]->text(), Columns::displayName(Columns::allCases[i]));
        EXPECT_EQ(items[qsizetype(i)]->isChecked(), Columns::allCases[i] == Column::event);
    }
    items[0]->trigger(); // "Event", the only one shown
    menu->close();
    settle(1);
    EXPECT_EQ(model->setup().visibleColumns, std::vector<Column>{Column::event});

    struct Step {
        Column column;
        std::vector<Column> after;
    };
    const Step steps[] = {{Column::spid, {Column::event, Column::spid}},
                          {Column::text, {Column::event, Column::spid, Column::text}},
                          {Column::event, {Column::spid, Column::text}},
                          {Column::event, {Column::spid, Column::text, Column::event}}};
    for (const Step& step : steps) {
        table->toggleColumn(step.column);
        EXPECT_EQ(model->setup().visibleColumns, step.after);
        EXPECT_EQ(table->shownColumns(), step.after);
        EXPECT_EQ(table->rows()->columnCount(), int(step.after.size()));
    }
}

TEST_F(EventTableTest, ADraggedColumnOrderReachesTheSetupOnceAfterTheLastMove) {
    open(100, 5);
    const std::vector<Column> before = model->setup().visibleColumns; // Event, Start Time, Duration (ms), …
    QSignalSpy setups(model.get(), &TraceViewModel::setupChanged);
    QHeaderView* header = table->horizontalHeader();

    // "Event" dragged to the right across "Start Time" and "Duration (ms)".
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 20, y));
    QTest::mouseMove(header->viewport(), QPoint(header->sectionViewportPosition(1) + 30, y));
    QTest::mouseMove(header->viewport(), QPoint(header->sectionViewportPosition(2) + 60, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(2) + 60, y));
    ASSERT_EQ(table->shownColumns()[2], Column::event);
    time.advance(0.2);
    header->moveSection(header->visualIndex(0), 1); // and back one place within the wait
    std::vector<Column> dragged = before;
    dragged.erase(dragged.begin());
    dragged.insert(dragged.begin() + 1, Column::event);
    EXPECT_EQ(table->shownColumns(), dragged);
    EXPECT_EQ(model->setup().visibleColumns, before);

    // New rows meanwhile don't put the old order back.
    model->appendEvents(eventTableStatements(5, 3));
    time.advance(0);
    ASSERT_EQ(table->rows()->rowCount(), 8);
    EXPECT_EQ(headerTexts()[1], u"Event"_s);
    time.advance(EventTableView::columnOrderDelay - 0.01);
    EXPECT_EQ(setups.count(), 0);
    time.advance(0.02);
    EXPECT_EQ(setups.count(), 1);
    EXPECT_EQ(model->setup().visibleColumns, dragged);
    ASSERT_EQ(storedSetup().has_value(), true);
    EXPECT_EQ(storedSetup()->visibleColumns, dragged);
    // The grid shows the order it was given, with no move of its own left over.
    std::vector<QString> expected;
    for (Column column : dragged)
        expected.push_back(Columns::displayName(column));
    EXPECT_EQ(headerTexts(), expected);
    EXPECT_EQ(table->rows()->columns(), dragged);
}

TEST_F(EventTableTest, AResizedColumnKeepsItsWidthWhenAnotherIsShownOrHidden) {
    open(100, 5);
    QHeaderView* header = table->horizontalHeader();
    const int text = int(std::find(table->shownColumns().begin(), table->shownColumns().end(), Column::text) -
                         table->shownColumns().begin());
    EXPECT_EQ(header->sectionSize(text), 700);
    EXPECT_EQ(header->sectionSize(0), 150);
    header->resizeSection(text, 333);
    table->toggleColumn(Column::spid);
    model->setSearchText(u"OrderID"_s); // a reset too
    const auto& shown = table->shownColumns();
    for (int section = 0; section < int(shown.size()); ++section) {
        const Column column = *table->rows()->column(section);
        EXPECT_EQ(header->sectionSize(section),
                  column == Column::text ? 333 : EventTableModel::defaultWidth(column))
            << Columns::rawValue(column).toStdString();
    }
    const QVariant right =
        table->rows()->headerData(int(std::find(shown.begin(), shown.end(), Column::reads) - shown.begin()),
                                  Qt::Horizontal, Qt::TextAlignmentRole);
    EXPECT_TRUE(Qt::Alignment(right.toInt()).testFlag(Qt::AlignRight));
}

TEST_F(EventTableTest, TheGridIsDrawnTintedInLightAndDark) {
    model = std::make_unique<TraceViewModel>(env, connection, QString(), 100, 0.25, time.source);
    model->appendEvents(tracePanelEvents());
    TraceEvent attention = eventTableStatement(90, 30'000'000, 1'200);
    attention.kind = EventKind::attention;
    model->appendEvents({eventTableStatement(91, 4'000, 2'000), attention, eventTableStatement(92)});
    time.advance(1);
    table = place(new EventTableView(*model, HighlightRulesNotifier::shared()), QSize(1100, 320));
    clickRow(2);
    const auto lightness = [&] {
        const QImage image = table->viewport()->grab().toImage();
        double sum = 0;
        int n = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4, ++n)
                sum += image.pixelColor(x, y).lightnessF();
        return sum / std::max(1, n);
    };
    EXPECT_GT(lightness(), 0.5);
    table->setPalette(grabDarkPalette());
    settle();
    EXPECT_LT(lightness(), 0.5);
    table->setPalette(QPalette());
    grabBoth(table, u"event-table"_s);
}

} // namespace
