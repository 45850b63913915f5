// The application as main composes it: every window, hub and view reaches the others through the
// studio's typed seams, which the compiler holds to being given, and the roads of the editor window
// that only the composition makes: the Plan menu and its chords, the File menu's closing
// and saving group on Ctrl+S and Ctrl+W, the window commands, versions of unsaved edits on the
// window's tick, and the settings window's schema switch regrouping the explorer at once.

#include "App/Studio.h"
#include "AppLogic/DockerSupport/DockerCLI.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Tools/ExecutableLocator.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/SQLTextViewClient.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanDiagramCanvas.h"
#include "OrvekUI/Plans/PlanView.h"
#include "SQLKit/Advisor/PlanIndexAdvice.h"
#include "SQLKit/Snippets/Snippets.h"
#include "StudioTestHarness.h"
#include "StudioUI/ActivityMonitor/ActivityMonitorHost.h"
#include "StudioUI/ActivityMonitor/MonitorActions.h"
#include "StudioUI/Files/FileTreeView.h"
#include "StudioUI/Files/FilesCommands.h"
#include "StudioUI/Files/FilesPane.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorSidebarPane.h"
#include "StudioUI/Hubs/FilesHub.h"
#include "StudioUI/Hubs/IndexAdviceHub.h"
#include "StudioUI/Registry/SingleWindowServices.h"
#include "StudioUI/Registry/ToolRegistry.h"
#include "StudioUI/Results/PlanTxToolbar.h"
#include "StudioUI/Settings/GeneralSettingsPane.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "StudioUI/Settings/SnippetSettingsPane.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Studio/StudioScenes.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/NewSnippetSheet.h"
#include "StudioUI/Tools/MultiServerWindow.h"
#include "StudioUI/Tools/SQLSearchWindow.h"
#include "StudioUI/Tools/SchemaComparePicker.h"
#include "StudioUI/Window/EditorMenuCommands.h"
#include "StudioUI/Window/EditorToolbar.h"
#include "StudioUI/Window/StudioCommands.h"
#include "StudioUI/Window/ToolsCommands.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace orvek::apptest {
namespace {

// --- The typed roads

TEST(StudioSeams, EveryViewOpensWindowsAndStartsAnalysesThroughTheStudio) {
    // The typed roads: whatever the hub, the explorer, the sidebar and the menus open, analyse or
    // ask goes through the one studio, which the compiler made sure each of them was given.
    StudioHarness app;
    app.start();
    Studio& studio = *app.studio;
    StudioWindows& windows = studio;
    CodeAnalysisService& analysis = studio;
    EXPECT_EQ(&studio.hub().windows(), &windows);
    EXPECT_EQ(studio.sidebarContext().explorer.windows, &windows);
    const ToolsCommandHooks tools = studio.toolsHooks();
    EXPECT_EQ(&tools.windows, &windows);
    EXPECT_EQ(&tools.analysis, &analysis);
    // The editor's object navigation, sidebar, Files pane analyses, the sidebar's requests and the
    // application's menu items: the same studio.
    EXPECT_EQ(&studio.hub().navigation(), static_cast<ObjectNavigation*>(&studio));
    EXPECT_EQ(&studio.hub().sidebar(), static_cast<EditorSidebarHost*>(&studio));
    EXPECT_EQ(studio.hub().files().analyses(), &analysis);
    EXPECT_EQ(&studio.sidebarContext().explorer.requests, static_cast<SidebarRequests*>(&studio));
    EXPECT_EQ(&studio.commandHooks().actions, static_cast<StudioCommandActions*>(&studio));
    // The backup and restore forms of the sidebar's explorer use the docker found along PATH.
    const auto* docker = dynamic_cast<const DockerCLI*>(studio.sidebarContext().explorer.docker.get());
    ASSERT_NE(docker, nullptr);
    EXPECT_EQ(docker->executable(), ExecutableLocator::find(u"docker"_s));
    EXPECT_EQ(studio.sidebarContext().explorer.docker, studio.sidebarContext().explorer.docker)
        << "one docker for the run";

    // The trace windows, the server file window and the several-servers window open texts, files
    // and folders in the editor window, take the application's menus and read the saved
    // connections through it too (the several-servers window reads them as stored).
    EditorDoors& editor = studio;
    WindowMenus& menus = studio;
    SavedConnectionSource& connections = studio;
    const TraceWindowContext trace = studio.traceContext();
    EXPECT_EQ(&trace.editor, &editor);
    EXPECT_EQ(&trace.windows, &windows);
    EXPECT_EQ(&trace.menus, &menus);
    // The single windows' makers build them over these (the server file window reads the saved
    // connections of the studio's model, the several-servers window them as stored).
    const SingleWindowServices made = studio.windowServices();
    EXPECT_EQ(&made.connections, &connections);
    EXPECT_EQ(&made.menus, &menus);
    // The documents it reads open through the one opener the scenes hold, as the delegate's do.
    EXPECT_EQ(&made.opener, &studio.scenes().opener());
    EXPECT_EQ(&made.doors, &editor);
    EXPECT_EQ(&made.hub, &studio.hub());
    EXPECT_EQ(&made.windows, &windows);
}

// --- Roads of the composed window

EditorTabView* selectedTabView(EditorWindow& window) {
    return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
}

void typeInto(EditorTabView& view, const QString& text) {
    QWidget* editor = view.controller().view();
    editor->setFocus();
    QTest::keyClicks(editor, text);
}

TEST(StudioRoads, TheSidebarsFilesPageShowsTheWindowsOneFileTree) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir scripts;
    QFile script(scripts.filePath(u"report.sql"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    QCoro::waitFor(app.model().openFolder(scripts.path()));
    const EditorSidebarContext sidebar = app.studio->sidebarContext();
    ASSERT_EQ(sidebar.files, &app.studio->hub().files());
    sidebar.pane->setValue(u"files"_s);
    FilesPane* pane = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        pane = window.findChild<FilesPane*>();
        return pane && pane->tree()->model()->rowCount() == 1;
    }));
    EXPECT_EQ(pane->folderButton()->accessibleName(), QFileInfo(scripts.path()).fileName());
    EXPECT_EQ(&pane->tree()->files(), &app.studio->hub().files());
    sidebar.pane->setValue(u"explorer"_s); // the next start shows the explorer again
}

