// The Edit menu's commands in every pane of the composed window, each through its chord and through
// the menu item: none of them runs away (the item used to send its chord on to a widget that had no
// such command, the window's shortcuts ran the item again, and so on until the stack ran out), and
// where a pane copies, the clipboard holds what it copies: the explorer a node's name, the messages
// their text, the history an entry's SQL, the grids their cells, the rows view and the text fields
// their selection, the plan its selected operator (the tree and Top Operators its row), the
// statistics its table.

#include "../StudioUI/GrabPalette.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanDiagramCanvas.h"
#include "OrvekUI/Plans/PlanOperatorTable.h"
#include "OrvekUI/Plans/PlanTreeView.h"
#include "OrvekUI/Plans/PlanView.h"
#include "SQLKit/Plans/PlanDiagram.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Files/FileTreeView.h"
#include "StudioUI/Files/FilesPane.h"
#include "StudioUI/Hubs/EditorSidebarPane.h"
#include "StudioUI/Results/EditableGridTable.h"
#include "StudioUI/Results/EditableGridView.h"
#include "StudioUI/Results/MessagesList.h"
#include "StudioUI/Results/ResultGridHost.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Results/ResultsTabStrip.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ExplorerRowModel.h"
#include "StudioUI/Sidebar/ExplorerTreeView.h"
#include "StudioUI/Sidebar/HistorySidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "ToolsUI/AI/AssistantPanel.h"
#include "ToolsUI/Statistics/StatisticsTableRow.h"
#include "ToolsUI/Statistics/StatisticsView.h"
#include "support/TdsCatalog.h"
#include "support/TdsTestServer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string_view>

