// The main road through the whole editor window against the TDS test server: a saved connection,
// a query tab, a typed SELECT run with the keymap's chord, its rows and count; an open
// transaction, and closing its tab answered Roll Back (the server gets the ROLLBACK) or Cancel
// (the tab stays).

#include "EditorWindowTestSupport.h"
#include "StudioUI/Editor/EditorGroupsArea.h"
#include "StudioUI/Editor/EditorTabView.h"
#include "StudioUI/Editor/EditorToolbar.h"
#include "StudioUI/Editor/ResultGridModel.h"
#include "StudioUI/Editor/ResultGridView.h"
#include "StudioUI/Editor/ResultsPane.h"
#include "StudioUI/Editor/TabStrip.h"

#include <QApplication>
#include <QToolButton>

namespace orvek::testing {
namespace {

class EditorWindowMainRoad : public EditorWindowTest {
protected:
    EditorTabView* view() {
        return qobject_cast<EditorTabView*>(main->groupsArea()->groupView(0)->content());
    }
    ResultsPane* pane() { return qobject_cast<ResultsPane*>(view()->results()); }

    void press(KeyCommand command) {
        const auto combination = keys.chord(command)->qtKeyCombination();
        ASSERT_TRUE(combination.has_value());
        if (QApplication::activeWindow() != main.get()) {
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        }
        QWidget* editor = view()->controller().textView();
        QTest::sendKeyEvent(QTest::Press, editor, combination->key(), QString(),
                            combination->keyboardModifiers());
        QTest::sendKeyEvent(QTest::Release, editor, combination->key(), QString(),
                            combination->keyboardModifiers());
    }
    void type(const QString& text) {
        QWidget* editor = view()->controller().textView();
        editor->setFocus();
        view()->controller().setSelection({0, view()->controller().text().size()});
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, lines[i]);
        }
    }
    static bool has(const QueryRunModel& run, const QString& prefix) {
        return std::any_of(run.messages().begin(), run.messages().end(),
                           [&](const RunMessage& m) { return m.text.startsWith(prefix); });
    }
};

TEST_F(EditorWindowMainRoad, ConnectRunCloseWithAnOpenTransaction) {
    addRule(u"SELECT n FROM numbers"_s, {intRows(3)});
    addRule(u"UPDATE accounts SET balance = 0 WHERE id < 3"_s, {TdsDone{2, false}});
    // The connection is added through the workspace's connection store (the test's `saved`), as
    // the connection form would save it.
    EditorWindow& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(model->tabs().size(), 1u);
    EditorTabModel* tab = model->tabs().front();
    EXPECT_EQ(tab->connectionID(), local().id);
    ASSERT_NE(view(), nullptr);

    // Type a SELECT and run it with the keymap's chord: rows in the grid and the count.
    type(u"SELECT n FROM numbers"_s);
    EXPECT_EQ(tab->text(), u"SELECT n FROM numbers"_s);
    press(KeyCommand::runSelectionOrScript);
    QueryRunModel& run = *tab->runModel();
    ASSERT_TRUE(waitUntil([&] { return !run.results().empty() && !run.isRunning(); }));
    ASSERT_TRUE(
        waitUntil([&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == 3; }));
    EXPECT_TRUE(has(run, u"(3 rows affected)"_s));

    // An open transaction: closing the tab asks; Cancel keeps the tab and sends nothing.
    type(u"BEGIN TRAN\nGO\nUPDATE accounts SET balance = 0 WHERE id < 3"_s);
    press(KeyCommand::runScript);
    ASSERT_TRUE(waitUntil([&] { return !run.isRunning() && run.openTransactions() == 1; }));
    EXPECT_TRUE(has(run, u"(2 rows affected)"_s));
    QToolButton* close = main->groupsArea()->groupView(0)->strip()->closeButton(tab->id());
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !Modal::shown().empty(); }));
    settle();
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().back()).text,
              u"\u201CQuery 1\u201D has an open transaction."_s);
    EXPECT_EQ(model->tabs().size(), 1u);
    EXPECT_FALSE(wasSent(u"ROLLBACK"_s));

    // Roll Back: the server gets the ROLLBACK and, its unsaved text let go, the tab closes.
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    Modal::queueAnswer(ModalAnswer::firstButton);
    w.actions().closeTab();
    ASSERT_TRUE(waitUntil([&] { return wasSent(u"ROLLBACK"_s); }));
    ASSERT_TRUE(waitUntil([&] { return model->tabs().empty(); }));
    EXPECT_EQ(w.windowTitle(), u"Orvek Riva Dovero"_s);
}

} // namespace
} // namespace orvek::testing
