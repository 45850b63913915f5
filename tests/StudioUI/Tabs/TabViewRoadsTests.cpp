// The editor window's roads from a query tab's view back to the editor and the pane layout: run marks
// drawn on the failing line, the toolbar's comment commands, exports from the grid the window shows,
// the Messages list's declare link, the results overlay's hover and the docked results' height.

#include "../GrabPalette.h"
#include "../Support/EditorWindowTestSupport.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Layout/PaneSettings.h"
#include "AppLogic/Settings/AppSettings.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "StudioUI/Results/MessagesList.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Window/EditorToolbar.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSplitter>
#include <QTemporaryDir>
#include <QWindow>

namespace orvek::testing {
namespace {

class TabViewRoads : public EditorWindowTest {
protected:
    // The window, shown, with its first query tab holding `text`.
    EditorTabModel* openWith(const QString& text) {
        open();
        EditorTabModel* tab = model->tabs().front();
        view()->controller().setText(text);
        settle();
        return tab;
    }
    // Null when there is no groups area, or when the first group shows something other than a
    // query tab.
    EditorTabView* view() const {
        auto* area = main->findChild<EditorGroupsArea*>();
        return area ? qobject_cast<EditorTabView*>(area->groupView(0)->content()) : nullptr;
    }
    // Reads through view() without a check, so a query tab must be the one shown in the first
    // group.
    ResultsPane* pane() const { return qobject_cast<ResultsPane*>(view()->results()); }
    // Runs the tab's text with the toolbar's Run and waits for the end.
    void runFromToolbar(EditorTabModel& tab) {
        main->editorToolbar()->runAction()->trigger();
        // Triggering the action may only start the run, so waiting for idle at once could find a
        // tab that has not begun. A quick run can be over before the first look at isRunning(),
        // which is why messages count as a sign of it too.
        ASSERT_TRUE(
            waitUntil([&] { return tab.runModel()->isRunning() || !tab.runModel()->messages().empty(); }));
        ASSERT_TRUE(idle(tab));
        settle();
    }
};

TEST_F(TabViewRoads, AFailingLineIsFilledAndFlaggedInTheWindowsEditor) {
    addRule(
        u"SELECT missing FROM numbers"_s,
        {TdsMessage{207, 1, 16, 1, u"Invalid column name 'missing'."_s, {}}, TdsDone{std::nullopt, true}});
    addRule(u"SELECT 1"_s, {intRows(1)});
    EditorTabModel* tab = openWith(u"SELECT 1\nGO\n\nSELECT missing FROM numbers"_s);
    SQLEditorControllerPrivate& editor = SQLEditorControllerPrivate::of(view()->controller());
    // Run runs the statement at the caret: the caret sits in the failing one.
    const qsizetype caret = editor.text().indexOf(u"missing"_s);
    editor.setSelection({caret, caret});
    runFromToolbar(*tab);
    ASSERT_TRUE(waitUntil([&] { return !editor.renderer().runErrorFills().empty(); }));
    // The fill covers the whole failing statement, not just the bad name: the text before it is 9
    // + 3 + 1 characters, so it starts at 13 and runs for 27, while the caret stands at 20.
    const TextRange fill = editor.renderer().runErrorFills().front();
    EXPECT_EQ(editor.text().mid(fill.start, fill.length()), u"SELECT missing FROM numbers"_s);
    // Lines count from 0 here: SELECT 1 is 0, GO is 1, the blank line is 2 and the failing
    // statement is 3.
    EXPECT_EQ(editor.problems().runErrorLines(), std::vector<qsizetype>{3});
    EXPECT_FALSE(editor.aids().timings().empty());
    // The list can hold diagnostics from other sources, so the one made by the run is picked by
    // its source and not by its position.
    const auto run =
        std::find_if(editor.diagnostics().begin(), editor.diagnostics().end(),
                     [](const SQLDiagnostic& d) { return d.source == SQLDiagnostic::Source::run; });
    ASSERT_NE(run, editor.diagnostics().end());
    // Only the end is compared, which leaves room for a prefix before the server's words.
    EXPECT_TRUE(run->message.endsWith(u"Invalid column name 'missing'."_s)) << run->message.toStdString();

    // The next run of fixed text takes the marks away.
    addRule(u"SELECT n FROM numbers"_s, {intRows(2)});
    editor.setText(u"SELECT n FROM numbers"_s);
    runFromToolbar(*tab);
    EXPECT_TRUE(editor.renderer().runErrorFills().empty());
    EXPECT_TRUE(editor.problems().runErrorLines().empty());

    const QString folder = qEnvironmentVariable("ORVEK_GRAB_DIR");
    // The checks are all done by this point; the rest only draws pictures.
    if (folder.isEmpty()) return;
    editor.setText(u"SELECT 1\nGO\n\nSELECT missing FROM numbers"_s);
    // The offset found earlier still fits, because the text put back is the same as at the start.
    editor.setSelection({caret, caret});
    runFromToolbar(*tab);
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, QPalette()}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        main->setPalette(palette);
        editor.applyTheme();
        settle();
        main->grab().save(folder + u"/window-run-marks-"_s + name + u".png"_s);
    }
}