namespace orvek::apptest {
namespace {

const QString joinQuery =
    u"SELECT c.Id, o.Total FROM dbo.Customers c JOIN dbo.Orders o ON o.CustomerId = c.Id"_s;
const QString tableQuery = u"SELECT Id, Name, Email, Phone, Created FROM dbo.Customers"_s;
// What the clipboard holds before each Copy: a pane that copies nothing leaves it so.
const QString untouched = u"(clipboard before the command)"_s;

test::TdsRule joinRule() {
    test::TdsResultSet set;
    set.columns = {{u"Id"_s, test::TdsType::Int}, {u"Total"_s, test::TdsType::Int}};
    set.rows = {{qlonglong(1), qlonglong(5)}, {qlonglong(2), qlonglong(7)}};
    test::TdsRule rule{joinQuery, false, {set}};
    rule.tableReads = {{u"Customers"_s, 2}, {u"Orders"_s, 9}};
    // Its actual plan, when the run asks for one.
    QFile plan(QStringLiteral(ORVEK_FIXTURES_DIR) + u"/plans/estimated_scan.sqlplan"_s);
    if (plan.open(QIODevice::ReadOnly)) rule.plan = QString::fromUtf8(plan.readAll());
    return rule;
}

test::TdsRule tableRule() {
    test::TdsResultSet set;
    set.columns = {{u"Id"_s, test::TdsType::Int, 0, 0, 0, false},
                   {u"Name"_s, test::TdsType::NVarChar, 200},
                   {u"Email"_s, test::TdsType::VarChar, 200},
                   {u"Phone"_s, test::TdsType::VarChar, 20},
                   {u"Created"_s, test::TdsType::DateTime2}};
    for (qlonglong i = 1; i <= 2; ++i)
        set.rows.push_back({i, u"Name %1"_s.arg(i), QVariant(), QVariant(), QVariant()});
    return {tableQuery, false, {set}};
}

// One Edit command: its title in the Edit menu and the chord its item answers to.
struct EditCommandItem {
    QString title;
    QKeySequence::StandardKey key;
};
const EditCommandItem copyCommand{u"Copy"_s, QKeySequence::Copy};
// The rest, after Copy, in an order that leaves each pane something to act on.
const EditCommandItem commandsAfterCopy[] = {
    {u"Select All"_s, QKeySequence::SelectAll},
    {u"Undo"_s, QKeySequence::Undo},
    {u"Redo"_s, QKeySequence::Redo},
    {u"Cut"_s, QKeySequence::Cut},
    {u"Paste"_s, QKeySequence::Paste},
};

enum class EditRoute { keys, menu };

// What a pane's Copy puts on the clipboard, read once the pane is reached; none: it copies nothing.
using Copied = std::function<std::optional<QString>()>;
Copied copiesText(const QString& copied) {
    return [copied] { return std::optional<QString>(copied); };
}
const Copied copiesNothing = [] { return std::optional<QString>(); };

// A pane of the window the keyboard can be in.
struct EditPane {
    const char* name;
    // Shows the pane, selects what its Copy takes, and gives the widget that holds the focus.
    std::function<QWidget*()> reach;
    Copied copied;
};

class StudioEditCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The explorer asks every server it connects to for its version first.
        const auto probe = test::TdsTestServer::ruleFromJson(versionProbeRule());
        ASSERT_TRUE(probe);
        server.addRule(*probe);
        server.addRule(test::TdsCatalog::sample().rule());
        server.addRule(joinRule());
        server.addRule(tableRule());
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        const SavedConnection local(QUuid::createUuid(), u"Local Test"_s, u"127.0.0.1"_s, server.port(),
                                    u"orvek"_s, std::nullopt, false, false);
        ASSERT_TRUE(app.connections->save({local}));
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, local.id));
        connection = local.id;
        saved = local;
        app.start();
        window = app.window();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The user defaults outlive the studio: the next start shows the explorer, no assistant,
        // and runs without statistics, as before.
        if (app.studio) {
            app.studio->sidebarContext().pane->setValue(u"explorer"_s);
            app.model().statistics()->setIsOn(false);
            app.model().actualPlan()->setIsOn(false);
            if (window) window->panes().ai().setVisible(false);
        }
        app.stop();
    }

    EditorTabView* tabView() const {
        return qobject_cast<EditorTabView*>(window->groupsArea()->groupView(0)->content());
    }
    ResultsPane* results() const {
        return tabView() ? qobject_cast<ResultsPane*>(tabView()->results()) : nullptr;
    }

    // A query tab on the shop database, run with the keymap's chord until its results show.
    EditorTabModel* run(const QString& sql) {
        EditorTabModel* tab = app.model().newTab(connection, u"Shop"_s, sql);
        [&] { ASSERT_NE(tab, nullptr); }();
        [&] {
            ASSERT_TRUE(
                test::waitUntil([&] { return tabView() && tabView()->tab() == tab && tab->runModel(); }));
        }();
        if (!tab || !tab->runModel()) return nullptr;
        const auto chord = window->hub().keys().chord(KeyCommand::runSelectionOrScript);
        [&] { ASSERT_TRUE(chord && chord->qtKeyCombination()); }();
        app.press(tabView()->controller().view(), *chord->qtKeyCombination());
        QueryRunModel& model = *tab->runModel();
        [&] {
            ASSERT_TRUE(test::waitUntil([&] { return !model.isRunning() && !model.results().empty(); }));
            ASSERT_TRUE(test::waitUntil([&] { return results() && results()->grid(); }));
        }();
        return tab;
    }
    void selectTab(EditorTabModel* tab) {
        app.model().setSelectedTabID(tab->id());
        ASSERT_TRUE(test::waitUntil([&] { return tabView() && tabView()->tab() == tab; }));
    }
    void showSidebar(const QString& pane) {
        app.studio->sidebarContext().pane->setValue(pane);
        if (!window->panes().sidebarVisible()) window->panes().toggleSidebar();
        QCoreApplication::processEvents();
    }
    // The last visible one, once there is one; null when none shows.
    template <typename T>
    T* shown() {
        T* found = nullptr;
        test::waitUntil([&] {
            for (T* w : window->findChildren<T*>())
                if (w->isVisible()) found = w;
            return found != nullptr;
        });
        return found;
    }
    // A text field holding `text`, all of it selected.
    static QWidget* filled(QLineEdit* field, const QString& text) {
        field->setText(text);
        field->selectAll();
        return field;
    }
    static void clickCell(QAbstractItemView& view, int row, int column) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          view.visualRect(view.model()->index(row, column)).center());
    }

    void perform(EditRoute route, QWidget* focus, const EditCommandItem& command) {
        if (route == EditRoute::keys) {
            const QKeySequence chord(command.key);
            if (chord.isEmpty()) {
                ADD_FAILURE() << command.title.toStdString();
                return;
            }
            app.press(focus, chord[0]);
        } else {
            QAction* item = app.menuItem(u"Edit"_s, command.title);
            if (!item) {
                ADD_FAILURE() << command.title.toStdString();
                return;
            }
            item->trigger();
            QCoreApplication::processEvents();
        }
    }

    // Every command in the pane through one route: Copy leaves what the pane copies, the others
    // whatever the pane does with them, and the window is still there.
    void check(const EditPane& pane, EditRoute route) {
        const std::string where = std::string(pane.name) + (route == EditRoute::keys ? " (keys)" : " (menu)");
        SCOPED_TRACE(where);
        QPointer<QWidget> focus = pane.reach();
        if (!focus) {
            ADD_FAILURE() << "the pane didn't show";
            return;
        }
        focus->setFocus();
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() != focus.data()) {
            ADD_FAILURE() << "the pane didn't take the focus";
            return;
        }
        QApplication::clipboard()->setText(untouched);
        perform(route, focus, copyCommand);
        EXPECT_EQ(QApplication::clipboard()->text(), pane.copied().value_or(untouched))
            << QApplication::clipboard()->text().toStdString();
        for (const EditCommandItem& command : commandsAfterCopy) {
            if (!focus) break; // the pane went with the last command (a cut text, a pasted filter)
            perform(route, focus, command);
        }
        EXPECT_EQ(app.window(), window);
    }

    StudioHarness app;
    test::TdsTestServer server;
    QUuid connection;
    std::optional<SavedConnection> saved;
    EditorWindow* window = nullptr;
};

