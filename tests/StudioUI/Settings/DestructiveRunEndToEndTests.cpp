// A DROP typed into the editor window and run with the keymap's chord against the TDS test server:
// on a production connection it reaches the server only after Run with the database name typed;
// Cancel, a wrong name or no answer leave every recorded session without it.

#include "../Support/EditorWindowTestSupport.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Settings/DestructiveGuardSection.h"
#include "StudioUI/Shell/DestructivePrompt.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QApplication>
#include <QComboBox>

namespace orvek::testing {
namespace {

class DestructiveRunRoad : public EditorWindowTest {
protected:
    // The test's one saved connection, tagged and pointed at a database before the window opens
    // its first tab on it.
    void retag(ConnectionColorTag tag, std::optional<QString> database) {
        saved.front().colorTag = tag;
        saved.front().database = std::move(database);
        ASSERT_TRUE(store->save(saved).has_value());
    }

    EditorTabView* view() {
        return qobject_cast<EditorTabView*>(main->groupsArea()->groupView(0)->content());
    }

    void typeAndRun(const QString& text) {
        SQLTextView* editor = textViewOf(view()->controller());
        editor->setFocus();
        view()->controller().setSelection({0, view()->controller().text().size()});
        QTest::keyClicks(editor, text);
        const auto combination = keys.chord(KeyCommand::runSelectionOrScript)->qtKeyCombination();
        ASSERT_TRUE(combination.has_value());
        if (QApplication::activeWindow() != main.get()) {
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        }
        QTest::sendKeyEvent(QTest::Press, editor, combination->key(), QString(),
                            combination->keyboardModifiers());
        QTest::sendKeyEvent(QTest::Release, editor, combination->key(), QString(),
                            combination->keyboardModifiers());
    }

    int dropsSent() const {
        const std::vector<QString> batches = sent();
        return int(std::count_if(batches.begin(), batches.end(),
                                 [](const QString& s) { return s.contains(u"DROP TABLE dbo.Orders"_s); }));
    }

    // The run after the prompt answered: either refused or finished on the server.
    bool answered(EditorTabModel& tab) {
        return waitUntil([&] {
            QueryRunModel* run = tab.runModel();
            return run && !run->isRunning() && !run->messages().empty();
        });
    }
};

TEST_F(DestructiveRunRoad, AProductionDropRunsOnlyWithTheDatabaseNameTyped) {
    retag(ConnectionColorTag::production, u"Sales"_s);
    EditorWindow& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(model->tabs().size(), 1u);
    EditorTabModel& tab = *model->tabs().front();
    ASSERT_NE(view(), nullptr);

    const int run = ModalAnswer::firstButton;
    struct Case {
        std::optional<ModalAnswer> answer; // none: nothing queued, the test host answers Cancel
        bool runs;
    };
    const std::vector<Case> cases{
        {ModalAnswer{run + 1, false, u"Sales"_s}, false}, // Cancel with the right name
        {ModalAnswer{run, false, u"Sale"_s}, false},
        {ModalAnswer{run, false, u"[ Sales ]"_s}, false},
        {std::nullopt, false},
        {ModalAnswer{run, false, u"sales"_s}, true},
        {ModalAnswer{run, false, u"  SALES \n"_s}, true},
        {ModalAnswer{run, false, u"[Sales]"_s}, true},
    };
    int expected = 0;
    bool typed = false;
    for (const Case& c : cases) {
        const std::string label = c.answer ? c.answer->text.toStdString() : "unanswered";
        Modal::clearShown();
        if (c.answer) Modal::queueAnswer(*c.answer);
        if (!typed) {
            typeAndRun(u"DROP TABLE dbo.Orders"_s);
            typed = true;
        } else {
            typeAndRun(QString()); // the text stays; the chord runs it again
        }
        ASSERT_TRUE(answered(tab)) << label;
        settle();
        ASSERT_EQ(Modal::shown().size(), 1u) << label;
        const auto& alert = std::get<ModalAlert>(Modal::shown().front());
        EXPECT_EQ(alert.style, ModalAlert::Style::critical) << label;
        EXPECT_EQ(alert.textFieldPlaceholder, u"Sales"_s) << label;
        EXPECT_EQ(alert.text, u"Run destructive statements on Local / Sales (Production)?"_s) << label;
        if (c.runs) ++expected;
        EXPECT_EQ(dropsSent(), expected) << label;
        const auto messages = EditorServerTest::messages(*tab.runModel());
        const bool refused = std::find(messages.begin(), messages.end(), u"Not run."_s) != messages.end();
        EXPECT_EQ(refused, !c.runs) << label;
    }
    EXPECT_EQ(expected, 3);
}

TEST_F(DestructiveRunRoad, AGuardLevelChosenInSettingsHoldsForTheNextRun) {
    retag(ConnectionColorTag::development, std::nullopt);
    EditorWindow& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EditorTabModel& tab = *model->tabs().front();
    ASSERT_NE(view(), nullptr);

    // Development doesn't ask by default.
    typeAndRun(u"DROP TABLE dbo.Orders"_s);
    ASSERT_TRUE(answered(tab));
    settle();
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(dropsSent(), 1);

    DestructiveGuardSection section(*defaults);
    QComboBox* development = section.levelMenu(ConnectionColorTag::development);
    development->activated(development->findData(int(GuardLevel::ask)));

    for (const int answer : {ModalAnswer::firstButton + 1, ModalAnswer::firstButton}) {
        Modal::clearShown();
        Modal::queueAnswer(answer);
        typeAndRun(QString());
        ASSERT_TRUE(answered(tab));
        settle();
        ASSERT_EQ(Modal::shown().size(), 1u);
        const auto& alert = std::get<ModalAlert>(Modal::shown().front());
        EXPECT_EQ(alert.style, ModalAlert::Style::warning);
        EXPECT_FALSE(alert.textField.has_value()); // Run or Cancel, nothing to type
        EXPECT_EQ(alert.buttons, (QStringList{u"Run"_s, u"Cancel"_s}));
    }
    EXPECT_EQ(dropsSent(), 2); // Cancel held it back, Run let it through
}

} // namespace
} // namespace orvek::testing
