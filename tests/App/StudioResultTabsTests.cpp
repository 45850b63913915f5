// The results pane's row of tabs in the composed window, over a run of many result sets from the
// tds-test-server program: with the focus on the row, its keys move between the sets (Ctrl+PgUp/PgDn
// too, which elsewhere switch the editor's tabs), and its list reaches any set and Messages.

#include "../StudioUI/GrabPalette.h"
#include "App/Studio.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Results/MessagesList.h"
#include "StudioUI/Results/ResultGridHost.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Results/ResultsTabList.h"
#include "StudioUI/Results/ResultsTabStrip.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "TextKit/ManualTimeSource.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

// The bands of rows holding any pixel far from `background` in the part of the image `area` covers:
// each line of text drawn there is one band.
int inkBands(const QImage& image, QRect area, QColor background) {
    area = area.intersected(image.rect());
    int bands = 0;
    bool inBand = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && !ink; ++x) {
            const QColor c = image.pixelColor(x, y);
            ink = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                      std::abs(c.blue() - background.blue()) >
                  150;
        }
        if (ink && !inBand) ++bands;
        inBand = ink;
    }
    return bands;
}

// One rule answering the text with `count` result sets of one text row each.
QJsonObject manySetsRule(const QString& text, int count) {
    QJsonArray actions;
    for (int i = 0; i < count; ++i)
        actions.append(QJsonObject{
            {u"resultSet"_s, QJsonObject{{u"columns"_s, QJsonArray{textColumnRule(u"n"_s)}},
                                         {u"rows"_s, QJsonArray{QJsonArray{QString::number(i + 1)}}}}}});
    return {{u"pattern"_s, text}, {u"regex"_s, false}, {u"uses"_s, -1}, {u"actions"_s, actions}};
}

class StudioResultTabs : public ::testing::Test {
protected:
    void SetUp() override { server.rules.append(versionProbeRule()); }

    void start() {
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        saved = SavedConnection(QUuid::createUuid(), u"Local Test"_s, u"127.0.0.1"_s, server.port, u"orvek"_s,
                                std::nullopt, false, false);
        ASSERT_TRUE(app.connections->save({saved}).has_value());
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, saved.id).has_value());
        app.start().resize(1280, 900);
        QCoreApplication::processEvents();
    }
    EditorTabView* view() {
        EditorWindow* w = app.window();
        return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
    }
    ResultsPane* pane() { return view() ? qobject_cast<ResultsPane*>(view()->results()) : nullptr; }

    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    SavedConnection saved;
};

TEST_F(StudioResultTabs, TheFocusedRowsKeysAndListReachEverySetWhileTheEditorKeepsItsTabKeys) {
    server.rules.append(manySetsRule(u"SELECT many"_s, 150));
    start();
    ASSERT_FALSE(HasFatalFailure());
    EditorTabModel* other = app.model().newTab(saved.id, std::nullopt, u"SELECT 1"_s);
    EditorTabModel* tab = app.model().newTab(saved.id, std::nullopt, u"SELECT many"_s);
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->tab() == tab && tab->runModel(); }));
    const auto chord = app.window()->hub().keys().chord(KeyCommand::runScript);
    ASSERT_TRUE(chord && chord->qtKeyCombination());
    SQLTextView* editor = textViewOf(view()->controller());
    editor->setFocus();
    app.press(editor, *chord->qtKeyCombination());
    QueryRunModel& run = *tab->runModel();
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && run.results().size() == 150; }))
        << run.results().size() << " " << server.errors().toStdString();
    ResultsPane* results = pane();
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return results->tabStrip()->resultCount() == 150; }));
    ResultsTabStrip* strip = results->tabStrip();
    ASSERT_TRUE(strip->hasListButton());

    // Tab reaches the row from the grid; there the chords move between result sets, not editor tabs.
    strip->setFocus(Qt::TabFocusReason);
    const int first = results->tab();
    const struct {
        QKeyCombination keys;
        int shown;
    } steps[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown), first + 1},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown), first + 2},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp), first + 1},
        {QKeyCombination(Qt::Key_End), ResultsPane::messagesTag},
        {QKeyCombination(Qt::Key_Home), 0},
    };
    for (const auto& step : steps) {
        app.press(strip, step.keys);
        EXPECT_EQ(results->tab(), step.shown);
        EXPECT_EQ(app.model().selectedTab(), tab);
    }

    // The list: the 120th set by its number, then Messages.
    app.press(strip, QKeyCombination(Qt::AltModifier, Qt::Key_Down));
    QPointer<ResultsTabList> list = strip->openedList();
    ASSERT_NE(list, nullptr);
    QTest::keyClicks(list->filterField(), u"Result 120"_s);
    if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR"); !out.isEmpty()) {
        QDir().mkpath(out);
        const QPalette before = QApplication::palette();
        for (const auto& [look, palette] :
             {std::pair{u"light"_s, before}, std::pair{u"dark"_s, orvek::testing::grabDarkPalette()}}) {
            QApplication::setPalette(palette);
            QCoreApplication::processEvents();
            app.window()->grab().save(out + u"/results-tab-row-"_s + look + u".png"_s);
            list->grab().save(out + u"/results-tab-list-"_s + look + u".png"_s);
        }
        QApplication::setPalette(before);
        QCoreApplication::processEvents();
    }
    QTest::keyClick(list->filterField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(results->tab(), 119);
    EXPECT_TRUE(strip->rect().contains(*strip->tabRect(119)));

    // Away from the row, the same chord switches the editor's tab.
    editor->setFocus();
    app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp));
    EXPECT_EQ(app.model().selectedTab(), other);
}