TEST(StudioRoads, TheFilesPaneOpensAFileAsTheWindowsTab) {
    StudioHarness app;
    app.start();
    QTemporaryDir scripts;
    QFile script(scripts.filePath(u"report.sql"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("SELECT 1;\r\n");
    script.close();
    QCoro::waitFor(app.model().openFolder(scripts.path()));
    const EditorSidebarContext sidebar = app.studio->sidebarContext();
    sidebar.pane->setValue(u"files"_s);
    FilesHub& files = app.studio->hub().files();
    QString row;
    ASSERT_TRUE(test::waitUntil([&] {
        for (const FileTreeRow& shown : files.tree().rows())
            if (shown.id.endsWith(u"report.sql"_s)) row = shown.id;
        return !row.isEmpty();
    }));
    FilesCommands::open(files, {row});
    const auto opened = [&] {
        for (EditorTabModel* tab : app.model().tabs())
            if (tab->fileURL() && tab->fileURL()->endsWith(u"report.sql"_s)) return true;
        return false;
    };
    EXPECT_TRUE(test::waitUntil(opened));
    sidebar.pane->setValue(u"explorer"_s); // the next start shows the explorer again
}

TEST(StudioRoads, TheEditorsRightClickMenuHoldsTheWindowsItems) {
    StudioHarness app;
    EditorWindow& window = app.start();
    EditorTabView* view = selectedTabView(window);
    ASSERT_NE(view, nullptr);
    // The menu the editor's view asks its client for on a right click.
    auto* text = qobject_cast<SQLTextView*>(view->controller().view());
    ASSERT_NE(text, nullptr);
    SQLTextViewClient* client = text->client();
    ASSERT_NE(client, nullptr);
    std::unique_ptr<QMenu> menu(client->contextMenu(0));
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles << action->text();
    for (const QString& item : {u"Format"_s, u"Upper Case"_s, u"New Snippet\u2026"_s})
        EXPECT_TRUE(titles.contains(item))
            << item.toStdString() << " in " << titles.join(u", "_s).toStdString();
}

TEST(StudioRoads, OpenFolderShowsTheFolderInTheSidebarsFilesPane) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir scripts;
    QFile script(scripts.filePath(u"nightly.sql"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    // The sidebar hidden, on the explorer: nothing of the folder is on screen yet.
    EditorSidebarPane& pane = *app.studio->sidebarContext().pane;
    pane.setValue(u"explorer"_s);
    if (window.panes().sidebarVisible()) window.panes().toggleSidebar();
    ASSERT_FALSE(window.panes().sidebarVisible());

    Modal::clearShown();
    Modal::setChosenPaths({scripts.path()});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open Folder\u2026"_s)->trigger();
    FilesPane* files = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        files = window.findChild<FilesPane*>();
        return files && files->isVisible() && files->tree()->model()->rowCount() == 1;
    }));
    EXPECT_EQ(pane.value(), u"files"_s);
    EXPECT_TRUE(window.panes().sidebarVisible());
    EXPECT_EQ(files->folderButton()->accessibleName(), QFileInfo(scripts.path()).fileName());

    // A chooser cancelled changes nothing.
    pane.setValue(u"explorer"_s);
    Modal::queueAnswer(ModalAnswer::cancel);
    app.menuItem(u"File"_s, u"Open Folder\u2026"_s)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.value(), u"explorer"_s);
    Modal::setChosenPaths({});
}

// A saved plan long enough to be worked on the pool opens through File ▸ Open… at once, its
// statements saying they are being laid out, and the diagram is drawn when the pool is done.
TEST(StudioRoads, ALongSavedPlanOpensAtOnceAndItsDiagramIsDrawnWhenLaidOut) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QFile fixture(QStringLiteral(ORVEK_FIXTURES_DIR) + u"/plans/two_statements.sqlplan"_s);
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"nightly.sqlplan"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fixture.readAll() + "<!--" + QByteArray(PlanIndexAdvice::longPlanText, ' ') + "-->");
    file.close();

    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    PlanView* plan = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (plan = window.findChild<PlanView*>()) != nullptr; }));
    Modal::setChosenPaths({});
    EXPECT_EQ(app.model().selectedTab()->title(), u"nightly.sqlplan"_s);
    const auto& sections = plan->diagramArea()->sections();
    ASSERT_EQ(sections.size(), 2u);
    ASSERT_TRUE(test::waitUntil(
        [&] { return std::ranges::all_of(sections, [](const auto& s) { return !s.shaping; }); }));
    for (const auto& s : sections) {
        ASSERT_TRUE(s.built && s.canvas() && s.canvas()->diagram());
        EXPECT_GT(s.canvas()->width(), 0);
        EXPECT_TRUE(s.summary()->text().contains(u"step 1"_s)) << s.summary()->text().toStdString();
    }
}

