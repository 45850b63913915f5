// The run dispatch: which tabs run, what text, selection and caret reach the run model, the
// parameters sheet before the run, pending grid edits, and the run marks put back on the editor.

#include "../Support/EditorTestSupport.h"
#include "AppLogic/Results/GridEditFixture.h"
#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Settings/AppSettings.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/ParametersSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace orvek::testing {
namespace {

using EditorContextMenus::run;

// The run's marks as the editor shows them: its problems from the run, in text order.
std::vector<SQLDiagnostic> dispatchRunMarks(const SQLEditorController& c) {
    // Keeps the order of diagnostics() and drops entries from other sources, so an unrelated
    // problem in the script can't upset the mark counts the tests compare.
    std::vector<SQLDiagnostic> marks;
    for (const SQLDiagnostic& d : c.diagnostics())
        if (d.source == SQLDiagnostic::Source::run) marks.push_back(d);
    return marks;
}

// The outcome of run() isn't there when it returns. The tests therefore poll with waitUntil() for
// things that must happen, and call settle() before checking that something did not.
class RunDispatch : public EditorServerTest {
protected:
    // Looks the sheet up afresh on each poll, since it may not exist yet when run() returns. Being
    // visible is part of the condition because a sheet closed earlier in the test can still be a
    // child of the window. The result is null if no sheet ever turns up, so callers check it
    // before use.
    ParametersSheetView* sheet() {
        ParametersSheetView* found = nullptr;
        waitUntil([&] {
            found = window->findChild<ParametersSheetView*>();
            return found && found->isVisible();
        });
        return found;
    }
};

TEST_F(RunDispatch, TabsThatCannotRunAreIgnoredSilently) {
    // The delayed answer keeps the first run of the busy tab going long enough for a second run()
    // to arrive in the middle of it.
    addRule(u"WAITFOR DELAY '00:00:01'"_s, {TdsDelay{std::chrono::milliseconds(400)}});
    auto* xml = newTab(u"<a/>"_s);
    xml->setLanguage(EditorLanguage::xml);
    auto* text = newTab(u"SELECT 1"_s);
    text->setLanguage(EditorLanguage::text);
    auto* unconnected = newTab(u"SELECT 1"_s, false);
    for (EditorTabModel* tab : {xml, text, unconnected}) {
        run(*hub, *tab, editor(*tab), RunMode::script);
        settle();
        // A tab that was refused may have no run model at all, which is as good a result here as a
        // model without messages.
        if (tab->runModel()) {
            EXPECT_TRUE(tab->runModel()->messages().empty());
        }
    }
    EXPECT_TRUE(Modal::shown().empty());

    auto* busy = newTab(u"WAITFOR DELAY '00:00:01'"_s);
    run(*hub, *busy, editor(*busy), RunMode::script);
    // Without this wait the second run() could come before the first had started, and the count
    // below would no longer test the refusal of a run during another.
    ASSERT_TRUE(waitUntil([&] { return busy->runModel()->isRunning(); }));
    run(*hub, *busy, editor(*busy), RunMode::script); // ignored: a run is going on
    ASSERT_TRUE(idle(*busy));
    settle();
    const std::vector<QString> batches = sent();
    EXPECT_EQ(std::count(batches.begin(), batches.end(), u"WAITFOR DELAY '00:00:01'"_s), 1);
}

TEST_F(RunDispatch, TheTextSelectionAndCaretOfTheMomentReachTheRunModel) {
    // The two answers differ in row count, so the size of the result tells which batch ran: 2 rows
    // for the second, 1 for the first.
    addRule(u"SELECT n FROM second"_s, {intRows(2)});
    addRule(u"SELECT n FROM first"_s, {intRows(1)});
    const QString text = u"SELECT n FROM first\nGO\nSELECT n FROM second"_s;
    auto* tab = newTab(text);
    SQLEditorController& c = editor(*tab);
    // The first batch takes offsets 0 to 18 and the second starts at 23, after the GO line, so
    // this caret lies at 37, well inside the second statement.
    const qsizetype inSecond = text.indexOf(u"second");
    c.setSelection({inSecond, inSecond}); // zero length: no selection, the caret is its start
    run(*hub, *tab, c, RunMode::statement);
    ASSERT_TRUE(
        waitUntil([&] { return !tab->runModel()->results().empty() && !tab->runModel()->isRunning(); }));
    EXPECT_EQ(tab->runModel()->results()[0].rows.size(), 2u);
    EXPECT_FALSE(wasSent(u"first"_s));

    // A selection runs its batches.
    c.setSelection({0, text.indexOf(u"\nGO")});
    run(*hub, *tab, c, RunMode::script);
    // The result of the previous run is still in the model, so waiting for any result could
    // succeed at once. Waiting for the new batch to be sent ties the check to this run.
    ASSERT_TRUE(
        waitUntil([&] { return wasSent(u"SELECT n FROM first"_s) && !tab->runModel()->isRunning(); }));
    ASSERT_EQ(tab->runModel()->results().size(), 1u);
    EXPECT_EQ(tab->runModel()->results()[0].rows.size(), 1u);
}

TEST_F(RunDispatch, ErrorLinesAndTimingsComeBackOnlyWhileTheTextIsTheOneThatRan) {
    addRule(u"SELECT broken"_s, {TdsMessage{207, 1, 16, 1, u"Invalid column name 'broken'."_s, {}}});
    auto* tab = newTab(u"SELECT 1\nGO\n\nSELECT broken"_s);
    SQLEditorControllerPrivate& c = SQLEditorControllerPrivate::of(editor(*tab));
    // A leftover mark on the first character. Finding exactly one mark after the run, on the
    // failing line, shows that this one was cleared and not added to.
    c.setDiagnostics({SQLDiagnostic{{0, 1}}}, SQLDiagnostic::Source::run);
    run(*hub, *tab, c, RunMode::script);
    ASSERT_TRUE(waitUntil([&] { return !c.aids().timings().empty(); }));
    const auto marks = dispatchRunMarks(c);
    ASSERT_EQ(marks.size(), 1u);
    const QString markedLine = c.text().mid(marks[0].range.start, marks[0].range.length());
    EXPECT_EQ(markedLine, u"SELECT broken"_s);
    EXPECT_EQ(marks[0].message, u"Msg 207, Level 16, Line 4: Invalid column name 'broken'."_s);
    // Drawn: the failing line is filled and its gutter carries the error icon.
    const std::vector<TextRange> fills = c.renderer().runErrorFills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(c.text().mid(fills[0].start, fills[0].length()), u"SELECT broken"_s);
    EXPECT_EQ(c.problems().runErrorLines(), std::vector<qsizetype>{3});
    EXPECT_EQ(c.aids().timings().size(), 2u);
    EXPECT_EQ(c.aids().timings().front().line, 0);

    // Typing while it runs: the marks stay cleared.
    addRule(u"SELECT slow"_s,
            {TdsDelay{std::chrono::milliseconds(300)}, TdsMessage{50000, 1, 16, 1, u"late"_s, {}}});
    c.setText(u"SELECT slow"_s);
    run(*hub, *tab, c, RunMode::script);
    ASSERT_TRUE(waitUntil([&] { return tab->runModel()->isRunning(); }));
    // Checked before the edit as well: the marks are already gone at this point, so if they are
    // empty at the end, the late error was never put on the editor.
    EXPECT_TRUE(dispatchRunMarks(c).empty());
    EXPECT_TRUE(c.renderer().runErrorFills().empty());
    c.replace({0, 0}, u"-- edited\n"_s);
    ASSERT_TRUE(idle(*tab));
    settle();
    EXPECT_TRUE(dispatchRunMarks(c).empty());
    EXPECT_TRUE(c.renderer().runErrorFills().empty());
    EXPECT_TRUE(c.problems().runErrorLines().empty());
    EXPECT_TRUE(c.aids().timings().empty());
}

TEST_F(RunDispatch, UndeclaredParametersAreAskedRememberedAndSentTyped) {
    // The rule's text is just a piece of what is sent: the real batch starts with EXEC and goes on
    // with the declaration and the value, as checked below.
    addRule(u"sp_executesql N'SELECT name FROM t WHERE id = @id'"_s, {intRows(1)}, true);
    auto* tab = newTab(u"SELECT name FROM t WHERE id = @id"_s);
    SQLEditorController& c = editor(*tab);

    // Cancel: nothing runs, nothing is remembered.
    run(*hub, *tab, c, RunMode::script);
    ParametersSheetView* first = sheet();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->rowWidgets().size(), 1u);
    // A value is typed before Escape so that the empty memory afterwards proves the cancel threw
    // it away, rather than there having been nothing to remember.
    first->rowWidgets()[0].value->setText(u"99"_s);
    QTest::keyClick(first, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(tab->parameterMemory().byName.isEmpty());
    EXPECT_TRUE(tab->runModel()->messages().empty());

    // Run: remembered by lower-cased name, sent with sp_executesql as typed.
    run(*hub, *tab, c, RunMode::script);
    ParametersSheetView* second = sheet();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rowWidgets()[0].value->text(), QString()); // the cancelled value is not kept
    // The type decides both the declaration, N'@id int', and how the value is written: 42 goes out
    // as a bare number, without quotes.
    second->rowWidgets()[0].type->setCurrentText(u"int"_s);
    second->rowWidgets()[0].value->setText(u"42"_s);
    QTest::mouseClick(second->runButton(), Qt::LeftButton);
    EXPECT_FALSE(second->isVisible());
    ASSERT_TRUE(
        waitUntil([&] { return !tab->runModel()->results().empty() && !tab->runModel()->isRunning(); }));
    ASSERT_TRUE(tab->parameterMemory().byName.contains(u"@id"_s));
    EXPECT_EQ(tab->parameterMemory().byName[u"@id"_s].value, u"42"_s);
    EXPECT_TRUE(wasSent(u"EXEC sp_executesql N'SELECT name FROM t WHERE id = @id', N'@id int', @id = 42"_s));

