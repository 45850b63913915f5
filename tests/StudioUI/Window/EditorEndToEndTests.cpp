// The editor window's road end to end against the TDS test server: a query tab on a saved
// connection in the editor window, its editor over its results pane, the keymap's Run and Cancel
// chords as the window's menus bind them, typed text, the parameters sheet, a server error's line,
// and a cancelled slow query.

#include "../Support/EditorWindowTestSupport.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Modal/ModalAlert.h"
#include "StudioUI/Hubs/ParametersSheet.h"
#include "StudioUI/Results/MessagesList.h"
#include "StudioUI/Results/ResultGridModel.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <variant>

namespace orvek::testing {
namespace {

class EditorEndToEnd : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        area = open().groupsArea();
        hub->setWindow(main.get());
        // The chords reach the window's menu items only while it is the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }

    EditorTabView* view() { return qobject_cast<EditorTabView*>(area->groupView(0)->content()); }
    ResultsPane* pane() { return qobject_cast<ResultsPane*>(view()->results()); }
    SQLTextView* text() { return textViewOf(view()->controller()); }

    // Presses a command's chord in the editor, as the user does.
    void press(KeyCommand command) {
        const auto chord = keys.chord(command);
        ASSERT_TRUE(chord.has_value());
        const auto combination = chord->qtKeyCombination();
        ASSERT_TRUE(combination.has_value());
        // A closed sheet gives the activation back to the window on a desktop; offscreen it doesn't.
        if (QApplication::activeWindow() != main.get()) {
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        }
        const Qt::Key key = combination->key();
        // A chord with Ctrl or Alt types nothing.
        const bool plain =
            !(combination->keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const QString typed = plain && key < 0x7f ? QString(QChar(key)).toLower() : QString();
        QTest::sendKeyEvent(QTest::Press, text(), key, typed, combination->keyboardModifiers());
        QTest::sendKeyEvent(QTest::Release, text(), key, typed, combination->keyboardModifiers());
    }
    void typeText(const QString& typed) {
        text()->setFocus();
        view()->controller().setSelection({0, view()->controller().text().size()});
        const QStringList lines = typed.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(text(), Qt::Key_Return);
            QTest::keyClicks(text(), lines[i]);
        }
    }
    bool messageStartsWith(QueryRunModel& run, const QString& prefix) {
        for (const QString& m : messages(run))
            if (m.startsWith(prefix)) return true;
        return false;
    }

    EditorGroupsArea* area = nullptr;
};

TEST_F(EditorEndToEnd, TypeRunFillParametersFollowAnErrorAndCancel) {
    TdsResultSet numbers = intRows(3);
    addRule(u"SELECT n FROM numbers"_s, {numbers});
    addRule(u"sp_executesql N'SELECT n FROM numbers WHERE n > @p'"_s, {intRows(2)}, true);
    addRule(
        u"SELECT missing FROM numbers"_s,
        {TdsMessage{207, 1, 16, 1, u"Invalid column name 'missing'."_s, {}}, TdsDone{std::nullopt, true}});
    addRule(u"WAITFOR DELAY '00:00:30'"_s, {TdsDelay{std::chrono::seconds(30)}});

    EditorTabModel* tab = newTab(QString());
    ASSERT_NE(view(), nullptr);
    ASSERT_NE(pane(), nullptr);
    QueryRunModel& run = *tab->runModel();

    // Type a SELECT and press Run: rows in the grid, the count and the timing line in Messages.
    typeText(u"SELECT n FROM numbers"_s);
    EXPECT_EQ(tab->text(), u"SELECT n FROM numbers"_s);
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(waitUntil([&] { return !run.results().empty() && !run.isRunning(); }));
    ASSERT_TRUE(waitUntil([&] { return pane()->grid() && pane()->grid()->model()->rowCount() == 3; }));
    EXPECT_TRUE(messageStartsWith(run, u"(3 rows affected)"_s));
    EXPECT_TRUE(std::any_of(run.messages().begin(), run.messages().end(),
                            [](const RunMessage& m) { return m.kind == RunMessage::Kind::timing; }));

    // An undeclared @p: the sheet asks, the run sends it typed.
    typeText(u"SELECT n FROM numbers WHERE n > @p"_s);
    press(KeyCommand::runSelectionOrScript);
    ParametersSheetView* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = main->findChild<ParametersSheetView*>();
        return sheet && sheet->isVisible();
    }));
    sheet->rowWidgets()[0].type->setCurrentText(u"int"_s);
    sheet->rowWidgets()[0].value->setText(u"1"_s);
    QTest::mouseClick(sheet->runButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return wasSent(u"@p = 1"_s) && !run.isRunning(); }));
    ASSERT_TRUE(waitUntil([&] { return pane()->grid() && pane()->grid()->model()->rowCount() == 2; }));

    // A server error marks its line, and its link jumps there.
    typeText(u"SELECT n FROM numbers\nGO\n\nSELECT missing FROM numbers"_s);
    ASSERT_EQ(tab->text(), u"SELECT n FROM numbers\nGO\n\nSELECT missing FROM numbers"_s);
    press(KeyCommand::runSelectionOrScript);
    SQLEditorControllerPrivate& editor = SQLEditorControllerPrivate::of(view()->controller());
    ASSERT_TRUE(waitUntil([&] { return !editor.renderer().runErrorFills().empty(); }));
    const TextRange fill = editor.renderer().runErrorFills()[0];
    EXPECT_EQ(editor.text().mid(fill.start, fill.length()), u"SELECT missing FROM numbers"_s);
    EXPECT_EQ(editor.problems().runErrorLines(), std::vector<qsizetype>{3});
    EXPECT_TRUE(
        std::any_of(editor.diagnostics().begin(), editor.diagnostics().end(), [](const SQLDiagnostic& d) {
            return d.source == SQLDiagnostic::Source::run && d.message.contains(u"missing"_s);
        }));
    MessagesList* list = pane()->messagesList();
    pane()->setTab(ResultsPane::messagesTag);
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    int errorRow = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->messagesModel()->message(i)->kind == RunMessage::Kind::error) errorRow = i;
    ASSERT_GE(errorRow, 0);
    editor.setSelection({0, 0});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->goToLineRect(errorRow).center());
    const TextRange jumped = editor.selection();
    EXPECT_EQ(editor.text().mid(jumped.start, jumped.length()), u"SELECT missing FROM numbers"_s);

    // A slow query, Cancel: it stops, says so, and the next run works.
    typeText(u"WAITFOR DELAY '00:00:30'"_s);
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(waitUntil([&] { return run.isRunning() && wasSent(u"WAITFOR DELAY"_s); }));
    press(KeyCommand::cancelQuery);
    ASSERT_TRUE(waitUntil([&] { return !run.isRunning(); }));
    EXPECT_TRUE(messageStartsWith(run, u"Stopped after"_s));
    typeText(u"SELECT n FROM numbers"_s);
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(waitUntil([&] { return !run.results().empty() && !run.isRunning(); }));
    EXPECT_EQ(run.results()[0].rows.size(), 3u);
}