// With Statistics on, the server's time messages come broken into lines ("\n SQL Server Execution
// Times:\n   CPU time = ..."): Messages draws every line of each, in a row as tall as they need,
// and a one-line message keeps a row of one line.
TEST_F(StudioResultTabs, MessagesShowEveryLineOfAMessageTheServerBrokeIntoLines) {
    server.rules.append(textResultRule(u"SELECT n FROM timed"_s, {u"n"_s}, {{u"1"_s}}));
    start();
    ASSERT_FALSE(HasFatalFailure());
    PersistedToggle& statistics = *app.model().statistics();
    struct Off {
        PersistedToggle& toggle;
        ~Off() { toggle.setIsOn(false); }
    } off{statistics};
    statistics.setIsOn(true);
    EditorTabModel* tab = app.model().newTab(saved.id, std::nullopt, u"SELECT n FROM timed"_s);
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->tab() == tab && tab->runModel(); }));
    const auto chord = app.window()->hub().keys().chord(KeyCommand::runScript);
    ASSERT_TRUE(chord && chord->qtKeyCombination());
    SQLTextView* editor = textViewOf(view()->controller());
    editor->setFocus();
    app.press(editor, *chord->qtKeyCombination());
    QueryRunModel& run = *tab->runModel();
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && !run.results().empty(); }))
        << server.errors().toStdString();
    ResultsPane* results = pane();
    ASSERT_NE(results, nullptr);
    const std::optional<QRect> messagesTab = results->tabStrip()->tabRect(ResultsPane::messagesTag);
    ASSERT_TRUE(messagesTab);
    QTest::mouseClick(results->tabStrip(), Qt::LeftButton, {}, messagesTab->center());
    QCoreApplication::processEvents();
    MessagesList* list = results->messagesList();
    ASSERT_TRUE(list->isVisible());

    const QPalette before = QApplication::palette();
    for (const auto& [look, palette] :
         {std::pair{u"light"_s, before}, std::pair{u"dark"_s, orvek::testing::grabDarkPalette()}}) {
        SCOPED_TRACE(look.toStdString());
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        const QImage drawn = list->viewport()->grab().toImage();
        const QColor background = list->viewport()->palette().color(QPalette::Base);
        const int lineHeight = QFontMetrics(list->font()).height();
        int broken = 0;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QString text = run.messages()[size_t(row)].text;
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            // Right of the kind's mark, across the row.
            const QRect textArea(rect.left() + 30, rect.top(), rect.width() - 30, rect.height());
            int lines = 0;
            for (const QString& line : text.split(u'\n'))
                if (!line.trimmed().isEmpty()) ++lines;
            if (text.contains(u'\n')) ++broken;
            EXPECT_EQ(inkBands(drawn, textArea, background), lines) << text.toStdString();
            EXPECT_GE(rect.height(), int(text.count(u'\n') + 1) * lineHeight) << text.toStdString();
            if (!text.contains(u'\n')) {
                EXPECT_LT(rect.height(), 2 * lineHeight) << text.toStdString();
            }
        }
        EXPECT_GE(broken, 2) << "parse and compile time, execution times";
        if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR"); !out.isEmpty()) {
            QDir().mkpath(out);
            results->grab().save(out + u"/messages-lines-"_s + look + u".png"_s);
        }
    }
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
}