TEST_F(StudioEditCommands, EveryPaneTakesEveryCommandThroughItsChordAndTheMenu) {
    // Statistics on, so the join's run has a Statistics tab too.
    app.model().statistics()->setIsOn(true);
    EditorTabModel* joined = run(joinQuery);
    ASSERT_FALSE(HasFatalFailure());
    EditorTabModel* table = run(tableQuery);
    ASSERT_FALSE(HasFatalFailure());
    const auto editable = [&] {
        ResultGridHost* host = results() ? results()->gridHost() : nullptr;
        return host && host->editableGrid()->isVisible() ? host->editableGrid() : nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return editable() != nullptr; }));

    QTemporaryDir folder;
    QFile script(folder.filePath(u"nightly.sql"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    QCoro::waitFor(app.model().openFolder(folder.path()));

    const QString longLine = u"INSERT INTO dbo.Events (ID) VALUES "_s +
                             QString(u"(1), "_s).repeated(SQLEditorController::longLineLimit / 4) + u"(2);"_s;
    QString planCopy;

    const EditPane panes[] = {
        {"editor",
         [&] {
             selectTab(joined);
             SQLEditorController& editor = tabView()->controller();
             editor.setSelection({0, 8});
             return editor.view();
         },
         copiesText(joinQuery.left(8))},
        {"find bar field",
         [&] {
             selectTab(joined);
             SQLEditorController& editor = tabView()->controller();
             editor.view()->setFocus();
             app.menuItem(u"Edit"_s, u"Find\u2026"_s)->trigger();
             FindBar* bar = &editor.findBar();
             return bar ? filled(bar->field(), u"Total"_s) : nullptr;
         },
         copiesText(u"Total"_s)},
        {"explorer tree",
         [&]() -> QWidget* {
             // The server connected, as the explorer's Connect menu does.
             if (app.studio->explorer().servers().empty())
                 QCoro::waitFor(app.studio->explorer().connect(*saved));
             showSidebar(u"explorer"_s);
             ObjectExplorerView* explorer = shown<ObjectExplorerView>();
             if (!explorer) return nullptr;
             ExplorerTreeView* tree = explorer->tree();
             explorer->filterField()->clear();
             if (!test::waitUntil([&] { return tree->rows()->rowCount() > 0; })) return nullptr;
             clickCell(*tree, 0, 0);
             return tree;
         },
         // A server's node is named by its address, version and login, as a drag of it carries it.
         [&] {
             return std::optional<QString>(u"127.0.0.1,"_s + QString::number(server.port()) +
                                           u" (SQL Server 16.0.1000.6 \u2013 orvek)"_s);
         }},
        {"explorer filter field",
         [&]() -> QWidget* {
             showSidebar(u"explorer"_s);
             ObjectExplorerView* explorer = shown<ObjectExplorerView>();
             return explorer ? filled(explorer->filterField(), u"Local"_s) : nullptr;
         },
         copiesText(u"Local"_s)},
        {"files pane",
         [&]() -> QWidget* {
             showSidebar(u"files"_s);
             FilesPane* files = shown<FilesPane>();
             if (!files || !test::waitUntil([&] { return files->tree()->model()->rowCount() == 1; }))
                 return nullptr;
             clickCell(*files->tree(), 0, 0);
             return files->tree();
         },
         copiesNothing},
        {"history list",
         [&]() -> QWidget* {
             showSidebar(u"history"_s);
             HistorySidebar* history = shown<HistorySidebar>();
             if (!history) return nullptr;
             history->searchField()->clear();
             history->reload();
             QTreeWidgetItem* newest = history->historySection()->child(0);
             if (!newest) return nullptr;
             QTest::mouseClick(history->list()->viewport(), Qt::LeftButton, {},
                               history->list()->visualItemRect(newest).center());
             return history->list();
         },
         copiesText(tableQuery)},
        {"history search field",
         [&]() -> QWidget* {
             showSidebar(u"history"_s);
             HistorySidebar* history = shown<HistorySidebar>();
             return history ? filled(history->searchField(), u"Customers"_s) : nullptr;
         },
         copiesText(u"Customers"_s)},
        {"result grid",
         [&]() -> QWidget* {
             selectTab(joined);
             ResultGridView* grid = results() ? results()->grid() : nullptr;
             if (!grid) return nullptr;
             results()->setTab(int(joined->runModel()->results().front().id));
             clickCell(*grid->table(), 1, 1);
             return grid->table();
         },
         copiesText(u"7"_s)},
        {"editable grid",
         [&]() -> QWidget* {
             selectTab(table);
             if (!test::waitUntil([&] { return editable() != nullptr; })) return nullptr;
             clickCell(*editable()->table(), 0, 1);
             return editable()->table();
         },
         copiesText(u"Name 1"_s)},
        {"messages list",
         [&]() -> QWidget* {
             selectTab(joined);
             if (!results()) return nullptr;
             results()->setTab(ResultsPane::messagesTag);
             MessagesList* list = results()->messagesList();
             if (!list || list->model()->rowCount() == 0) return nullptr;
             clickCell(*list, 0, 0);
             return list;
         },
         [&] { return std::optional<QString>(joined->runModel()->messages().front().text); }},
        {"statistics",
         [&]() -> QWidget* {
             selectTab(joined);
             if (!results()) return nullptr;
             results()->setTab(ResultsPane::statisticsTag);
             StatisticsView* statistics = shown<StatisticsView>();
             return statistics ? statistics->tables() : nullptr;
         },
         [&] {
             return std::optional<QString>(StatisticsTableRow::text(joined->runModel()->statisticsReport()));
         }},
        {"long-line rows",
         [&]() -> QWidget* {
             app.model().newTab(std::nullopt, std::nullopt, longLine);
             LongLineView* rows = shown<LongLineView>();
             if (!rows) return nullptr;
             rows->setSelection(0, 6);
             return rows;
         },
         copiesText(u"INSERT"_s)},
        {"plan diagram",
         [&]() -> QWidget* {
             Modal::setChosenPaths({QStringLiteral(ORVEK_FIXTURES_DIR) + u"/plans/two_statements.sqlplan"_s});
             Modal::queueAnswer(ModalAnswer::ok);
             app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
             Modal::setChosenPaths({});
             PlanView* plan = shown<PlanView>();
             if (!plan) return nullptr;
             const auto& sections = plan->diagramArea()->sections();
             if (sections.empty() || !test::waitUntil([&] {
                     return sections.front().canvas() && sections.front().canvas()->diagram();
                 }))
                 return nullptr;
             PlanDiagramCanvas* canvas = sections.front().canvas();
             const PlanDiagram::Node& root = canvas->diagram()->nodes.front();
             QTest::mouseClick(canvas, Qt::LeftButton, {}, (root.frame.center() * canvas->zoom()).toPoint());
             // What the diagram's own Copy gives for the operator, to compare the Edit commands with.
             QApplication::clipboard()->clear();
             canvas->copyAction()->trigger();
             planCopy = QApplication::clipboard()->text();
             return canvas;
         },
         [&] { return planCopy.isEmpty() ? std::nullopt : std::optional<QString>(planCopy); }},
        // The same plan's tree and Top Operators copy their selected operator's row.
        {"plan tree",
         [&]() -> QWidget* {
             PlanView* plan = shown<PlanView>();
             if (!plan) return nullptr;
             plan->setMode(PlanView::Mode::tree);
             if (!test::waitUntil([&] { return !plan->treeView()->outlines().empty(); })) return nullptr;
             PlanOutline* outline = plan->treeView()->outlines().front();
             if (outline->model()->rowCount() < 2) return nullptr;
             clickCell(*outline, 1, 0);
             return outline;
         },
         copiesText(u"Index Scan\t[dbo].[Orders].[IX_Orders_Total]\t50%\t1,000 est."_s)},
        {"plan Top Operators",
         [&]() -> QWidget* {
             PlanView* plan = shown<PlanView>();
             if (!plan) return nullptr;
             plan->setMode(PlanView::Mode::operators);
             PlanOperatorTable* table = plan->operatorTable();
             if (!test::waitUntil([&] { return !table->preparing() && table->model()->rowCount() >= 2; }))
                 return nullptr;
             clickCell(*table, 1, 1);
             return table;
         },
         copiesText(
             u"1\u00B71\tIndex Scan\tdbo.Orders \u00B7 IX_Orders_Total\t50.0\t0.00\t0.00\t1,000\t\t\t"_s)},
        {"assistant question field",
         [&]() -> QWidget* {
             window->panes().ai().setVisible(true);
             AssistantPanel* assistant = shown<AssistantPanel>();
             if (!assistant) return nullptr;
             assistant->questionField()->setPlainText(u"Why is it slow?"_s);
             assistant->questionField()->selectAll();
             return assistant->questionField();
         },
         copiesText(u"Why is it slow?"_s)},
    };
    for (const EditPane& pane : panes)
        for (EditRoute route : {EditRoute::keys, EditRoute::menu})
            check(pane, route);
}

// A click in the results gives the focus to what was clicked: a result tab, the Statistics table, a
// message, a plan mode, the pane's header. Select All then Cut, by keys and by the Edit menu, act
// there and leave the script in the editor as it was.
TEST_F(StudioEditCommands, AClickInTheResultsTakesTheFocusFromTheEditor) {
    app.model().statistics()->setIsOn(true);
    app.model().actualPlan()->setIsOn(true);
    EditorTabModel* joined = run(joinQuery);
    ASSERT_FALSE(HasFatalFailure());
    ResultsPane* pane = results();
    ASSERT_NE(pane, nullptr);
    ResultsTabStrip* strip = pane->findChild<ResultsTabStrip*>();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return strip->contains(ResultsPane::planTag); }));
    ASSERT_TRUE(strip->contains(ResultsPane::statisticsTag));
    const auto clickTab = [&](int tag) -> QWidget* {
        const std::optional<QRect> at = strip->tabRect(tag);
        if (!at) return nullptr;
        QTest::mouseClick(strip, Qt::LeftButton, {}, at->center());
        QCoreApplication::processEvents();
        return strip;
    };
    const auto clickIn = [](QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    struct Click {
        const char* what;
        // Clicks as the user does; gives the widget that should have the focus after.
        std::function<QWidget*()> click;
    };
    const Click clicks[] = {
        {"a result tab", [&] { return clickTab(0); }},
        {"the Statistics tab", [&] { return clickTab(ResultsPane::statisticsTag); }},
        {"the Statistics table",
         [&]() -> QWidget* {
             clickTab(ResultsPane::statisticsTag);
             StatisticsView* statistics = shown<StatisticsView>();
             if (!statistics || !statistics->tables()) return nullptr;
             QAbstractItemView* table = statistics->tables();
             const QModelIndex cell = table->model()->index(0, 2);
             if (!test::waitUntil([&] { return table->isVisible() && table->visualRect(cell).isValid(); }))
                 return nullptr;
             clickIn(table->viewport(), table->visualRect(cell).center());
             return table;
         }},
        {"the Statistics view's margin",
         [&]() -> QWidget* {
             clickTab(ResultsPane::statisticsTag);
             StatisticsView* statistics = shown<StatisticsView>();
             if (!statistics) return nullptr;
             clickIn(statistics, QPoint(3, statistics->height() - 3));
             return statistics->tables();
         }},
        {"a message",
         [&]() -> QWidget* {
             clickTab(ResultsPane::messagesTag);
             MessagesList* list = pane->messagesList();
             if (!list || list->model()->rowCount() == 0) return nullptr;
             // The rows are laid out once the list shows.
             const QModelIndex first = list->model()->index(0, 0);
             if (!test::waitUntil([&] { return list->isVisible() && list->visualRect(first).isValid(); }))
                 return nullptr;
             // On its text: a row is as wide as the widest message, wider than the list.
             clickIn(list->viewport(), list->visualRect(first).topLeft() + QPoint(60, 8));
             return list;
         }},
        {"a plan mode",
         [&]() -> QWidget* {
             clickTab(ResultsPane::planTag);
             PlanView* plan = shown<PlanView>();
             if (!plan) return nullptr;
             QToolButton* tree = plan->modeButton(PlanView::Mode::tree);
             clickIn(tree, tree->rect().center());
             return tree;
         }},
        {"the pane's header",
         [&]() -> QWidget* {
             QLabel* status = pane->statusLabel();
             clickIn(status, status->rect().center());
             return pane;
         }},
    };
    SQLEditorController& editor = tabView()->controller();
    for (const Click& c : clicks)
        for (EditRoute route : {EditRoute::keys, EditRoute::menu}) {
            SCOPED_TRACE(std::string(c.what) + (route == EditRoute::keys ? " (keys)" : " (menu)"));
            editor.view()->setFocus();
            editor.setSelection({0, 6});
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), editor.view());
            QWidget* expected = c.click();
            ASSERT_NE(expected, nullptr);
            QWidget* focus = QApplication::focusWidget();
            EXPECT_EQ(focus, expected) << (focus ? focus->metaObject()->className() : "no focus");
            if (!focus) continue;
            if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
                !out.isEmpty() && route == EditRoute::keys &&
                std::string_view(c.what) == "the Statistics table") {
                QDir().mkpath(out);
                const QPalette before = QApplication::palette();
                for (const auto& [look, palette] :
                     {std::pair{u"light"_s, before},
                      std::pair{u"dark"_s, orvek::testing::grabDarkPalette()}}) {
                    QApplication::setPalette(palette);
                    QCoreApplication::processEvents();
                    pane->grab().save(out + u"/results-statistics-focused-"_s + look + u".png"_s);
                }
                QApplication::setPalette(before);
                QCoreApplication::processEvents();
            }
            for (const EditCommandItem& command :
                 {commandsAfterCopy[0], commandsAfterCopy[3]}) // Select All, Cut
                perform(route, focus, command);
            EXPECT_EQ(editor.text(), joinQuery);
            EXPECT_EQ(joined->text(), joinQuery);
        }
}