// A saved plan of thousands of statements (one batch after another, as a long script's plan holds)
// opens through File ▸ Open… with only the statements near the view made; dragged to its end, the
// last statement is made and shown where the column ends.
TEST(StudioRoads, APlanOfThousandsOfStatementsOpensWithOnlyThoseInSightMade) {
    StudioHarness app;
    EditorWindow& window = app.start();
    constexpr int count = 2200;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><ShowPlanXML "
                     "xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=\"1.564\">"
                     "<BatchSequence>";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        if (i % 40 == 0) xml += "<Batch><Statements>";
        xml +=
            "<StmtSimple StatementId=\"" + n +
            "\" StatementText=\"SELECT Qty FROM dbo.Lines WHERE LineID = " + n +
            "\" StatementType=\"SELECT\" StatementSubTreeCost=\"0.003\"><QueryPlan DegreeOfParallelism=\"1\">"
            "<RelOp NodeId=\"0\" PhysicalOp=\"Clustered Index Seek\" LogicalOp=\"Clustered Index Seek\" "
            "EstimateRows=\"1\" EstimatedTotalSubtreeCost=\"0.003\"><OutputList /><IndexScan Ordered=\"1\">"
            "<Object Database=\"[Shop]\" Schema=\"[dbo]\" Table=\"[Lines]\" Index=\"[PK_Lines]\" />"
            "</IndexScan></RelOp></QueryPlan></StmtSimple>";
        if (i % 40 == 39) xml += "</Statements></Batch>";
    }
    xml += "</BatchSequence></ShowPlanXML>";
    ASSERT_GT(xml.size(), PlanIndexAdvice::longPlanText);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"statements.sqlplan"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();

    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    PlanView* plan = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (plan = window.findChild<PlanView*>()) != nullptr; }));
    Modal::setChosenPaths({});
    PlanDiagramArea* area = plan->diagramArea();
    const auto& sections = area->sections();
    ASSERT_EQ(sections.size(), size_t(count));
    ASSERT_TRUE(
        test::waitUntil([&] { return !sections.back().shaping && sections.front().canvas()->diagram(); }));
    QCoreApplication::processEvents();
    EXPECT_LE(area->madeCount(), 24);
    EXPECT_EQ(area->column()->findChildren<QWidget*>(u"statementBox"_s, Qt::FindDirectChildrenOnly).size(),
              area->madeCount());

    QScrollBar* bar = area->scrollArea()->verticalScrollBar();
    for (int i = 0; i < 5; ++i) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    const auto& last = sections.back();
    ASSERT_TRUE(last.built && last.canvas());
    EXPECT_EQ(last.title()->text(),
              PlanDiagramArea::statementTitle(count - 1, plan->documents()[0].statements.back().costPercent));
    EXPECT_TRUE(last.canvas()->isVisible());
    EXPECT_EQ(last.box->mapTo(area->column(), QPoint(0, last.box->height())).y() + PlanDiagramArea::margin,
              area->column()->height());
    EXPECT_LE(area->madeCount(), PlanDiagramArea::keptMade + 24);
}

namespace {

// A data export written on one line, as some tools write them.
QString longLineScript(qsizetype units = 3 * SQLEditorController::longLineLimit) {
    QString script = u"INSERT INTO dbo.Events (ID, Note) VALUES "_s;
    for (int row = 0; script.size() < units; ++row)
        script += u"("_s + QString::number(row) + u", N'event "_s + QString::number(row) + u"'), "_s;
    script += u"(-1, N'end');"_s;
    return script;
}

} // namespace

TEST(StudioRoads, AScriptOnOneLongLineOpensAtOnceInRowsAndIsEditedThereOnlyWhenAskedTo) {
    StudioHarness app;
    EditorWindow& window = app.start();
    // Long enough that the tab's unsaved mark follows the editor's history rather than comparing
    // the text whole.
    const QString script = longLineScript(EditorTabModel::longTextFrom + 1000);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"events.sql"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();

    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    LongLineView* rows = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        rows = window.findChild<LongLineView*>();
        return rows && rows->isVisible();
    }));
    Modal::setChosenPaths({});
    EditorTabModel* tab = app.model().selectedTab();
    EXPECT_EQ(tab->title(), u"events.sql"_s);
    EXPECT_TRUE(rows->text() == script);
    EXPECT_TRUE(rows->note()->text().startsWith(u"Line 1 is"_s)) << rows->note()->text().toStdString();
    auto* text = qobject_cast<SQLTextView*>(rows->parentWidget()->parentWidget());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    auto* editor = dynamic_cast<SQLEditorController*>(text->client());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !editor->isLoading(); }));
    // Read-only until asked: typing changes nothing.
    rows->setFocus();
    QTest::keyClicks(rows, u"xy"_s);
    EXPECT_TRUE(editor->text() == script);

    // Edit Anyway: the rows stay, and take the keys.
    QTest::mouseClick(rows->editAnywayButton(), Qt::LeftButton);
    EXPECT_EQ(text->cover(), rows);
    EXPECT_TRUE(rows->isEditable());
    EXPECT_FALSE(rows->editAnywayButton()->isVisible());
    EXPECT_TRUE(rows->note()->text().contains(u"type, cut, paste and undo here"_s));
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == rows; }));

    // Each step through the window: keys where the focus is, or the Edit and File menus.
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        app.press(QApplication::focusWidget(), QKeyCombination(modifiers, k));
    };
    const auto menu = [&](const QString& in, const QString& item) {
        QAction* action = app.menuItem(in, item);
        ASSERT_NE(action, nullptr) << item.toStdString();
        ASSERT_TRUE(action->isEnabled()) << item.toStdString();
        action->trigger();
        QCoreApplication::processEvents();
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        QString text;
        bool dirty;
    };
    const std::vector<Step> steps{
        {"typed at the start", [&] { QTest::keyClicks(QApplication::focusWidget(), u"xy"_s); },
         u"xy"_s + script, true},
        {"Backspace", [&] { key(Qt::Key_Backspace); }, u"x"_s + script, true},
        {"Edit \u25b8 Undo", [&] { menu(u"Edit"_s, u"Undo"_s); }, u"xy"_s + script, true},
        {"Ctrl+Z, back to the saved text", [&] { key(Qt::Key_Z, Qt::ControlModifier); }, script, false},
        {"Ctrl+Shift+Z", [&] { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }, u"xy"_s + script,
         true},
        {"Shift+Right twice and Edit \u25b8 Cut",
         [&] {
             key(Qt::Key_Home, Qt::ControlModifier);
             key(Qt::Key_Right, Qt::ShiftModifier);
             key(Qt::Key_Right, Qt::ShiftModifier);
             menu(u"Edit"_s, u"Cut"_s);
         },
         script, false},
        {"Ctrl+End and Ctrl+V",
         [&] {
             key(Qt::Key_End, Qt::ControlModifier);
             key(Qt::Key_V, Qt::ControlModifier);
         },
         script + u"xy"_s, true},
        {"Return", [&] { key(Qt::Key_Return); }, script + u"xy\n"_s, true},
        {"File \u25b8 Save",
         [&] {
             menu(u"File"_s, u"Save"_s);
             // Written off the window's thread.
             (void)test::waitUntil([&] { return !tab->isDirty(); });
         },
         script + u"xy\n"_s, false},
        {"Ctrl+Z after the save", [&] { key(Qt::Key_Z, Qt::ControlModifier); }, script + u"xy"_s, true},
        {"Edit \u25b8 Redo, back to what was saved", [&] { menu(u"Edit"_s, u"Redo"_s); }, script + u"xy\n"_s,
         false},
        {"Delete before the line's last character",
         [&] {
             key(Qt::Key_Left);
             key(Qt::Key_Left);
             key(Qt::Key_Delete);
         },
         script + u"x\n"_s, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_TRUE(editor->text() == step.text);
        // Scintilla holds the same text, and the rows show it.
        EXPECT_TRUE(text->text() == step.text);
        EXPECT_TRUE(rows->text() == step.text);
        EXPECT_EQ(tab->isDirty(), step.dirty);
        EXPECT_EQ(text->cover(), rows);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()) == script + u"xy\n"_s);
    file.close();

    // Once no line is long, the rows give way to the editor, which takes the keys.
    QPointer<LongLineView> shown(rows);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), u"S"_s);
    EXPECT_EQ(text->cover(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), text);
    QTest::keyClicks(QApplication::focusWidget(), u"ELECT 1;"_s);
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(editor->text(), u"SELECT 1;"_s);
    EXPECT_EQ(text->text(), u"SELECT 1;"_s);
    EXPECT_TRUE(tab->isDirty());
}