TEST_F(StudioResultTabs, ManySetsArriveInSlicesAndOnlyTheShownSetHasAGrid) {
    server.rules.append(manySetsRule(u"EXEC dbo.Many"_s, 120));
    auto time = std::make_shared<testing::ManualTimeSource>(app.clock);
    app.time = time;
    start();
    ASSERT_FALSE(HasFatalFailure());
    EditorTabModel* tab = app.model().newTab(saved.id, std::nullopt, u"EXEC dbo.Many"_s);
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->tab() == tab && tab->runModel(); }));
    QueryRunModel& run = *tab->runModel();
    // A zero-timer armed at each slice's end must fire before the next slice applies anything.
    int slices = 0;
    int unturned = 0;
    bool armed = false;
    QObject context;
    // Every change of the results takes the window's clock 3 ms on: a slice of 8 ms applies three.
    QObject::connect(&run, &QueryRunModel::resultsChanged, &context, [time] { time->advance(0.003); });
    QObject::connect(&run, &QueryRunModel::streamSliceApplied, &context, [&] {
        ++slices;
        armed = true;
        QTimer::singleShot(0, &context, [&] { armed = false; });
    });
    QObject::connect(&run, &QueryRunModel::resultsChanged, &context, [&] {
        if (armed && run.isApplyingStream()) ++unturned;
    });
    const auto chord = app.window()->hub().keys().chord(KeyCommand::runScript);
    ASSERT_TRUE(chord && chord->qtKeyCombination());
    SQLTextView* editor = textViewOf(view()->controller());
    editor->setFocus();
    app.press(editor, *chord->qtKeyCombination());
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && run.results().size() == 120; }))
        << run.results().size() << " " << server.errors().toStdString();
    EXPECT_GE(slices, 60);
    EXPECT_EQ(unturned, 0);

    // Every set has its tab; the first is shown, and it alone has a grid.
    ResultsPane* results = pane();
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return results->tabStrip()->resultCount() == 120; }));
    EXPECT_EQ(results->tab(), 0);
    const auto shownValue = [&] {
        QAbstractItemModel* grid = results->grid()->model();
        return grid->rowCount() == 1 ? grid->data(grid->index(0, 0)).toString() : QString();
    };
    EXPECT_EQ(results->findChildren<ResultGridHost*>().size(), 1);
    EXPECT_EQ(shownValue(), u"1"_s);

    // The list reaches a set far along; its grid replaces the first one's.
    ResultsTabStrip* strip = results->tabStrip();
    strip->setFocus(Qt::TabFocusReason);
    app.press(strip, QKeyCombination(Qt::AltModifier, Qt::Key_Down));
    QPointer<ResultsTabList> list = strip->openedList();
    ASSERT_NE(list, nullptr);
    QTest::keyClicks(list->filterField(), u"Result 77"_s);
    QTest::keyClick(list->filterField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(results->tab(), 76);
    EXPECT_EQ(results->findChildren<ResultGridHost*>().size(), 1);
    EXPECT_EQ(shownValue(), u"77"_s);

    // Messages has no grid at all.
    app.press(strip, QKeyCombination(Qt::Key_End));
    EXPECT_EQ(results->tab(), ResultsPane::messagesTag);
    EXPECT_EQ(results->findChildren<ResultGridHost*>().size(), 0);
}

} // namespace
} // namespace orvek::apptest
