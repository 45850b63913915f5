// The question before a destructive run: what it shows per colour tag, what it answers for every
// reply the test host can give, and, on the real box with the test host switched off, how typing
// the database name enables Run and Return.

#include "OrvekUI/Modal/Modal.h"
#include "QStringPrinting.h"
#include "StudioUI/Shell/DestructivePrompt.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// `required` is the name the user has to type; std::nullopt makes a plain question without a
// field.
DestructiveConfirmation dropOn(ConnectionColorTag tag, std::optional<QString> required) {
    DestructiveConfirmation c;
    c.server = u"Sales Server"_s;
    c.database = u"Sales"_s;
    c.environment = tag;
    c.statements = {u"DROP TABLE dbo.Orders"_s};
    c.requiredText = std::move(required);
    return c;
}

// TearDown turns the test host back on because the tests on the real box switch it off and may
// stop early at an ASSERT. Answers left in the queue are dropped too, so that they can't reply to
// a later prompt.
class DestructivePromptTests : public ::testing::Test {
protected:
    void SetUp() override {
        Modal::clearShown();
        Modal::clearAnswers();
    }
    void TearDown() override {
        Modal::setTestHost(true);
        Modal::clearAnswers();
    }
};

// The real box of a prompt started with the test host off, and its parts.
struct PromptBoxParts {
    QMessageBox* box = nullptr;
    QLineEdit* field = nullptr;
    QAbstractButton* run = nullptr;
    QAbstractButton* cancel = nullptr;
};

// Call it after processEvents(), once the box has come up. With no visible box all the pointers
// stay null, and a question without a name to type leaves only `field` null. The buttons are found
// by their exact text, so renaming one in the prompt leaves its pointer null here.
PromptBoxParts promptBoxOf(QWidget& window) {
    PromptBoxParts parts;
    // An answered box is deleted later: the one asking is the visible one.
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        if (box->isVisible()) parts.box = box;
    if (!parts.box) return parts;
    parts.field = parts.box->findChild<QLineEdit*>(u"modalTextField"_s);
    for (QAbstractButton* button : parts.box->buttons()) {
        if (button->text() == u"Run"_s) parts.run = button;
        if (button->text() == u"Cancel"_s) parts.cancel = button;
    }
    return parts;
}

} // namespace

TEST_F(DestructivePromptTests, OnlyProductionIsCriticalAndOnlyARequiredNameBringsAField) {
    struct Case {
        ConnectionColorTag tag;
        std::optional<QString> required;
        ModalAlert::Style style;
    };
    // The style follows the tag and the field follows the required name, independently: staging
    // with a name still gives a warning, and production without one is still critical.
    for (const Case& c : {Case{ConnectionColorTag::production, u"Sales"_s, ModalAlert::Style::critical},
                          Case{ConnectionColorTag::production, std::nullopt, ModalAlert::Style::critical},
                          Case{ConnectionColorTag::staging, u"Sales"_s, ModalAlert::Style::warning},
                          Case{ConnectionColorTag::test, std::nullopt, ModalAlert::Style::warning},
                          Case{ConnectionColorTag::development, std::nullopt, ModalAlert::Style::warning},
                          Case{ConnectionColorTag::none, std::nullopt, ModalAlert::Style::warning}}) {
        const DestructiveConfirmation confirmation = dropOn(c.tag, c.required);
        const ModalAlert alert = DestructivePrompt::alert(confirmation);
        const std::string label = ConnectionColorTags::rawValue(c.tag).toStdString();
        EXPECT_EQ(alert.style, c.style) << label;
        EXPECT_EQ(alert.text, confirmation.title()) << label;
        EXPECT_EQ(alert.informativeText, confirmation.message()) << label;
        EXPECT_EQ(alert.buttons, (QStringList{u"Run"_s, u"Cancel"_s})) << label;
        EXPECT_EQ(alert.textField.has_value(), c.required.has_value()) << label;
        // The field and its check come together or not at all; a field without a check would let
        // any text through.
        EXPECT_EQ(bool(alert.textAccepted), c.required.has_value()) << label;
        if (c.required) {
            EXPECT_EQ(alert.textFieldPlaceholder, u"Sales"_s);
            EXPECT_EQ(alert.textFieldAccessibleName, u"Type Sales to run"_s);
            EXPECT_EQ(alert.textField, QString());
        }
    }
    const ModalAlert production =
        DestructivePrompt::alert(dropOn(ConnectionColorTag::production, u"Sales"_s));
    EXPECT_EQ(production.text, u"Run destructive statements on Sales Server / Sales (Production)?"_s);
    EXPECT_TRUE(production.informativeText.endsWith(u"Type Sales to run it."_s));
}