TEST_F(TabViewRoads, TheToolbarCommentsAndUncommentsWithTheEditorsOwnCommand) {
    // Neither command is a toggle. Commenting adds "-- " to each line even if it has one, and
    // uncommenting takes away one "-- " where there is one, so "--   b" keeps its two further
    // spaces and becomes "  b".
    const struct {
        const char* what;
        QString text;
        bool comment;
        QString expected;
    } cases[] = {
        {"plain lines", u"a\nb"_s, true, u"-- a\n-- b"_s},
        {"already commented lines are commented again", u"-- a\n-- b"_s, true, u"-- -- a\n-- -- b"_s},
        {"mixed lines uncomment", u"-- a\nb"_s, false, u"a\nb"_s},
        {"commented lines uncomment", u"-- a\n--   b"_s, false, u"a\n  b"_s},
        {"plain lines stay plain", u"a\nb"_s, false, u"a\nb"_s},
    };
    openWith(QString());
    EditorToolbar& bar = *main->editorToolbar();
    SQLEditorController& editor = view()->controller();
    for (const auto& c : cases) {
        editor.setText(c.text);
        // The whole text is selected, so the command applies to both lines and not just to the
        // caret's.
        editor.setSelection({0, c.text.size()});
        (c.comment ? bar.commentAction() : bar.uncommentAction())->trigger();
        EXPECT_EQ(editor.text(), c.expected) << c.what;
    }
}

TEST_F(TabViewRoads, TheGridMenuExportsTheWindowsResultToAFile) {
    addRule(u"SELECT n FROM numbers"_s, {intRows(3)});
    EditorTabModel* tab = openWith(u"SELECT n FROM numbers"_s);
    runFromToolbar(*tab);
    ASSERT_TRUE(waitUntil([&] { return pane()->grid() && pane()->grid()->model()->rowCount() == 3; }));
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString path = out.filePath(u"numbers.csv"_s);
    // The path and both answers are queued before the action is triggered, since nobody is there
    // to answer a dialog once it is up. They are used in order: the first for the file chooser,
    // the second for the dialog after the export.
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    Modal::queueAnswer(
        ModalAnswer{ModalAnswer::firstButton + 2, false, {}}); // the export-complete dialog: Done
    // The title is matched exactly, with the single ellipsis character; three full stops would not
    // be found.
    QAction* exportCSV = nullptr;
    for (QAction* a : pane()->grid()->menu()->actions())
        if (a->text() == u"Export as CSV\u2026"_s) exportCSV = a;
    ASSERT_NE(exportCSV, nullptr);
    exportCSV->trigger();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); }));
    QFile file(path);
    // A file exists from the moment it is created, which can be before anything is in it, so its
    // size is waited for as well.
    ASSERT_TRUE(waitUntil([&] { return file.size() > 0; }));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Trimming first drops the last line end, which would otherwise give an empty fifth piece.
    // What is left is the header and three rows.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    // Only the end of the header is checked, so a byte order mark in front of the name does no
    // harm, nor does a CR left over from splitting at LF.
    EXPECT_TRUE(lines[0].endsWith("n") || lines[0].endsWith("n\r")) << lines[0].toStdString();
    ASSERT_FALSE(Modal::shown().empty());
    // The chooser is the first dialog shown, and it has to be one for saving, not for opening.
    const auto* chooser = std::get_if<ModalFileRequest>(&Modal::shown().front());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->kind, ModalFileRequest::Kind::save);
}