    // The next sheet comes pre-filled with the values of the last Run.
    run(*hub, *tab, c, RunMode::script);
    ParametersSheetView* third = sheet();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->rowWidgets()[0].value->text(), u"42"_s);
    EXPECT_EQ(third->rowWidgets()[0].type->currentText(), u"int"_s);
    // Closes the sheet without a run, so the test doesn't end with a question still open.
    third->reject();
}

TEST_F(RunDispatch, NoSheetWhenParametersAreOffDeclaredOrThereIsNoWindow) {
    addRule(u"DECLARE @id int = 1; SELECT @id"_s, {intRows(1)});
    addRule(u"SELECT @p"_s, {intRows(1)});
    auto* declared = newTab(u"DECLARE @id int = 1; SELECT @id"_s);
    run(*hub, *declared, editor(*declared), RunMode::script);
    // An open sheet would hold the run back, so a result arriving with nobody answering already
    // shows that none was asked for; the lookup after it confirms this.
    ASSERT_TRUE(waitUntil([&] { return !declared->runModel()->results().empty(); }));
    EXPECT_EQ(window->findChild<ParametersSheetView*>(), nullptr);

    defaults->setBoolean(AppSettings::queryParametersKey(), false);
    // With the setting off, the undeclared @p goes to the server as written, which is why the rule
    // above matches the plain text and not an sp_executesql call.
    auto* off = newTab(u"SELECT @p"_s);
    run(*hub, *off, editor(*off), RunMode::script);
    ASSERT_TRUE(waitUntil([&] { return !off->runModel()->results().empty(); }));
    EXPECT_EQ(window->findChild<ParametersSheetView*>(), nullptr);

    // The setting goes back on so that this tab does need a sheet. With no window to show it on,
    // the run is dropped, not sent with @p unfilled.
    defaults->setBoolean(AppSettings::queryParametersKey(), true);
    hub->setWindow(nullptr);
    auto* dropped = newTab(u"SELECT @p"_s);
    run(*hub, *dropped, editor(*dropped), RunMode::script);
    settle();
    EXPECT_TRUE(dropped->runModel()->messages().empty());
}