// The colours Scintilla holds for a view's first line, one byte per byte of text.
QByteArray firstLineStyles(SQLTextView* text) {
    const auto end = static_cast<long>(text->SendScintilla(SQLTextView::SCI_GETLINEENDPOSITION, 0UL));
    QByteArray styled(2 * end + 2, '\0');
    text->SendScintilla(SQLTextView::SCI_GETSTYLEDTEXT, 0L, end, styled.data());
    QByteArray styles;
    styles.reserve(end);
    for (long i = 0; i < end; ++i)
        styles.append(styled.at(2 * i + 1));
    return styles;
}

TEST(StudioRoads, ACharacterTypedIntoALongLineMadeInTheEditorColoursTheLineBeforeScintillaPlacesTheCaret) {
    // Scintilla lays a line out again as a character goes in, to place the caret after it, and once
    // more at the next paint if the line's colours changed meanwhile; each layout of a long line
    // holds the window. So the line is coloured before the caret is placed (Scintilla tells of the
    // character right after), and the paint finds nothing to colour anew. Such a line is one the
    // editor's own edits made: a text that comes with one is shown in rows.
    StudioHarness app;
    EditorWindow& window = app.start();
    const QString script = longLineScript();
    // In lines short enough for the editor, joined there.
    QString broken = script;
    std::vector<qsizetype> breaks;
    for (qsizetype at = SQLEditorController::longLineLimit / 2; at < script.size();
         at += SQLEditorController::longLineLimit / 2)
        breaks.push_back(script.indexOf(u", "_s, at) + 1);
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it)
        broken.insert(*it, u'\n');
    EditorTabModel* tab = app.model().newTab(std::nullopt, std::nullopt, broken);
    EditorTabView* view = app.frontTabView();
    ASSERT_TRUE(test::waitUntil([&] {
        view = app.frontTabView();
        return view && view->tab() == tab && !view->controller().isLoading();
    }));
    auto* text = qobject_cast<SQLTextView*>(view->controller().view());
    ASSERT_NE(text, nullptr);
    auto* editor = &view->controller();
    ASSERT_EQ(text->cover(), nullptr);
    for (const qsizetype at : breaks)
        ASSERT_TRUE(editor->replace({at, at + 1}, {}));
    ASSERT_EQ(editor->text(), script);
    EXPECT_EQ(text->cover(), nullptr);
    EXPECT_EQ(window.findChild<LongLineView*>(), nullptr);
    text->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return text->hasFocus(); }));

    // What Scintilla holds as it tells of the character.
    std::optional<long> styledTo;
    QByteArray stylesThen;
    QObject::connect(text, &SQLTextView::SCN_CHARADDED, text, [&](int) {
        styledTo = text->SendScintilla(SQLTextView::SCI_GETENDSTYLED);
        stylesThen = firstLineStyles(text);
    });
    struct Case {
        const char* name;
        qsizetype at;
        Qt::Key key;
    };
    const Case cases[] = {
        {"a letter before the first keyword", 0, Qt::Key_X},
        {"a quote that opens a string to the line's end", script.indexOf(u"(12,"_s) + 1, Qt::Key_Apostrophe},
        {"a digit inside a string", script.indexOf(u"event 7'"_s) + 2, Qt::Key_5},
        {"a letter after a number", script.indexOf(u"(30,"_s) + 3, Qt::Key_E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setSelection({c.at, c.at});
        styledTo.reset();
        QTest::keyClick(text, c.key);
        ASSERT_TRUE(styledTo.has_value());
        const auto lineEnd = text->SendScintilla(SQLTextView::SCI_GETLINEENDPOSITION, 0UL);
        EXPECT_GE(*styledTo, lineEnd);
        text->viewport()->repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(firstLineStyles(text), stylesThen);
        // And they are the colours the whole text gets when coloured afresh.
        text->SendScintilla(SQLTextView::SCI_STARTSTYLING, 0UL, 0L);
        text->SendScintilla(SQLTextView::SCI_COLOURISE, 0UL, -1L);
        EXPECT_EQ(firstLineStyles(text), stylesThen);
        // Undone through the keymap: the script as it was.
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(test::waitUntil([&] { return editor->text() == script; }));
    }
}