TEST_F(TabViewRoads, TheDeclareLinkDeclaresTheVariableInTheEditor) {
    // Stored before openWith() builds the window, so the setting is off from the start and the run
    // has no parameter handling between the text and the server's error.
    defaults->setBoolean(AppSettings::queryParametersKey(), false);
    addRule(u"SELECT @total"_s,
            {TdsMessage{137, 2, 15, 1, u"Must declare the scalar variable \"@total\"."_s, {}},
             TdsDone{std::nullopt, true}});
    EditorTabModel* tab = openWith(u"SELECT @total"_s);
    runFromToolbar(*tab);
    // The list has to be the visible tab before a rectangle in it can be asked for and clicked.
    pane()->setTab(ResultsPane::messagesTag);
    MessagesList* list = pane()->messagesList();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    // The link belongs to an error's row, and other kinds of message may stand around it. With
    // several errors the last one is taken; -1 means there was none.
    int row = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->messagesModel()->message(i)->kind == RunMessage::Kind::error) row = i;
    ASSERT_GE(row, 0);
    const QRect link = list->declareRect(row);
    ASSERT_FALSE(link.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, link.center());
    const QString text = view()->controller().text();
    EXPECT_TRUE(text.contains(u"DECLARE @total"_s)) << text.toStdString();
    // The query is still at the end, so the declaration was put in before it and replaced nothing.
    EXPECT_TRUE(text.endsWith(u"SELECT @total"_s)) << text.toStdString();
}

TEST_F(TabViewRoads, APressInsideTheOpenOverlayKeepsItOpenAndOneOutsideClosesIt) {
    addRule(u"SELECT n FROM numbers"_s, {intRows(3)});
    EditorTabModel* tab = openWith(u"SELECT n FROM numbers"_s);
    runFromToolbar(*tab);
    PaneLayout& panes = main->panes();
    panes.setResultsPinned(false);
    panes.openResultsOverlay();
    settle();
    QWidget* overlay = view()->resultsOverlay();
    ASSERT_TRUE(overlay->isVisible());
    // The pointer and presses come to the window, as the window system sends them.
    QWindow* window = main->windowHandle();
    // The window is top-level, so a point mapped to it is also a point in its QWindow. The pointer
    // is moved there before each press, because the layout learns from the move whether it is
    // inside the results.
    const QPoint inside = overlay->mapTo(main.get(), overlay->rect().center());
    QTest::mouseMove(window, inside);
    settle();
    EXPECT_TRUE(panes.resultsPointerInside());
    QTest::mouseClick(window, Qt::LeftButton, {}, inside);
    settle();
    EXPECT_TRUE(panes.resultsOverlayOpen());
    EXPECT_TRUE(overlay->isVisible());

    // Out into the editor above it: a press there closes the overlay.
    QWidget* editor = textViewOf(view()->controller())->viewport();
    // Ten pixels below the editor's top edge, well away from the overlay at the bottom; the check
    // after the move confirms that the point is outside it.
    const QPoint above = editor->mapTo(main.get(), QPoint(editor->width() / 2, 10));
    QTest::mouseMove(window, above);
    settle();
    EXPECT_FALSE(panes.resultsPointerInside());
    QTest::mouseClick(window, Qt::LeftButton, {}, above);
    settle();
    EXPECT_FALSE(panes.resultsOverlayOpen());
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(TabViewRoads, TheDockedResultsHeightIsKeptByThePaneLayoutAndStored) {
    openWith(u"SELECT 1"_s);
    PaneLayout& panes = main->panes();
    QWidget* results = view()->results();
    ASSERT_TRUE(results->isVisible());
    EXPECT_EQ(panes.resultsHeight(), results->height()); // reported when first shown

    QSplitter* split = view()->split();
    const int total = split->sizes()[0] + split->sizes()[1];
    // The two sizes add up to what the splitter already has. With another sum it would share out
    // the difference and the results would not get exactly 333; of 800, for example, the editor
    // gets 467.
    split->setSizes({total - 333, 333});
    settle();
    EXPECT_EQ(results->height(), 333);
    EXPECT_EQ(panes.resultsHeight(), 333);
    EXPECT_EQ(defaults->number(AppSettings::resultsHeightKey()), std::optional<double>(333));

    // The overlay opens at the height the docked results had.
    panes.setResultsPinned(false);
    panes.openResultsOverlay();
    settle();
    EXPECT_EQ(view()->resultsOverlay()->height(), 333);
    EXPECT_EQ(panes.resultsHeight(), 333); // a results area in the overlay reports nothing
}

} // namespace
} // namespace orvek::testing