TEST_F(DestructivePromptTests, TheFieldsCheckTrimsBlanksThenBracketsAndIgnoresCase) {
    const ModalAlert alert = DestructivePrompt::alert(dropOn(ConnectionColorTag::production, u"Sales"_s));
    struct Case {
        QString typed;
        bool accepted;
    };
    // Blanks go first, then brackets, and nothing is trimmed twice. " [[SALES]] " becomes
    // "[[SALES]]", then "SALES", which matches. "[ Sales ]" has no outer blanks, loses its
    // brackets and becomes " Sales ", whose inner blanks remain, so it is refused.
    for (const Case& c : {Case{u"Sales"_s, true}, Case{u"sALES"_s, true}, Case{u"  Sales \n"_s, true},
                          Case{u"[Sales]"_s, true}, Case{u" [[SALES]] "_s, true}, Case{u"Sale"_s, false},
                          Case{u"Saless"_s, false}, Case{u"[ Sales ]"_s, false}, Case{QString(), false},
                          Case{u"Sales;"_s, false}})
        EXPECT_EQ(alert.textAccepted(c.typed), c.accepted) << c.typed.toStdString();
}

TEST_F(DestructivePromptTests, OnlyRunWithAnAcceptedNameRunsInATestHost) {
    QWidget window;
    struct Case {
        std::optional<QString> required;
        std::optional<ModalAnswer> answer; // none: nothing queued
        bool runs;
    };
    const int run = ModalAnswer::firstButton;
    // Button answers count up from firstButton in the order of the alert's buttons, which are Run
    // and then Cancel.
    const int cancel = ModalAnswer::firstButton + 1;
    // Only the Run code together with an accepted text runs. Run with "Sale" or with no text is
    // refused, as are the right name with Cancel or with the ok code, and a prompt nobody
    // answered. Without a required name, Run is enough by itself.
    for (const Case& c :
         {Case{u"Sales"_s, ModalAnswer{run, false, u" [sales] "_s}, true},
          Case{u"Sales"_s, ModalAnswer{run, false, u"Sale"_s}, false},
          Case{u"Sales"_s, ModalAnswer{run, false, QString()}, false},
          Case{u"Sales"_s, ModalAnswer{cancel, false, u"Sales"_s}, false},
          Case{u"Sales"_s, ModalAnswer{ModalAnswer::ok, false, u"Sales"_s}, false},
          Case{u"Sales"_s, std::nullopt, false}, Case{std::nullopt, ModalAnswer{run, false, QString()}, true},
          Case{std::nullopt, ModalAnswer{cancel, false, QString()}, false},
          Case{std::nullopt, std::nullopt, false}}) {
        // Cleared for each case, so the size of 1 below shows that this run asked exactly once.
        Modal::clearShown();
        if (c.answer) Modal::queueAnswer(*c.answer);
        auto task = DestructivePrompt::run(dropOn(ConnectionColorTag::production, c.required), &window);
        EXPECT_EQ(QCoro::waitFor(task), c.runs) << (c.answer ? c.answer->text.toStdString() : "unanswered");
        EXPECT_EQ(Modal::shown().size(), 1u);
    }
}