TEST(StudioRoads, APlanFromTheActivityMonitorChecksItsIndexesOnTheMonitoredServer) {
    StudioHarness app;
    // The monitored server: saved, and not answering (nothing listens on its port).
    const QUuid monitored = QUuid::createUuid();
    ASSERT_TRUE(app.connections
                    ->save({SavedConnection(monitored, u"Shop"_s, u"127.0.0.1"_s, 1, u"shop_app"_s,
                                            std::nullopt, false, false)})
                    .has_value());
    app.start();
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR) + u"/plans/estimated_scan.sqlplan"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto plan = PlanDocument::parse(1, QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(plan.has_value());

    // As the monitor's "Show Plan" opens it; no other tab has a connection to fall back on.
    MonitorActions::showPlan(app.studio->hub(), *plan, u"Session 57 plan"_s, monitored);
    EditorTabModel* tab = app.model().selectedTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->title(), u"Session 57 plan"_s);
    IndexAdviceHub* advice = app.studio->hub().indexAdvice();
    ASSERT_NE(advice, nullptr);
    EXPECT_EQ(advice->serverID(tab->id()), monitored);
    // Whether the view asked as the tab opened or asks now, the read goes to the monitored server.
    QCoro::waitFor(advice->model(*tab).load(*plan));
    ASSERT_TRUE(test::waitUntil([&] {
        return advice->model(*tab).loads().value(plan->text()).state !=
               IndexAdviceModel::Load::State::loading;
    }));
    EXPECT_EQ(advice->model(*tab).loads().value(plan->text()).message, u"Couldn't connect to the server."_s);
}

TEST(StudioRoads, PlanFollowsQueryInTheMenuBarWithTheKeymapsChords) {
    StudioHarness app;
    EditorWindow& window = app.start();
    const QStringList menus = app.menuTitles();
    const qsizetype query = menus.indexOf(u"Query"_s);
    ASSERT_GE(query, 0) << menus.join(u", "_s).toStdString();
    ASSERT_LT(query + 1, menus.size());
    EXPECT_EQ(menus[query + 1], u"Plan"_s);

    struct PlanItem {
        QString title;
        KeyCommand command;
    };
    for (const PlanItem& item : {PlanItem{u"Display Estimated Plan"_s, KeyCommand::estimatedPlan},
                                 PlanItem{u"Include Actual Plan"_s, KeyCommand::actualPlan},
                                 PlanItem{u"Include Statistics (IO, TIME)"_s, KeyCommand::statistics}}) {
        QAction* action = app.menuItem(u"Plan"_s, item.title);
        ASSERT_NE(action, nullptr) << item.title.toStdString();
        const auto chord = window.hub().keys().chord(item.command);
        ASSERT_TRUE(chord && chord->qtKeyCombination());
        EXPECT_EQ(action->shortcut(), QKeySequence(*chord->qtKeyCombination())) << item.title.toStdString();
    }
    // Ctrl+Alt+L under the standard keymap.
    EXPECT_EQ(app.menuItem(u"Plan"_s, u"Display Estimated Plan"_s)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
    // The toolbar carries the plan and transaction group; empty for a tab without a connection.
    ASSERT_NE(window.planTxToolbar(), nullptr);
    EXPECT_EQ(window.planTxToolbar()->parentWidget(), window.editorToolbar());
    EXPECT_FALSE(window.planTxToolbar()->hasContent());
    // The Plan menu's toggle and the toolbar's are the same setting.
    QAction* actual = app.menuItem(u"Plan"_s, u"Include Actual Plan"_s);
    const bool before = actual->isChecked();
    actual->trigger();
    EXPECT_EQ(app.model().actualPlan()->isOn(), !before);
    EXPECT_EQ(window.planTxToolbar()->actualPlan()->isChecked(), !before);
    actual->trigger();
}

TEST(StudioRoads, ToolsFollowsPlanAndOpensTheSearchWindowAndTheComparePicker) {
    StudioHarness app;
    EditorWindow& window = app.start();
    const QStringList menus = app.menuTitles();
    const qsizetype plan = menus.indexOf(u"Plan"_s);
    ASSERT_GE(plan, 0) << menus.join(u", "_s).toStdString();
    ASSERT_LT(plan + 1, menus.size());
    EXPECT_EQ(menus[plan + 1], u"Tools"_s);

    // An item as titled; a chord another item holds would follow its title after a tab.
    auto toolsItem = [&window](const QString& title) -> QAction* {
        for (QAction* top : window.menuBar()->actions())
            if (top->menu() && top->text().remove(u'&') == u"Tools")
                for (QAction* a : top->menu()->actions())
                    if (a->text().section(u'\t', 0, 0) == title) return a;
        return nullptr;
    };
    QAction* search = toolsItem(u"SQL Search\u2026"_s);
    ASSERT_NE(search, nullptr);
    const auto chord = window.hub().keys().chord(KeyCommand::sqlSearch);
    if (chord && chord->qtKeyCombination() && !search->text().contains(u'\t')) {
        EXPECT_EQ(search->shortcut(), QKeySequence(*chord->qtKeyCombination()));
    }
    search->trigger();
    auto* found = qobject_cast<SQLSearchWindow*>(app.studio->scenes().window(ToolRegistry::sqlSearchWindow));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isVisible());
    EXPECT_EQ(found->windowTitle(), u"SQL Search"_s);
    EXPECT_NE(found->emptyState(), nullptr);
    found->close();

    // The compare picker is a sheet of the editor window; Cancel clears the request.
    QAction* compare = toolsItem(u"Schema Compare\u2026"_s);
    ASSERT_NE(compare, nullptr);
    compare->trigger();
    SchemaComparePicker* picker = nullptr;
    ASSERT_TRUE(
        test::waitUntil([&] { return (picker = window.findChild<SchemaComparePicker*>()) != nullptr; }));
    EXPECT_TRUE(picker->isVisible());
    EXPECT_FALSE(picker->compareButton()->isEnabled());
    picker->cancelButton()->click();
    QCoreApplication::processEvents();
}