// The destructive prompts asked so far, each as its text and informative text.
QStringList askedAlerts() {
    QStringList out;
    for (const Modal::Shown& shown : Modal::shown())
        if (const auto* alert = std::get_if<ModalAlert>(&shown))
            out << alert->text + u'\n' + alert->informativeText;
    return out;
}

// Run Statement with the caret on the first line of a trigger-guarded delete sends that line's
// statement alone: the DELETE below it, and the ENABLE after that, stay unsent. The caret at the end
// of the second line sends the DELETE alone, once the prompt that it changes every row is answered
// Run; in a file with Windows line breaks too. Run Script over the three asks whether to change every
// row, and Cancel sends nothing.
TEST_F(EditorEndToEnd, RunStatementSendsOnlyTheStatementAtTheCaret) {
    addRule(u"ALTER TABLE dbo.t DISABLE TRIGGER ALL"_s, {TdsDone{}});
    addRule(u"DELETE FROM dbo.t"_s, {TdsDone{3}});
    EditorTabModel* tab = newTab(QString());
    ASSERT_NE(view(), nullptr);
    QueryRunModel& run = *tab->runModel();
    // The batches the script's runs sent, beside the catalog's own reads.
    const auto runBatches = [&] {
        std::vector<QString> out;
        for (const QString& s : sent())
            if (s.contains(u"dbo.t"_s)) out.push_back(s);
        return out;
    };
    std::vector<QString> expected;
    SQLEditorController& editor = view()->controller();
    for (const QString& lineEnd : {u"\n"_s, u"\r\n"_s}) {
        SCOPED_TRACE(lineEnd == u"\n"_s ? "LF" : "CR LF");
        const QString script = u"ALTER TABLE dbo.t DISABLE TRIGGER ALL"_s + lineEnd + u"DELETE FROM dbo.t"_s +
                               lineEnd + u"ALTER TABLE dbo.t ENABLE TRIGGER ALL"_s + lineEnd;
        editor.setText(script);
        settle();
        text()->setFocus();

        Modal::clearShown();
        editor.setSelection({4, 4}); // on line 1
        press(KeyCommand::runStatement);
        expected.push_back(u"ALTER TABLE dbo.t DISABLE TRIGGER ALL"_s);
        ASSERT_TRUE(waitUntil([&] { return runBatches().size() == expected.size() && !run.isRunning(); }));
        EXPECT_EQ(runBatches(), expected);
        EXPECT_TRUE(askedAlerts().isEmpty()) << askedAlerts().join(u"\n"_s).toStdString();

        Modal::queueAnswer(ModalAnswer::firstButton); // Run
        const qsizetype endOfDelete = script.indexOf(u"dbo.t"_s, script.indexOf(u"DELETE"_s)) + 5;
        editor.setSelection({endOfDelete, endOfDelete});
        press(KeyCommand::runStatement);
        expected.push_back(u"DELETE FROM dbo.t"_s);
        ASSERT_TRUE(waitUntil([&] { return runBatches().size() == expected.size() && !run.isRunning(); }));
        EXPECT_EQ(runBatches(), expected);
        ASSERT_EQ(askedAlerts().size(), 1);
        EXPECT_TRUE(askedAlerts().front().contains(u"DELETE FROM dbo.t"_s))
            << askedAlerts().front().toStdString();
    }

    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton + 1); // Cancel
    press(KeyCommand::runScript);
    ASSERT_TRUE(waitUntil([&] { return !askedAlerts().isEmpty(); }));
    // The prompt quotes the script's first line, as it quotes every piece.
    EXPECT_TRUE(askedAlerts().front().startsWith(u"Change every row on "_s))
        << askedAlerts().front().toStdString();
    settle();
    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(runBatches(), expected);
    EXPECT_FALSE(wasSent(u"ENABLE TRIGGER"_s));
}

} // namespace
} // namespace orvek::testing