TEST_F(RunDispatch, PendingGridEditsAreSettledBeforeTheRun) {
    addRule(u"SELECT 7"_s, {intRows(1)});
    auto* tab = newTab(u"SELECT 7"_s);
    SQLEditorControllerPrivate& c = SQLEditorControllerPrivate::of(editor(*tab));
    std::shared_ptr<GridEditModel> edits = orvek::testing::ordersModel();
    // One changed cell in one existing row, which the question below counts as "1 updated".
    ASSERT_TRUE(edits->setText(u"Ann"_s, GridRowID::existing(0), 1));
    tab->runModel()->setResultEditor(0, ResultEditorState::editable(edits));
    // Stands for a mark left by an earlier run. A run that goes ahead clears such marks, so its
    // survival shows that the question comes before the clearing and that Cancel leaves the editor
    // as it was.
    const std::vector<SQLDiagnostic> earlier{SQLDiagnostic{{0, 6}}};
    c.setDiagnostics(earlier, SQLDiagnostic::Source::run);

    run(*hub, *tab, c, RunMode::script); // unanswered: Cancel
    settle();
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto& asked = std::get<ModalAlert>(Modal::shown()[0]);
    EXPECT_EQ(asked.text, u"Apply your changes to \u201CQuery 1\u201D?"_s);
    EXPECT_EQ(asked.informativeText,
              u"The grid has changes that aren't saved to the database (1 updated)."_s);
    EXPECT_EQ(asked.buttons, (QStringList{u"Apply"_s, u"Discard"_s, u"Cancel"_s}));
    EXPECT_EQ(dispatchRunMarks(c).size(), 1u); // left in place
    EXPECT_EQ(c.renderer().runErrorFills().size(), 1u);
    EXPECT_TRUE(tab->runModel()->messages().empty());

    // Answers count from the first button in the order checked above: 0 is Apply, 1 is Discard, 2
    // is Cancel.
    Modal::queueAnswer(ModalAnswer::firstButton + 1); // Discard
    run(*hub, *tab, c, RunMode::script);
    ASSERT_TRUE(waitUntil([&] { return !tab->runModel()->results().empty(); }));
    EXPECT_FALSE(edits->hasChanges()); // discarded, never applied
}