// Every tool of a single window in the registry opens, from its Tools menu item in the editor
// window the studio makes, the window the studio makes for its kind, under that kind's name.
TEST(StudioRoads, EveryRegisteredSingleWindowToolOpensItsWindowFromTheToolsMenu) {
    StudioHarness app;
    EditorWindow& window = app.start();
    // An item as titled; a chord another item holds would follow its title after a tab.
    auto toolsItem = [&window](const QString& title) -> QAction* {
        for (QAction* top : window.menuBar()->actions())
            if (top->menu() && top->text().remove(u'&') == u"Tools")
                for (QAction* a : top->menu()->actions())
                    if (a->text().section(u'\t', 0, 0) == title) return a;
        return nullptr;
    };
    int windowTools = 0;
    for (const ToolRegistry::Tool& tool : ToolRegistry::tools()) {
        const auto* kind = std::get_if<SingleWindow>(&tool.opens);
        if (!kind) continue;
        ++windowTools;
        const QString title = tool.title.toString();
        QAction* item = toolsItem(title);
        ASSERT_NE(item, nullptr) << title.toStdString();
        item->trigger();
        QWidget* shown = app.studio->scenes().window(*kind);
        ASSERT_NE(shown, nullptr) << title.toStdString();
        EXPECT_TRUE(shown->isVisible()) << title.toStdString();
        EXPECT_EQ(shown->objectName(), singleWindowName(*kind)) << title.toStdString();
        shown->close();
    }
    EXPECT_GT(windowTools, 0);
}

// Each single window of the registry, as its entry makes it in the composed application: a window
// of its own under its name, from the studio's road and from its tool's item in a menu beside
// Tools; and in the window's own bar, the File menu's registry items, which open their windows
// from there too. Over the table as it stands, so a window added to it is covered as it comes.
TEST(StudioRoads, EachRegisteredSingleWindowIsMadeByItsEntryWithTheRegistrysFileItemsInItsBar) {
    StudioHarness app;
    EditorWindow& editor = app.start();
    StudioScenes& scenes = app.studio->scenes();
    // A bar's item of a menu and title, a chord another item holds following the title after a tab.
    auto barItem = [](QMenuBar* bar, const QString& menu, const QString& title) -> QAction* {
        for (QAction* top : bar->actions())
            if (top->menu() && top->text().remove(u'&') == menu)
                for (QAction* a : top->menu()->actions())
                    if (a->text().section(u'\t', 0, 0) == title) return a;
        return nullptr;
    };
    const QString menuNames[] = {{}, u"File"_s, u"Query"_s, u"Window"_s};
    std::set<QString> classes;
    for (const ToolRegistry::Tool& tool : ToolRegistry::tools()) {
        const auto* kind = std::get_if<SingleWindow>(&tool.opens);
        if (!kind) continue;
        const std::string id = tool.id.toString().toStdString();

        app.studio->openWindow(*kind);
        QWidget* made = scenes.window(*kind);
        ASSERT_NE(made, nullptr) << id;
        EXPECT_TRUE(made->isWindow()) << id;
        EXPECT_NE(made, static_cast<QWidget*>(&editor)) << id;
        // Each entry makes a window of its own kind: no two share their class.
        EXPECT_TRUE(classes.insert(QString::fromLatin1(made->metaObject()->className())).second) << id;
        EXPECT_TRUE(made->isVisible()) << id;
        EXPECT_EQ(made->objectName(), singleWindowName(*kind)) << id;

        // Its item in the editor window's File or Query menu brings the same window forward.
        if (tool.elsewhere.menu != ToolRegistry::Menu::none && !tool.elsewhere.run) {
            made->hide();
            QAction* item = barItem(editor.menuBar(), menuNames[int(tool.elsewhere.menu)],
                                    ToolRegistry::elsewhereTitle(tool));
            ASSERT_NE(item, nullptr) << id;
            item->trigger();
            EXPECT_EQ(scenes.window(*kind), made) << id;
            EXPECT_TRUE(made->isVisible()) << id;
        }

        // The window's own bar: the File group with the registry's File items, each opening its
        // window from here.
        auto* bar = made->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr) << id;
        for (const ToolRegistry::Tool* fileTool : ToolRegistry::toolsIn(ToolRegistry::Menu::file)) {
            const std::string title = ToolRegistry::elsewhereTitle(*fileTool).toStdString();
            QAction* item = barItem(bar, u"File"_s, ToolRegistry::elsewhereTitle(*fileTool));
            ASSERT_NE(item, nullptr) << id << ": " << title;
            const auto* opened = std::get_if<SingleWindow>(&fileTool->opens);
            ASSERT_NE(opened, nullptr) << title;
            if (QWidget* before = scenes.window(*opened); before && before != made) before->close();
            item->trigger();
            QWidget* shown = scenes.window(*opened);
            ASSERT_NE(shown, nullptr) << id << ": " << title;
            EXPECT_TRUE(shown->isVisible()) << id << ": " << title;
            if (shown != made) shown->close();
        }
        made->close();
    }
    EXPECT_FALSE(classes.empty());
}

