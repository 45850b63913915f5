// The editor window's layout as the application composes it, against the tds-test-server program:
// a short result under a one-line script gets the room to show every row, in columns as wide as
// their values; the toolbar's controls stay where they are as a run starts and ends and a
// transaction opens; the last of many tabs is revealed whole beside the tab list button, and a
// dirty file says so once; the problem counter stands clear of the find bar.

#include "../StudioUI/GrabPalette.h"
#include "App/Studio.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/ProblemCounterView.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Results/GridColumnWidth.h"
#include "StudioUI/Results/PlanTxToolbar.h"
#include "StudioUI/Results/ResultGridModel.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/TabStrip.h"
#include "StudioUI/Window/ConnectionPickers.h"
#include "StudioUI/Window/EditorToolbar.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

class StudioWindowLayout : public ::testing::Test {
protected:
    void SetUp() override { server.rules.append(versionProbeRule()); }

    // The server started, a saved connection to it with its password, and the application.
    void start(QSize size = QSize(1280, 900)) {
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        saved = SavedConnection(QUuid::createUuid(), u"Local Test"_s, u"127.0.0.1"_s, server.port, u"orvek"_s,
                                std::nullopt, false, false);
        ASSERT_TRUE(app.connections->save({saved}).has_value());
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, saved.id).has_value());
        EditorWindow& window = app.start();
        window.resize(size);
        QCoreApplication::processEvents();
    }

    EditorTabView* view() {
        EditorWindow* w = app.window();
        return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
    }
    ResultsPane* pane() { return view() ? qobject_cast<ResultsPane*>(view()->results()) : nullptr; }
    SQLTextView* editor() { return textViewOf(view()->controller()); }
    TabStrip* strip() { return app.window()->groupsArea()->groupView(0)->strip(); }

    // A new tab on the saved connection holding the text, shown.
    EditorTabModel& queryTab(const QString& text) {
        EditorTabModel* tab = app.model().newTab(saved.id, std::nullopt, text);
        [&] {
            ASSERT_NE(tab, nullptr);
            ASSERT_TRUE(test::waitUntil([&] { return view() && view()->tab() == tab && tab->runModel(); }));
        }();
        QCoreApplication::processEvents();
        return *tab;
    }

    void press(KeyCommand command) {
        const auto chord = app.window()->hub().keys().chord(command);
        ASSERT_TRUE(chord && chord->qtKeyCombination());
        app.press(editor(), *chord->qtKeyCombination());
    }

    // With ORVEK_GRAB_DIR set: the window as a PNG, light and dark.
    void grab(const QString& name) {
        const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (out.isEmpty()) return;
        QDir().mkpath(out);
        const QPalette before = QApplication::palette();
        for (const auto& [look, palette] :
             {std::pair{u"light"_s, before}, std::pair{u"dark"_s, orvek::testing::grabDarkPalette()}}) {
            QApplication::setPalette(palette);
            QCoreApplication::processEvents();
            app.window()->grab().toImage().save(out + u"/"_s + name + u"-"_s + look + u".png"_s);
        }
        QApplication::setPalette(before);
        QCoreApplication::processEvents();
    }

    // Where a widget sits across the window.
    int xInWindow(const QWidget* w) { return w->mapTo(app.window(), QPoint(0, 0)).x(); }

    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    SavedConnection saved;
};