TEST_F(RunDispatch, FormatFollowsTheLanguage) {
    // The value of "b" is missing, so the parse fails on the second line. The alert must mention
    // 2, and one line break before the caret puts it on that same line.
    auto* json = newTab(u"{\"a\": 1,\n  \"b\": }"_s);
    json->setLanguage(EditorLanguage::json);
    SQLEditorController& j = editor(*json);
    const QString before = j.text();
    EditorContextMenus::format(*hub, *json, j);
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto& alert = std::get<ModalAlert>(Modal::shown()[0]);
    EXPECT_EQ(alert.text, u"Couldn't format"_s);
    EXPECT_TRUE(alert.informativeText.contains(u"2"_s)) << alert.informativeText.toStdString();
    EXPECT_EQ(j.text(), before);
    EXPECT_EQ(j.text().left(j.selection().start).count(u'\n'), 1); // the caret went to the line

    auto* text = newTab(u"select   1"_s);
    text->setLanguage(EditorLanguage::text);
    EditorContextMenus::format(*hub, *text, editor(*text));
    EXPECT_EQ(editor(*text).text(), u"select   1"_s);

    auto* sql = newTab(u"select   1"_s);
    EditorContextMenus::format(*hub, *sql, editor(*sql));
    EXPECT_EQ(editor(*sql).text(), u"SELECT 1"_s);
    // The list of shown alerts keeps growing through the test, so a count still at 1 means that
    // neither the plain text tab, left as it was, nor the SQL tab raised an alert.
    EXPECT_EQ(Modal::shown().size(), 1u);
}

} // namespace
} // namespace orvek::testing