TEST_F(DestructivePromptTests, OnTheRealBoxRunWaitsForTheNameAndThenTakesReturn) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Modal::setTestHost(false);
    // The task stays unfinished until the box is answered, so the test can go on typing into it;
    // waitFor at the end collects the answer. Processing events gives the box the chance to appear
    // before its parts are looked up.
    auto task = DestructivePrompt::run(dropOn(ConnectionColorTag::production, u"Sales"_s), &window);
    QCoreApplication::processEvents();
    const PromptBoxParts parts = promptBoxOf(window);
    ASSERT_NE(parts.box, nullptr);
    ASSERT_NE(parts.field, nullptr);
    ASSERT_NE(parts.run, nullptr);
    EXPECT_EQ(parts.box->icon(), QMessageBox::Critical);
    EXPECT_EQ(parts.field->placeholderText(), u"Sales"_s);
    EXPECT_EQ(parts.field->accessibleName(), u"Type Sales to run"_s);
    EXPECT_EQ(parts.field->width(), 280);

    EXPECT_FALSE(parts.run->isEnabled());
    // Return has nothing to press while Run is disabled, so the box must stay open and the task
    // pending.
    QTest::keyClick(parts.field, Qt::Key_Return);
    EXPECT_TRUE(parts.box->isVisible()) << "Return before the name pressed Run";
    QTest::keyClicks(parts.field, u"[sale"_s);
    EXPECT_FALSE(parts.run->isEnabled()); // a prefix
    // The field now holds "[sales]", which loses its brackets and matches "Sales" in any case.
    QTest::keyClicks(parts.field, u"s]"_s);
    EXPECT_TRUE(parts.run->isEnabled());
    QTest::keyClick(parts.field, Qt::Key_Backspace);
    // Two steps back take away "]" and "s", leaving "[sale", so the check has to run on each
    // change and not only until it first succeeds.
    QTest::keyClick(parts.field, Qt::Key_Backspace);
    EXPECT_FALSE(parts.run->isEnabled()); // accepted, then no longer
    QTest::keyClick(parts.field, Qt::Key_Return);
    EXPECT_TRUE(parts.box->isVisible());
    QTest::keyClick(parts.field, Qt::Key_S);
    EXPECT_TRUE(parts.run->isEnabled()); // "[sales": the bracket on one side only is trimmed too
    // The same key that did nothing twice above now presses Run, and the task finishes with true.
    QTest::keyClick(parts.field, Qt::Key_Return);
    EXPECT_TRUE(QCoro::waitFor(task));
}

TEST_F(DestructivePromptTests, OnTheRealBoxEscapeCancelsAndAPlainQuestionTakesReturn) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Modal::setTestHost(false);

    auto named = DestructivePrompt::run(dropOn(ConnectionColorTag::production, u"Sales"_s), &window);
    QCoreApplication::processEvents();
    PromptBoxParts parts = promptBoxOf(window);
    ASSERT_NE(parts.field, nullptr);
    // The full name is typed first so that Run is enabled; the false below then comes from Escape
    // alone.
    QTest::keyClicks(parts.field, u"Sales"_s);
    QTest::keyClick(parts.field, Qt::Key_Escape);
    EXPECT_FALSE(QCoro::waitFor(named)); // the name was right, the answer Cancel
    QCoreApplication::processEvents();   // the box goes

    auto plain = DestructivePrompt::run(dropOn(ConnectionColorTag::staging, std::nullopt), &window);
    QCoreApplication::processEvents();
    // The lookup is repeated for each prompt, because the earlier pointers belong to a box that
    // has been answered and may already be deleted.
    parts = promptBoxOf(window);
    ASSERT_NE(parts.box, nullptr);
    EXPECT_EQ(parts.field, nullptr);
    EXPECT_EQ(parts.box->icon(), QMessageBox::Warning);
    ASSERT_NE(parts.run, nullptr);
    EXPECT_TRUE(parts.run->isEnabled());
    // Sent to the box itself, as there is no field to hold the focus; Run takes Return here from
    // the start.
    QTest::keyClick(parts.box, Qt::Key_Return);
    EXPECT_TRUE(QCoro::waitFor(plain));
    QCoreApplication::processEvents();

    auto escaped = DestructivePrompt::run(dropOn(ConnectionColorTag::none, std::nullopt), &window);
    QCoreApplication::processEvents();
    parts = promptBoxOf(window);
    ASSERT_NE(parts.box, nullptr);
    // Escape means Cancel for the plain question too, even though Run is the button that answers
    // to Return.
    QTest::keyClick(parts.box, Qt::Key_Escape);
    EXPECT_FALSE(QCoro::waitFor(escaped));
}