TEST_F(StudioWindowLayout, AShortResultUnderAOneLineScriptShowsEveryRowInColumnsAsWideAsTheirValues) {
    const QString longNote(180, u'n');
    QList<QStringList> rows;
    const QStringList names = {u"Ada Lovelace"_s,       u"Grace Brewster Murray Hopper"_s,
                               u"Edsger W. Dijkstra"_s, u"Barbara Liskov"_s,
                               u"Donald Ervin Knuth"_s, u"Frances Elizabeth Allen"_s,
                               u"John McCarthy"_s,      u"Margaret Heafield Hamilton"_s,
                               u"Tony Hoare"_s,         u"Niklaus Wirth"_s,
                               u"Kristen Nygaard"_s,    u"Ole-Johan Dahl"_s};
    for (int i = 0; i < names.size(); ++i)
        rows << QStringList{QString::number(i + 1), names[i],
                            names[i].toLower().remove(u' ') + u"@example.org"_s, i == 0 ? longNote : u"-"_s};
    server.rules.append(textResultRule(u"SELECT id, name, email, note FROM people"_s,
                                       {u"id"_s, u"name"_s, u"email"_s, u"note"_s}, rows));
    start();
    ASSERT_FALSE(HasFatalFailure());
    EditorTabModel& tab = queryTab(u"SELECT id, name, email, note FROM people"_s);
    ASSERT_FALSE(HasFatalFailure());
    QSplitter* split = view()->split();
    const int editorBefore = editor()->height();

    editor()->setFocus();
    press(KeyCommand::runScript);
    QueryRunModel& run = *tab.runModel();
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && !run.results().empty(); })) << [&] {
        QStringList lines;
        for (const RunMessage& m : run.messages())
            lines << m.text;
        return (lines.join(u" | "_s) + u" || "_s + server.errors()).toStdString();
    }();
    ASSERT_TRUE(test::waitUntil(
        [&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == 12; }));
    QCoreApplication::processEvents();
    grab(u"window-short-result"_s);

    // The one-line script gives up its room: the editor keeps what its line needs (at least its
    // minimum), and every row of the result is in sight.
    EXPECT_LT(editor()->height(), editorBefore);
    EXPECT_LE(editor()->height(), split->height() * 2 / 5);
    ResultTableView* table = pane()->grid()->table();
    const QRect viewport = table->viewport()->rect();
    int visible = 0;
    for (int r = 0; r < 12; ++r)
        if (viewport.contains(table->visualRect(pane()->grid()->model()->index(r, 0)))) ++visible;
    EXPECT_EQ(visible, 12) << "viewport height " << viewport.height() << ", editor " << editor()->height();

    // Each column is as wide as its header and its values as drawn (4 in from either side), within
    // the cap; the long note is held at the cap.
    QHeaderView* header = table->horizontalHeader();
    const QFontMetrics cells = table->fontMetrics();
    for (int c = 0; c < 3; ++c) {
        int widest = header->fontMetrics().horizontalAdvance(run.results()[0].columns[size_t(c)].name);
        for (const QStringList& row : rows)
            widest = std::max(widest, cells.horizontalAdvance(row[c]) + 8);
        EXPECT_GE(header->sectionSize(c), std::min(widest, GridColumnWidth::maximum)) << "column " << c;
    }
    EXPECT_GE(header->sectionSize(0), GridColumnWidth::minimum);
    EXPECT_EQ(header->sectionSize(3), GridColumnWidth::maximum);
    EXPECT_GT(header->sectionSize(1), ResultGridView::columnWidth(u"name"_s))
        << "sized by the values, not by the header alone";

    // The split is the user's once dragged: the next run leaves it where they put it.
    const QList<int> dragged = {split->sizes()[0] + 100, split->sizes()[1] - 100};
    split->setSizes(dragged);
    Q_EMIT split->splitterMoved(dragged[0], 1);
    press(KeyCommand::runScript);
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(split->sizes(), dragged);
}

