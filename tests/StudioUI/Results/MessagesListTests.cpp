// The messages list over real runs and over hand-made lines: kinds, the line and declare links and
// what pressing them passes on.

#include "../GrabPalette.h"
#include "../Support/PaneServer.h"

#include "OrvekUI/Editor/ScrollBarStyle.h"
#include "StudioUI/Results/CellGridTable.h"
#include "StudioUI/Results/MessagesList.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleFactory>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

RunMessages lines() {
    return {
        {1, RunMessage::Kind::error,
         u"Msg 137, Level 15, Line 1: Must declare the scalar variable \"@id\"."_s, 0},
        {2, RunMessage::Kind::error,
         u"Msg 137, Level 15, Line 3: Must declare the scalar variable \"@name\"."_s, std::nullopt},
        {3, RunMessage::Kind::info, u"Must declare the scalar variable \"@x\"."_s, std::nullopt},
        {4, RunMessage::Kind::rowsAffected, u"(1 row affected)"_s, std::nullopt},
        {5, RunMessage::Kind::timing, u"Completed in 12ms"_s, std::nullopt},
    };
}

class MessagesListView : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(900, 300);
        QObject::connect(&list, &MessagesList::jumpToLineRequested, &list,
                         [this](int line) { jumps.push_back(line); });
        list.setOffersDeclare(true);
        QObject::connect(
            &list, &MessagesList::declareRequested, &list,
            [this](const QString& name, std::optional<int> line) { declares.emplace_back(name, line); });
        list.setMessages(lines());
        list.show();
    }
    void press(const QRect& r) {
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
    }
    MessagesList list;
    std::vector<int> jumps;
    std::vector<std::pair<QString, std::optional<int>>> declares;
};

TEST_F(MessagesListView, LinksOnlyWhereTheMessageOffersThem) {
    EXPECT_EQ(MessagesList::goToLineText(lines()[0]), u"Go to line 1"_s);
    EXPECT_FALSE(list.goToLineRect(0).isEmpty());
    EXPECT_FALSE(list.declareRect(0).isEmpty());
    EXPECT_TRUE(list.goToLineRect(1).isEmpty()); // no line: only the declare link
    EXPECT_FALSE(list.declareRect(1).isEmpty());
    EXPECT_TRUE(list.declareRect(2).isEmpty()); // not an error
    EXPECT_TRUE(list.declareRect(3).isEmpty());
    press(list.goToLineRect(0));
    EXPECT_EQ(jumps, std::vector<int>{0});
    press(list.declareRect(0));
    press(list.declareRect(1));
    ASSERT_EQ(declares.size(), 2u);
    EXPECT_EQ(declares[0], (std::pair<QString, std::optional<int>>{u"@id"_s, 0}));
    EXPECT_EQ(declares[1], (std::pair<QString, std::optional<int>>{u"@name"_s, std::nullopt}));
}

TEST_F(MessagesListView, WithoutDeclaringOfferedNoRowOffersIt) {
    list.setOffersDeclare(false);
    EXPECT_TRUE(list.declareRect(0).isEmpty());
    EXPECT_FALSE(list.goToLineRect(0).isEmpty());
}

TEST_F(MessagesListView, CtrlCCopiesTheSelectedLines) {
    list.selectionModel()->select(list.model()->index(3, 0), QItemSelectionModel::Select);
    list.selectionModel()->select(list.model()->index(4, 0), QItemSelectionModel::Select);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"(1 row affected)\nCompleted in 12ms"_s);
}

TEST_F(MessagesListView, ErrorsAreRedAndAnEmptyListShowsNothing) {
    const QImage image = list.viewport()->grab().toImage();
    const QRect row = list.visualRect(list.model()->index(0, 0));
    bool red = false;
    for (int x = row.left() + 30; x < row.left() + 200 && !red; ++x)
        for (int y = row.top(); y <= row.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 110 && c.blue() < 110) red = true;
        }
    EXPECT_TRUE(red);
    list.setMessages({});
    EXPECT_EQ(list.model()->rowCount(), 0);
}

// A message of several lines makes its row as tall as they need; the rows after it, of one line
// each, keep a row's height, and a list of one-line messages shares one height again.
TEST_F(MessagesListView, AMessageOfSeveralLinesMakesOnlyItsOwnRowTaller) {
    EXPECT_TRUE(list.uniformItemSizes());
    const QString timed = u"\n SQL Server Execution Times:\n   CPU time = 0 ms,  elapsed time = 1 ms."_s;
    RunMessages messages = lines();
    messages.push_back({6, RunMessage::Kind::info, timed, std::nullopt});
    messages.push_back({7, RunMessage::Kind::rowsAffected, u"(2 rows affected)"_s, std::nullopt});
    list.setMessages(messages);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list.uniformItemSizes());
    const QRect one = list.visualRect(list.model()->index(4, 0));
    const QRect three = list.visualRect(list.model()->index(5, 0));
    EXPECT_EQ(list.visualRect(list.model()->index(6, 0)).height(), one.height());
    EXPECT_EQ(list.visualRect(list.model()->index(6, 0)).top(), three.bottom() + 1);
    EXPECT_GT(three.height(), 2 * one.height());
    list.setMessages(lines());
    EXPECT_TRUE(list.uniformItemSizes());
}

class MessagesListRun : public PaneServerTest {};