// The Tools menu's "Activity Monitor…" and the Window menu's "Activity Monitor" take one road: with
// servers saved but none in the explorer, each asks among the saved ones, and the answer opens that
// server's window.
TEST(StudioRoads, TheToolsAndWindowMenusActivityMonitorItemsAskAmongTheSavedServersAlike) {
    StudioHarness app;
    // Saved, and not answering (nothing listens on their port).
    const QUuid shop = QUuid::createUuid();
    const QUuid stock = QUuid::createUuid();
    ASSERT_TRUE(app.connections
                    ->save({SavedConnection(shop, u"Shop"_s, u"127.0.0.1"_s, 1, u"shop_app"_s, std::nullopt,
                                            false, false),
                            SavedConnection(stock, u"Stock"_s, u"127.0.0.1"_s, 1, u"stock_app"_s,
                                            std::nullopt, false, false)})
                    .has_value());
    app.start();
    const std::pair<QString, QString> items[] = {{u"Tools"_s, u"Activity Monitor\u2026"_s},
                                                 {u"Window"_s, u"Activity Monitor"_s}};
    for (const auto& [menu, title] : items) {
        const std::string road = menu.toStdString();
        Modal::clearShown();
        ModalAnswer second;
        second.response = ModalAnswer::firstButton;
        second.popUpIndex = 1;
        Modal::queueAnswer(second);
        QAction* item = app.menuItem(menu, title);
        ASSERT_NE(item, nullptr) << road;
        item->trigger();
        ASSERT_EQ(Modal::shown().size(), 1u) << road;
        const auto* asked = std::get_if<ModalAlert>(&Modal::shown().front());
        ASSERT_NE(asked, nullptr) << road;
        EXPECT_EQ(asked->text, u"Activity Monitor"_s) << road;
        EXPECT_EQ(asked->informativeText, u"Monitor which server?"_s) << road;
        ASSERT_EQ(asked->popUpItems.size(), 2) << road;
        EXPECT_TRUE(asked->popUpItems[1].startsWith(u"Stock"_s)) << road;
        QWidget* monitor = app.studio->scenes().monitorWindow(ActivityMonitorRequest{stock});
        ASSERT_NE(monitor, nullptr) << road;
        EXPECT_TRUE(monitor->isVisible()) << road;
        EXPECT_EQ(app.studio->scenes().monitorWindow(ActivityMonitorRequest{shop}), nullptr) << road;
        // Closed by the user, so the next launch reopens nothing.
        QPointer<QWidget> watched(monitor);
        monitor->close();
        EXPECT_TRUE(test::waitUntil([&] { return watched.isNull(); })) << road;
    }
    EXPECT_TRUE(app.studio->scenes().keptMonitorRequests().empty());
}

TEST(StudioRoads, TheFileMenuSavesWithCtrlSAndClosesTheTabWithCtrlW) {
    StudioHarness app;
    const QString path = app.folder() + u"/report.sql"_s;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELECT 1;\n");
    }
    EditorWindow& window = app.start();
    for (const QString& title : {u"Open\u2026"_s, u"Open Folder\u2026"_s, u"Close Tab"_s, u"Close Window"_s,
                                 u"Save"_s, u"Save As\u2026"_s, u"Local History\u2026"_s,
                                 u"Open Execution Plan\u2026"_s, u"Settings\u2026"_s, u"Quit"_s})
        EXPECT_NE(app.menuItem(u"File"_s, title), nullptr) << title.toStdString();
    EXPECT_EQ(app.menuItem(u"File"_s, u"Save"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(app.menuItem(u"File"_s, u"Close Tab"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));

    // The file as main hands it over: a tab of its own.
    app.studio->delegate().open({path});
    ASSERT_TRUE(test::waitUntil([&] {
        const EditorTabModel* tab = app.model().selectedTab();
        return tab && tab->fileURL() == path;
    }));
    EditorTabModel* tab = app.model().selectedTab();
    const std::size_t tabs = app.model().tabs().size();
    ASSERT_TRUE(
        test::waitUntil([&] { return selectedTabView(window) && selectedTabView(window)->tab() == tab; }));
    EditorTabView& view = *selectedTabView(window);
    view.controller().setSelection({0, 0});
    typeInto(view, u"-- checked "_s);
    ASSERT_TRUE(tab->isDirty());

    app.press(view.controller().view(), QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    ASSERT_TRUE(test::waitUntil([&] { return !tab->isDirty(); }));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), u"-- checked SELECT 1;\n"_s);

    // Ctrl+W closes the tab, and only the tab.
    app.press(view.controller().view(), QKeyCombination(Qt::ControlModifier, Qt::Key_W));
    ASSERT_TRUE(test::waitUntil([&] { return app.model().tabs().size() == tabs - 1; }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Modal::shown().empty());
}

TEST(StudioRoads, WindowCommandsOpenTheEditorOrTheSeveralServersWindow) {
    StudioHarness app;
    EditorWindow& window = app.start();
    // "Run on Several Servers…" opens the one window; "Run on Several Databases…" switches it to
    // the databases the user ticks.
    Modal::clearShown();
    app.menuItem(u"Query"_s, u"Run on Several Servers\u2026"_s)->trigger();
    auto* several =
        qobject_cast<MultiServerWindow*>(app.studio->scenes().window(ToolRegistry::severalServersWindow));
    ASSERT_NE(several, nullptr);
    EXPECT_TRUE(several->isVisible());
    EXPECT_EQ(several->windowTitle(), u"Run on Several Servers"_s);
    EXPECT_EQ(several->scope(), MultiServerWindow::defaultDatabase);
    app.menuItem(u"Query"_s, u"Run on Several Databases\u2026"_s)->trigger();
    EXPECT_EQ(app.studio->scenes().window(ToolRegistry::severalServersWindow), several);
    EXPECT_EQ(several->scope(), MultiServerWindow::tickedDatabases);
    EXPECT_TRUE(Modal::shown().empty());
    // "Open Query Editor" brings a hidden editor window back, with the tabs it had.
    const std::size_t tabs = app.model().tabs().size();
    window.hide();
    app.menuItem(u"Query"_s, u"Open Query Editor"_s)->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(app.studio->scenes().editorWindow(), &window);
    EXPECT_EQ(app.model().tabs().size(), tabs);
}

TEST(StudioRoads, TheActivityMonitorOpensFromTheWindowMenuAndTheExplorerOnePerServer) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QAction* monitor = app.menuItem(u"Window"_s, u"Activity Monitor"_s);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->shortcut(), QKeySequence(u"Ctrl+Alt+A"_s));
    const QStringList menus = app.menuTitles();
    EXPECT_EQ(menus.indexOf(u"Window"_s) + 1, menus.indexOf(u"Help"_s)) << menus.join(u", "_s).toStdString();

    // No server in the explorer: Ctrl+Alt+A says how to add one and opens nothing.
    Modal::clearShown();
    app.press(&window, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_A));
    ASSERT_FALSE(Modal::shown().empty());
    const auto* alert = std::get_if<ModalAlert>(&Modal::shown().back());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text, u"No saved connections"_s);
    EXPECT_EQ(alert->informativeText,
              u"Add a connection in Object Explorer (Connect \u25B8 New Connection\u2026) first."_s);

    // The explorer's server item opens the window of that server directly; asked again, the same
    // window comes forward. A connection deleted meanwhile says so.
    const QUuid gone = QUuid::createUuid();
    const EditorSidebarContext sidebar = app.studio->sidebarContext();
    sidebar.explorer.windows->openActivityMonitor(gone);
    auto* host =
        qobject_cast<ActivityMonitorHost*>(app.studio->scenes().monitorWindow(ActivityMonitorRequest{gone}));
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(host->isMissing());
    app.studio->toolsHooks().windows.openActivityMonitor(gone);
    EXPECT_EQ(app.studio->scenes().monitorWindow(ActivityMonitorRequest{gone}), host);
    // The monitor window's own bar has the application's menus, the Window menu among them.
    QStringList bar;
    for (QAction* top : host->menuBar()->actions())
        bar << top->text().remove(u'&');
    EXPECT_TRUE(bar.contains(u"Window"_s)) << bar.join(u", "_s).toStdString();
    // Closed by the user, it isn't reopened at the next launch.
    QPointer<ActivityMonitorHost> watched(host);
    host->close();
    EXPECT_TRUE(test::waitUntil([&] { return watched.isNull(); }));
    EXPECT_TRUE(app.studio->scenes().keptMonitorRequests().empty());
}

