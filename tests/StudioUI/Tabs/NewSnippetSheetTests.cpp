// The New Snippet sheet: the trigger's messages in order, the button's title and state, asking
// before a replace, a failed save keeping the sheet, and the count of saves.

#include "../Support/EditorWindowTestSupport.h"
#include "SQLKit/Snippets/Snippets.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Shell/SnippetSheetState.h"
#include "StudioUI/Tabs/NewSnippetSheet.h"
#include "StudioUI/Window/EditorMenuCommands.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orvek::testing {
namespace {

// Each test opens an editor window, asks it for the sheet, types into the sheet's fields and then
// checks the message, the button and the stored snippets. The sheet is looked up anew on each call
// of sheet(), so a closed one shows as null and a replaced one as a different pointer. Questions
// and errors go through Modal: an answer is queued before the click that asks, and what was shown
// is read back afterwards.
class SnippetSheet : public EditorWindowTest {
protected:
    NewSnippetSheet* sheet() { return qobject_cast<NewSnippetSheet*>(main->snippetSheet()); }
    // The window must be open before this is called. The one settle gives the sheet its turn to
    // appear, and a null result means that it didn't.
    NewSnippetSheet* request(const QString& body) {
        main->showNewSnippet(body);
        settle(1);
        return sheet();
    }
    // A hidden label reads as an empty string, so a test for "no message" doesn't depend on what
    // text the label still holds.
    QString message() { return sheet()->message()->isVisible() ? sheet()->message()->text() : QString(); }
    void typeTrigger(const QString& text) {
        sheet()->trigger()->clear();
        // QTest types ASCII only; other letters go in as an input method would put them.
        bool ascii = true;
        // One letter outside ASCII sends the whole text through insert(): the last letter of
        // "café" is 233, not below 128.
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(sheet()->trigger(), text);
        else
            sheet()->trigger()->insert(text);
    }
};

TEST_F(SnippetSheet, TheTriggerIsCheckedAsItIsTyped) {
    open();
    ASSERT_NE(request(QString()), nullptr);
    EXPECT_EQ(sheet()->expansion()->placeholderText(), u"select * from "_s);
    // An untouched trigger gives no message although Save is off; the complaint about a missing
    // word comes only after something is typed, as with the two spaces below.
    EXPECT_EQ(message(), QString());
    EXPECT_EQ(sheet()->saveButton()->text(), u"Save"_s);
    EXPECT_FALSE(sheet()->saveButton()->isEnabled());

    struct Case {
        QString trigger;
        QString message;
    };
    // The cases follow the order of the checks. "two words" also breaks the rule on letters and
    // digits, yet the message about spaces wins; "9lives" is one word of permitted characters and
    // fails only on its first one.
    const Case cases[] = {
        {u"  "_s, u"Type a trigger word."_s},
        {u"two words"_s, u"A trigger is one word, with no spaces."_s},
        {u"caf\u00e9"_s, u"Use only letters, digits and _."_s},
        {u"9lives"_s, u"Start with a letter or _ (a word starting with a digit is a number)."_s},
        {u"_x1"_s, QString()},
    };
    for (const Case& c : cases) {
        typeTrigger(c.trigger);
        EXPECT_EQ(message(), c.message) << c.trigger.toStdString();
    }
    // Valid, but nothing to expand to; a single space is something.
    EXPECT_FALSE(sheet()->saveButton()->isEnabled());
    // The expansion is not trimmed before it is checked, while a trigger made of spaces counts as
    // blank.
    QTest::keyClicks(sheet()->expansion(), u" "_s);
    EXPECT_TRUE(sheet()->saveButton()->isEnabled());
}

TEST_F(SnippetSheet, ABuiltInInAnotherCaseAsksBeforeItIsOverridden) {
    open();
    const Snippet builtIn = Snippets::builtIn().front();
    ASSERT_NE(request(u"SELECT TOP 10 * FROM $CURSOR$"_s), nullptr);
    EXPECT_EQ(sheet()->expansion()->toPlainText(), u"SELECT TOP 10 * FROM $CURSOR$"_s);
    // Upper case shows that the match ignores case, while the message still quotes the built-in's
    // own spelling.
    typeTrigger(builtIn.id.toUpper());
    EXPECT_EQ(message(), u"\u26A0 Overrides the built-in \u201C"_s + builtIn.id + u"\u201D ("_s +
                             builtIn.description + u")."_s);
    EXPECT_EQ(sheet()->saveButton()->text(), u"Replace\u2026"_s);

    // Cancel in the confirmation: back to the sheet, every field as it was.
    const int saves = hub->snippetSaves().saves();
    // Answers go by position: firstButton is Replace, and one more is Cancel. It is queued first
    // because the question is asked while the click is handled.
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    QTest::mouseClick(sheet()->saveButton(), Qt::LeftButton);
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto& confirm = std::get<ModalAlert>(Modal::shown()[0]);
    EXPECT_EQ(confirm.text, u"Replace the snippet \u201C"_s + builtIn.id + u"\u201D?"_s);
    EXPECT_EQ(confirm.buttons, (QStringList{u"Replace"_s, u"Cancel"_s}));
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(sheet()->trigger()->text(), builtIn.id.toUpper());

    // Replace: saved as typed, counted, the sheet closes.
    Modal::queueAnswer(ModalAnswer::firstButton);
    QTest::mouseClick(sheet()->saveButton(), Qt::LeftButton);
    settle(1);
    // One more than before both clicks, so the cancelled attempt was not counted.
    EXPECT_EQ(hub->snippetSaves().saves(), saves + 1);
    EXPECT_EQ(sheet(), nullptr);
    const auto user = model->snippets()->user();
    ASSERT_TRUE(user.has_value());
    // The user's list holds just the new snippet, under the trigger as typed; the built-in is
    // overridden without being copied there.
    ASSERT_EQ(user->size(), 1u);
    EXPECT_EQ(user->back().id, builtIn.id.toUpper());
}

TEST_F(SnippetSheet, ReplacingTheUsersOwnNamesItAndKeepsOneForTheTrigger) {
    open();
    // Two snippets are stored, so that the test can also see that the one not named is left alone.
    ASSERT_TRUE(model->snippets()
                    ->saveUser({Snippet{u"mine"_s, u"SELECT 1"_s, QString(), false},
                                Snippet{u"other"_s, u"SELECT 2"_s, u"Two"_s, false}})
                    .has_value());
    ASSERT_NE(request(QString()), nullptr);
    typeTrigger(u"MINE"_s);
    EXPECT_EQ(message(), u"\u26A0 Replaces your snippet \u201Cmine\u201D."_s);
    sheet()->expansion()->setPlainText(u"SELECT 3"_s);
    Modal::queueAnswer(ModalAnswer::firstButton);
    QTest::mouseClick(sheet()->saveButton(), Qt::LeftButton);
    settle(1);
    const auto user = model->snippets()->user();
    ASSERT_TRUE(user.has_value());
    // Two remain and not three: "mine" is dropped because it equals "MINE" without regard to case,
    // and the new one goes to the end, which moves "other" to index 0.
    ASSERT_EQ(user->size(), 2u);
    EXPECT_EQ(user->at(0).id, u"other"_s);
    EXPECT_EQ(user->at(1).id, u"MINE"_s);
    EXPECT_EQ(user->at(1).body, u"SELECT 3"_s);
}

TEST_F(SnippetSheet, AFailedSaveKeepsTheSheetAndCountsNothing) {
    open();
    // The store's file can't be written: a folder stands where it goes.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"snippets.json"_s));
    ASSERT_NE(request(u"SELECT 1"_s), nullptr);
    typeTrigger(u"fresh"_s);
    const int saves = hub->snippetSaves().saves();
    // Return in the trigger field does the work of the Save button, so this path needs no click.
    QTest::keyClick(sheet()->trigger(), Qt::Key_Return);
    settle(1);
    ASSERT_FALSE(Modal::shown().empty());
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().back()).text, u"Snippet not saved"_s);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(sheet()->trigger()->text(), u"fresh"_s);
    // The counter moves only when a save succeeds; the sheet stays with its fields so that the
    // user can try again.
    EXPECT_EQ(hub->snippetSaves().saves(), saves);
}

TEST_F(SnippetSheet, NewSnippetFromTheQueryMenuOpensAFreshSheet) {
    EditorWindow& w = open();
    QAction* item = w.menuCommands()->item(u"New Snippet\u2026"_s);
    ASSERT_NE(item, nullptr);
    item->trigger();
    settle(1);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->expansion()->toPlainText().isEmpty());
    // Kept only to compare addresses. The second request may destroy this sheet, so the pointer
    // must not be followed after it.
    NewSnippetSheet* first = sheet();
    item->trigger();
    settle(1);
    // Asking again replaces the open sheet with a new one instead of bringing the old one forward.
    EXPECT_NE(sheet(), first);
    QTest::keyClick(sheet(), Qt::Key_Escape);
    settle(1);
    EXPECT_EQ(sheet(), nullptr);
}

} // namespace
} // namespace orvek::testing