// Format without a selection keeps the caret where it stood in the script, so the next key typed
// goes there instead of replacing the formatted statement; formatting and typing undo one by one.
TEST(StudioFormatCommand, TheCaretStaysInPlaceAndTheNextKeyTypesThere) {
    StudioHarness app;
    EditorWindow& window = app.start();
    EditorTabModel* tab = app.model().newTab(std::nullopt, std::nullopt, {});
    ASSERT_NE(tab, nullptr);
    const auto view = [&] {
        return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
    };
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->tab() == tab; }));
    SQLEditorController& editor = view()->controller();
    QWidget* text = editor.view();
    text->setFocus();
    const QString script = u"select a,b from t where x=1; select c from u;"_s;
    QTest::keyClicks(text, script);
    ASSERT_EQ(editor.text(), script);
    // The caret before "from" of the first statement.
    editor.setSelection({11, 11});
    const auto format = window.hub().keys().chord(KeyCommand::format);
    ASSERT_TRUE(format && format->qtKeyCombination());
    app.press(text, *format->qtKeyCombination());
    const QString formatted = editor.text();
    ASSERT_NE(formatted, script);
    const qsizetype from = formatted.indexOf(u"from"_s, 0, Qt::CaseInsensitive);
    ASSERT_GT(from, 0);
    EXPECT_EQ(editor.selection(), (TextRange{from, from}));

    QTest::keyClicks(text, u"z"_s);
    EXPECT_EQ(editor.text(), formatted.left(from) + u"z"_s + formatted.mid(from));
    QAction* undo = app.menuItem(u"Edit"_s, u"Undo"_s);
    ASSERT_NE(undo, nullptr);
    undo->trigger();
    EXPECT_EQ(editor.text(), formatted);
    undo->trigger();
    EXPECT_EQ(editor.text(), script);
}

} // namespace
} // namespace orvek::apptest