TEST(StudioRoads, TheWindowsTickKeepsAVersionOfEditsLeftUnsaved) {
    StudioHarness app;
    EditorWindow& window = app.start();
    EditorTabModel* tab = app.model().selectedTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return selectedTabView(window) != nullptr; }));
    window.tick(); // the baseline, once the history answers
    ASSERT_TRUE(test::waitUntil([&] { return app.model().historyMarks.contains(tab->id()); }));
    typeInto(*selectedTabView(window), u"SELECT name FROM sys.databases"_s);
    window.tick(); // edits begin, once the text's hash comes back from the pool
    ASSERT_TRUE(test::waitUntil([&] { return !app.model().marksPending(); }));
    app.clock = app.clock.addSecs(299);
    window.tick();
    ASSERT_TRUE(test::waitUntil([&] { return !app.model().marksPending(); }));
    EXPECT_TRUE(QCoro::waitFor(app.model().localVersions(*tab)).empty());
    app.clock = app.clock.addSecs(2);
    window.tick();
    const auto versions = QCoro::waitFor(app.model().localVersions(*tab));
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions.front().reason, LocalHistoryReason::auto_);
}

TEST(StudioRoads, TheSettingsSchemaSwitchRegroupsTheExplorerAtOnce) {
    StudioHarness app;
    app.start();
    app.studio->commandHooks().actions.showSettingsWindow();
    SettingsWindow* settings = app.studio->scenes().settingsWindow();
    ASSERT_NE(settings, nullptr);
    auto* general = qobject_cast<GeneralSettingsPane*>(settings->pane(SettingsPane::general));
    ASSERT_NE(general, nullptr);
    const bool before = app.studio->explorer().groupBySchema();
    QTest::mouseClick(general->groupBySchemaSwitch(), Qt::LeftButton, {},
                      QPoint(8, general->groupBySchemaSwitch()->height() / 2));
    EXPECT_EQ(app.studio->explorer().groupBySchema(), !before);
    QTest::mouseClick(general->groupBySchemaSwitch(), Qt::LeftButton, {},
                      QPoint(8, general->groupBySchemaSwitch()->height() / 2));
    EXPECT_EQ(app.studio->explorer().groupBySchema(), before);
}

// The composition hands the editor window's New Snippet sheets and the settings window's Snippets
// tab the same count: a snippet saved in the sheet is listed in the open tab at once.
TEST(StudioRoads, ASnippetSavedInTheNewSnippetSheetIsListedAtOnceInTheSettingsWindow) {
    StudioHarness app;
    EditorWindow& window = app.start();
    app.studio->commandHooks().actions.showSettingsWindow();
    SettingsWindow* settings = app.studio->scenes().settingsWindow();
    ASSERT_NE(settings, nullptr);
    auto* snippets = qobject_cast<SnippetSettingsPane*>(settings->pane(SettingsPane::snippets));
    ASSERT_NE(snippets, nullptr);
    const auto listed = [snippets](const QString& id) {
        return std::ranges::any_of(snippets->snippets(), [&id](const Snippet& s) { return s.id == id; });
    };
    EXPECT_FALSE(listed(u"topn"_s));
    window.showNewSnippet(u"SELECT TOP (10) * FROM $CURSOR$"_s);
    auto* sheet = qobject_cast<NewSnippetSheet*>(window.snippetSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->trigger()->setText(u"topn"_s);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(listed(u"topn"_s));
}

} // namespace
} // namespace orvek::apptest