TEST_F(StudioWindowLayout, ToolbarControlsStayPutAsARunStartsAndEndsAndATransactionOpens) {
    QJsonObject slow = textResultRule(u"SELECT n FROM slow"_s, {u"n"_s}, {{u"1"_s}});
    QJsonObject set = slow[u"actions"_s].toArray()[0].toObject()[u"resultSet"_s].toObject();
    set[u"delayBetweenRowsMs"_s] = 100;
    set[u"generatedRowCount"_s] = 1000;
    slow[u"actions"_s] = QJsonArray{QJsonObject{{u"resultSet"_s, set}}};
    server.rules.append(slow);
    // Wide enough for the whole bar with the titles the buttons show without an icon theme.
    start(QSize(1800, 900));
    ASSERT_FALSE(HasFatalFailure());
    EditorTabModel& tab = queryTab(u"SELECT n FROM slow"_s);
    ASSERT_FALSE(HasFatalFailure());
    EditorToolbar& bar = *app.window()->editorToolbar();
    PlanTxToolbar& planTx = *app.window()->planTxToolbar();
    ConnectionPickers* pickers = bar.pickers();
    ASSERT_NE(pickers, nullptr);
    QWidget* parameters = bar.widgetForAction(bar.parametersAction());
    QWidget* run = bar.widgetForAction(bar.runAction());
    QWidget* cancel = bar.widgetForAction(bar.cancelAction());
    QCoreApplication::processEvents();
    ASSERT_TRUE(planTx.isVisible() && parameters->isVisible()) << "the bar fits the window";
    const int pickersAt = xInWindow(pickers);
    const int planAt = xInWindow(&planTx);
    const int parametersAt = xInWindow(parameters);
    const int runAt = xInWindow(run);

    // Run becomes Cancel, in the same place and as wide as Run and Run Script together.
    editor()->setFocus();
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(test::waitUntil([&] { return tab.runModel()->isRunning() && cancel->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(run->isVisible());
    EXPECT_EQ(xInWindow(cancel), runAt);
    EXPECT_EQ(xInWindow(pickers), pickersAt);
    EXPECT_EQ(xInWindow(&planTx), planAt);
    EXPECT_EQ(xInWindow(parameters), parametersAt);
    grab(u"window-running"_s);
    press(KeyCommand::cancelQuery);
    ASSERT_TRUE(test::waitUntil([&] { return !tab.runModel()->isRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(xInWindow(pickers), pickersAt);
    EXPECT_EQ(xInWindow(run), runAt);

    // Manual transactions: the mode's title changes, the badge and Commit and Rollback appear,
    // and nothing else on the bar moves.
    planTx.manualMode()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(xInWindow(pickers), pickersAt);
    EXPECT_EQ(xInWindow(parameters), parametersAt);
    view()->controller().setSelection({0, tab.text().size()});
    QTest::keyClicks(editor(), u"UPDATE items SET name = N'x' WHERE id = 1"_s);
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(test::waitUntil([&] { return !tab.runModel()->isRunning() && tab.hasOpenTransaction(); }));
    ASSERT_TRUE(test::waitUntil([&] { return planTx.badge()->isVisible(); }))
        << "hidden " << planTx.badge()->isHidden() << " content " << planTx.hasContent() << " may "
        << tab.runModel()->mayHaveOpenTransaction() << " selected " << (app.model().selectedTab() == &tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(planTx.commit()->isVisible());
    EXPECT_EQ(xInWindow(pickers), pickersAt);
    EXPECT_EQ(xInWindow(&planTx), planAt);
    EXPECT_EQ(xInWindow(parameters), parametersAt);
    // The badge's text is whole.
    EXPECT_GE(planTx.badge()->width(),
              planTx.badge()->fontMetrics().horizontalAdvance(planTx.badge()->text()));
    grab(u"window-transaction"_s);
}

TEST_F(StudioWindowLayout, TheLastOfManyTabsIsRevealedWholeAndADirtyFileIsMarkedOnce) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    const QString path = app.folder() + u"/copy.sql"_s;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELECT 1;\n");
    }
    for (int i = 0; i < 14; ++i)
        queryTab(u"SELECT "_s + QString::number(i));
    auto opened = QCoro::waitFor(app.model().openFile(path));
    ASSERT_TRUE(opened.has_value());
    EditorTabModel& file = *opened->tab;
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->tab() == &file; }));
    editor()->setFocus();
    QTest::keyClicks(editor(), u"-- edited "_s);
    ASSERT_TRUE(test::waitUntil([&] { return file.isDirty(); }));
    ASSERT_TRUE(test::waitUntil([&] { return strip()->chip(file.id()) && strip()->closeButton(file.id()); }));
    QTest::qWait(0);
    QCoreApplication::processEvents();
    grab(u"window-many-tabs"_s);

    // One mark for unsaved text: the dot before the chip; the chip says the file's name.
    QToolButton* chip = strip()->chip(file.id());
    EXPECT_EQ(chip->text(), u"copy.sql"_s);
    EXPECT_NE(strip()->mark(file.id(), u"dirty"_s), nullptr);
    // The tab list still says it of the dirty tab.
    QMenu* all = strip()->allTabs()->menu();
    Q_EMIT all->aboutToShow();
    EXPECT_TRUE(all->actions().last()->text().endsWith(u"copy.sql \u2022"_s));

    // The selected last tab, its mark and its close button are in sight, clear of the tab list
    // button beside the row.
    auto* scroll = strip()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QRect seen(scroll->viewport()->mapTo(strip(), QPoint(0, 0)), scroll->viewport()->size());
    for (QWidget* part : {static_cast<QWidget*>(chip), strip()->mark(file.id(), u"dirty"_s),
                          static_cast<QWidget*>(strip()->closeButton(file.id()))}) {
        const QRect at(part->mapTo(strip(), QPoint(0, 0)), part->size());
        EXPECT_TRUE(seen.contains(at)) << part->objectName().toStdString();
        EXPECT_LE(at.right(), strip()->allTabs()->geometry().left());
    }
}

TEST_F(StudioWindowLayout, TheProblemCounterStandsClearOfTheFindBar) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    // An unterminated string: a problem the editor finds by itself.
    queryTab(u"SELECT 'unfinished\nFROM items"_s);
    ASSERT_FALSE(HasFatalFailure());
    SQLEditorControllerPrivate& controller = SQLEditorControllerPrivate::of(view()->controller());
    ASSERT_TRUE(test::waitUntil([&] {
        ProblemCounterView* counter = controller.problems().counter();
        return counter && counter->isVisible() && counter->counts().first + counter->counts().second > 0;
    }));
    ProblemCounterView* counter = controller.problems().counter();
    const QRect atTop = counter->geometry();

    editor()->setFocus();
    app.press(editor(), QKeyCombination(Qt::ControlModifier, Qt::Key_F));
    FindBar* bar = &controller.findBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible(); }));
    QCoreApplication::processEvents();
    grab(u"window-find-and-problems"_s);
    EXPECT_TRUE(counter->isVisible());
    auto text = [](const QRect& r) {
        return QString::asprintf("%d,%d %dx%d", r.x(), r.y(), r.width(), r.height()).toStdString();
    };
    EXPECT_FALSE(counter->geometry().intersects(bar->geometry()))
        << "counter " << text(counter->geometry()) << ", find bar " << text(bar->geometry());
    for (QWidget* control :
         {static_cast<QWidget*>(bar->wholeWords()), static_cast<QWidget*>(bar->doneButton()),
          static_cast<QWidget*>(bar->matchCase())}) {
        const QRect at(control->mapTo(editor(), QPoint(0, 0)), control->size());
        EXPECT_FALSE(at.intersects(counter->geometry())) << control->objectName().toStdString();
        // And the control is inside the editor's visible text area.
        EXPECT_TRUE(editor()->viewport()->geometry().contains(at));
    }

    // Closing the bar puts the counter back in the corner.
    QTest::keyClick(bar->findChild<QLineEdit*>(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(counter->geometry(), atTop);
}

} // namespace
} // namespace orvek::apptest