TEST_F(MessagesListRun, AServerErrorLinksToItsEditorLine) {
    addRule(u"SELECT @id"_s, {TdsMessage{137, 1, 15, 1, u"Must declare the scalar variable \"@id\"."_s, {}},
                              TdsDone{std::nullopt, true}});
    std::vector<int> jumps;
    std::vector<QString> declared;
    ResultsPaneInputs in;
    in.onJumpToLine = [&](int line) { jumps.push_back(line); };
    in.onDeclare = [&](QString name, std::optional<int>) { declared.push_back(name); };
    auto& p = makePane(std::move(in));
    runScript(*model, u"\n\nSELECT @id"_s);
    MessagesList* list = p.messagesList();
    ASSERT_TRUE(list->isVisible());
    int errorRow = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->messagesModel()->message(i)->kind == RunMessage::Kind::error) errorRow = i;
    ASSERT_GE(errorRow, 0);
    const RunMessage& error = *list->messagesModel()->message(errorRow);
    ASSERT_TRUE(error.editorLine);
    EXPECT_EQ(*error.editorLine, 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->goToLineRect(errorRow).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->declareRect(errorRow).center());
    EXPECT_EQ(jumps, std::vector<int>{2});
    EXPECT_EQ(declared, std::vector<QString>{u"@id"_s});
}

// A tab switch repaints the messages list and the results grid whole, their scroll bars with them,
// which are copied from kept images once a look comes back: the panes draw the same pixels as with
// Fusion's own bars, paint after paint, light and dark, wherever the bars are scrolled to.
TEST(PaneScrollBars, KeptBarsDrawWhatFusionDraws) {
    if (QApplication::style()->name().compare(u"fusion"_s, Qt::CaseInsensitive) != 0)
        GTEST_SKIP() << "the bars are kept only over Fusion";
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    const auto messages = [] {
        auto* list = new MessagesList;
        RunMessages many;
        for (int i = 0; i < 400; ++i)
            many.push_back({i + 1, i % 7 == 0 ? RunMessage::Kind::error : RunMessage::Kind::rowsAffected,
                            u"(%1 rows affected) "_s.arg(i) + QString(i % 3 == 0 ? 240 : 20, u'x'),
                            std::nullopt});
        list->setMessages(std::move(many));
        return static_cast<QAbstractScrollArea*>(list);
    };
    const auto grid = [] {
        // A grid with nothing but its looks: the bars are the grid's whatever its subclass.
        struct Grid : CellGridTable {
            bool isGridKey(const QKeyEvent&) const override { return false; }
            void gridKey(const QKeyEvent&) override {}
            bool gridEdit(EditCommand) override { return false; }
            void cellDoubleClicked(int, int) override {}
            QMenu* menuFor(int, int) override { return nullptr; }
        };
        auto* table = new Grid;
        auto* model = new QStandardItemModel(500, 14, table);
        for (int row = 0; row < 500; ++row)
            for (int column = 0; column < 14; ++column)
                model->setItem(row, column, new QStandardItem(u"cell %1.%2"_s.arg(row).arg(column)));
        table->setModel(model);
        return static_cast<QAbstractScrollArea*>(table);
    };
    const struct Pane {
        const char* name;
        std::function<QAbstractScrollArea*()> make;
    } panes[] = {{"messages", messages}, {"results grid", grid}};
    for (const QPalette& palette : {QApplication::palette(), grabDarkPalette()})
        for (const Pane& pane : panes) {
            SCOPED_TRACE(pane.name + (u" on "_s + palette.base().color().name()).toStdString());
            const std::unique_ptr<QAbstractScrollArea> plain(pane.make());
            const std::unique_ptr<QAbstractScrollArea> kept(pane.make());
            auto* bars = qobject_cast<ScrollBarStyle*>(kept->verticalScrollBar()->style());
            ASSERT_NE(bars, nullptr);
            EXPECT_EQ(kept->horizontalScrollBar()->style(), bars);
            plain->verticalScrollBar()->setStyle(fusion.get());
            plain->horizontalScrollBar()->setStyle(fusion.get());
            for (QAbstractScrollArea* area : {plain.get(), kept.get()}) {
                area->setPalette(palette);
                area->resize(640, 260);
                area->show();
            }
            ASSERT_TRUE(QTest::qWaitForWindowExposed(kept.get()));
            for (const int percent : {0, 40, 40, 100, 0}) {
                for (QAbstractScrollArea* area : {plain.get(), kept.get()})
                    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                        bar->setValue(bar->maximum() * percent / 100);
                const QImage drawn = plain->grab().toImage();
                for (int paint = 0; paint < 3; ++paint)
                    ASSERT_EQ(kept->grab().toImage(), drawn) << percent << "% paint " << paint;
            }
            EXPECT_GT(bars->reuses(), 0);
        }
}

} // namespace
} // namespace orvek::testing

namespace orvek::testing {
namespace {

TEST(MessagesModelSource, LinesAddedAtTheEndAreInsertionsAndANewRunResets) {
    RunMessages run{{1, RunMessage::Kind::info, u"one"_s, std::nullopt}};
    MessagesModel model;
    model.setSource([&] { return &run; });
    EXPECT_EQ(model.rowCount(), 1);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    run.push_back({2, RunMessage::Kind::rowsAffected, u"(1 row affected)"_s, std::nullopt});
    run.push_back({3, RunMessage::Kind::timing, u"Completed in 1ms"_s, std::nullopt});
    model.sync();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    model.sync();
    EXPECT_EQ(inserted.count(), 1);
    run = {{4, RunMessage::Kind::info, u"next run"_s, std::nullopt}};
    model.sync();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.message(0)->text, u"next run"_s);
    EXPECT_EQ(model.message(1), nullptr);
}

} // namespace
} // namespace orvek::testing
