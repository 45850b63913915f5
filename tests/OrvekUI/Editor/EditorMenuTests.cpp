// The right-click menu, quick fixes, the lightbulb, declare and rename.
#include "DiagnosticsFixture.h"

#include "OrvekUI/Modal/Modal.h"

#include <QMenu>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Flattens a menu to one string per entry, so a test can compare order, separators and shortcuts
// at once. A separator becomes "-", and a shortcut follows its text after a tab in the platform's
// own spelling, so the expected "Alt+Return" holds where native text spells keys as words.
QStringList titles(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? u"-"_s
                : a->shortcut().isEmpty()
                    ? a->text()
                    : a->text() + u'\t' + a->shortcut().toString(QKeySequence::NativeText));
    return out;
}

// Builds a fix by hand, without analysis. `range` counts QString units in the text before the
// edit; an empty range such as {9, 9} makes the fix a pure insertion.
QuickFix fix(const char* title, TextRange range, const char* with, bool bulb = false) {
    QuickFix f;
    f.title = QString::fromUtf8(title);
    f.edit = {range, QString::fromUtf8(with)};
    f.lightsBulb = bulb;
    return f;
}

// Answers the next prompt, a menu, with its item whose text starts with `title`, once `meanwhile`
// ran while the menu is up.
void chooseFromMenu(const QString& title, std::function<void()> meanwhile = {}) {
    // The lambda runs when the prompt comes up, after this function has returned, so it holds
    // `title` and `meanwhile` by value. Whatever `meanwhile` itself captures by reference must
    // live until then.
    Modal::queueAnswer([title, meanwhile](const Modal::Shown& asked) {
        if (meanwhile) meanwhile();
        // Throws std::bad_variant_access if the next prompt is an alert and not a menu.
        const QStringList items = std::get<ModalMenu>(asked).items;
        // A menu answers with the item's index counted from firstButton: the third item gives
        // firstButton + 2.
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].startsWith(title)) return ModalAnswer{.response = ModalAnswer::firstButton + int(i)};
        // A missing title fails the test but still returns an answer, so the waiting prompt ends
        // and the message lists what was offered.
        ADD_FAILURE() << "no item " << title.toStdString() << " in " << items.join(u", "_s).toStdString();
        return ModalAnswer{};
    });
}

long menusShown() {
    // The record grows until clearShown, so a test that opens a second menu waits for 2, not for 1
    // again.
    return std::ranges::count_if(Modal::shown(),
                                 [](const Modal::Shown& s) { return std::holds_alternative<ModalMenu>(s); });
}

} // namespace

// Modal's record and its queued answers are reached through static calls and so outlive a test.
// They are cleared on both sides of each test; otherwise an unused answer would reply to a later
// test's prompt.
class MenuTest : public DiagnosticsTest {
protected:
    void SetUp() override {
        DiagnosticsTest::SetUp();
        Modal::clearShown();
        Modal::clearAnswers();
    }
    void TearDown() override {
        Modal::clearShown();
        Modal::clearAnswers();
        DiagnosticsTest::TearDown();
    }
};

// Offsets in the text: name is 7 to 11, dbo.Orders is 17 to 27, and the length is 30.
TEST_F(MenuTest, RightClickKeepsASelectionAndBuildsTheMenu) {
    editor->setText(u"SELECT name FROM dbo.Orders o;"_s);
    editor->setSelection({7, 11});
    std::vector<std::optional<QString>> words;
    // Stands in for the host's menu entries and records the word passed on each build. The first
    // of its two groups is empty on purpose.
    testServices(*editor).menuExtras = [&](std::optional<QString> word) {
        words.push_back(word);
        return std::vector<std::vector<EditorMenuItem>>{{}, {{u"Go to Definition"_s, u"F12"_s, [] {}}}};
    };
    // The caller owns the returned menu, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(editor->contextMenu(8)); // inside the selection
    EXPECT_EQ(editor->selection(), (TextRange{7, 11}));
    EXPECT_EQ(titles(menu.get()).join(u'|').toStdString(),
              (QStringList{u"Show Context Actions\tAlt+Return"_s, u"-"_s, u"Cut\tCtrl+X"_s, u"Copy\tCtrl+C"_s,
                           u"Paste\tCtrl+V"_s, u"-"_s, u"Go to Definition\tF12"_s})
                  .join(u'|')
                  .toStdString()); // the empty group adds no separator
    EXPECT_EQ(words.back(), u"name"_s);
    menu.reset(editor->contextMenu(20)); // outside: the caret moves there
    EXPECT_EQ(editor->selection(), (TextRange{20, 20}));
    // Offset 20 lies within Orders, yet the word is the whole dotted name.
    EXPECT_EQ(words.back(), u"dbo.Orders"_s);
    menu.reset(editor->contextMenu(500)); // beyond the end: at the end
    EXPECT_EQ(editor->selection(), (TextRange{30, 30}));

    // A language other than SQL gets neither the context action nor a word for the extras.
    editor->setLanguage(EditorLanguage::json);
    menu.reset(editor->contextMenu(3));
    EXPECT_EQ(titles(menu.get()).first(), u"Cut\tCtrl+X"_s);
    EXPECT_EQ(words.back(), std::nullopt);
}

// The shortcut beside the context action comes from the keymap service at the time the menu is
// built, so a new binding shows in the next menu.
TEST_F(MenuTest, ContextActionsShowTheQuickFixChordAndExtrasChain) {
    editor->setText(u"SELECT 1;"_s);
    Keymap keymap;
    keymap.bind(KeyCommand::quickFix, KeyChord::parse(u"⌥↩"));
    // The lambda holds a copy of the keymap. Changing `keymap` later has no effect until the
    // service is assigned again, as is done below after the chord is removed.
    testServices(*editor).keys = [keymap] { return keymap; };
    std::unique_ptr<QMenu> menu(editor->contextMenu(0));
    EXPECT_EQ(titles(menu.get()).first(), u"Show Context Actions\tAlt+Return"_s);
    keymap.bind(KeyCommand::quickFix, std::nullopt);
    testServices(*editor).keys = [keymap] { return keymap; };
    editor->addContextMenuExtras([](auto) {
        return std::vector<std::vector<EditorMenuItem>>{{{u"A"_s, {}, {}}}};
    });
    // A second call adds to the first instead of replacing it. The groups keep the order of
    // registration, each behind its own separator.
    editor->addContextMenuExtras([](auto) {
        return std::vector<std::vector<EditorMenuItem>>{{{u"B"_s, {}, {}}}};
    });
    menu.reset(editor->contextMenu(0));
    EXPECT_EQ(titles(menu.get()),
              (QStringList{u"Show Context Actions"_s, u"-"_s, u"Cut\tCtrl+X"_s, u"Copy\tCtrl+C"_s,
                           u"Paste\tCtrl+V"_s, u"-"_s, u"A"_s, u"-"_s, u"B"_s}));
}

// Fixes that light the bulb move to the front and the rest follow a separator; within each part
// the given order stays. So plain, bulb, off, bulb 2 becomes bulb, bulb 2, separator, plain, off.
TEST_F(MenuTest, QuickFixMenuPutsBulbFixesFirstAndShowsDisabledReasons) {
    int applied = 0;
    auto apply = [&](const QuickFix&) { ++applied; };
    std::unique_ptr<QMenu> plain(EditorMenus::quickFixMenu({fix("a", {}, ""), fix("b", {}, "")}, apply));
    EXPECT_EQ(titles(plain.get()), (QStringList{u"a"_s, u"b"_s})); // no separator at the top
    QuickFix off = QuickFix::disabled(u"Expand *"_s, u"No catalog loaded"_s);
    std::unique_ptr<QMenu> mixed(EditorMenus::quickFixMenu(
        {fix("plain", {}, ""), fix("bulb", {}, "", true), off, fix("bulb 2", {}, "", true)}, apply));
    EXPECT_EQ(titles(mixed.get()),
              (QStringList{u"bulb"_s, u"bulb 2"_s, u"-"_s, u"plain"_s, u"Expand *  — No catalog loaded"_s}));
    QAction* disabled = mixed->actions().last();
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_EQ(disabled->toolTip(), u"No catalog loaded"_s);
    // QAction ignores a trigger while it is disabled, so the callback must not run.
    disabled->trigger();
    EXPECT_EQ(applied, 0);
    mixed->actions().first()->trigger();
    EXPECT_EQ(applied, 1);
}

// A fix carries offsets into the text it was computed from. These cases cover a range that no
// longer fits and a text that changed while the menu was open.
TEST_F(MenuTest, FixesApplyAsOneStepOnlyToTheTextTheyWereComputedFor) {
    editor->setText(u"SELECT (1;"_s);
    // Offset 9 is the semicolon, so the bracket goes in front of it and the caret ends at 10.
    EXPECT_TRUE(editor->apply(fix("Close", {9, 9}, ")")));
    EXPECT_EQ(editor->text(), u"SELECT (1);"_s);
    EXPECT_EQ(editor->selection(), (TextRange{10, 10})); // after the replacement
    // The text has 11 characters, so a range ending at 40 is refused whole and not cut to fit.
    EXPECT_FALSE(editor->apply(fix("Out", {5, 40}, "x")));
    QuickFix withCaret = fix("Caret", {0, 0}, "-- ");
    // An explicit caret wins over the place after the replacement, which would be 3 here.
    withCaret.caret = 1;
    EXPECT_TRUE(editor->apply(withCaret));
    EXPECT_EQ(editor->selection(), (TextRange{1, 1}));
    // Two fixes went in and one was refused, so the refusal left no undo step.
    EXPECT_EQ(undoSteps(), 2);

    // A fix chosen from a menu computed before an edit is not applied.
    editor->setText(u"SELECT (1 + (2"_s);
    // 14 is the end of the text, behind two brackets that are still open.
    caret(14);
    // A timer edits while the menu is open.
    chooseFromMenu(u"Insert missing"_s, [&] { editor->replace({0, 0}, u" "_s); });
    editor->menus().showQuickFixes();
    // The menu comes up asynchronously, so the test has to wait for it.
    ASSERT_TRUE(waitFor([&] { return menusShown() == 1; }));
    EXPECT_EQ(editor->text(), u" SELECT (1 + (2"_s);
    // Dropping the outdated fix is silent, unlike finding no fix at all.
    EXPECT_EQ(beeps(), 0);

    // Without the edit the chosen fix goes in.
    editor->setText(u"SELECT (1 + (2"_s);
    caret(14);
    // One fix closes both brackets, which gives "(1 + (2))".
    chooseFromMenu(u"Insert missing"_s);
    editor->perform(KeyCommand::quickFix);
    ASSERT_TRUE(waitFor([&] { return menusShown() == 2; }));
    EXPECT_EQ(editor->text(), u"SELECT (1 + (2))"_s);
}

// With a rule command handler set there might be something to offer, but without a fix the editor
// still beeps and opens no menu.
TEST_F(MenuTest, NoFixBeepsEvenWithRuleCommands) {
    editor->setText(u"-- nothing to fix"_s);
    editor->setOnAnalysisCommand([](const AnalysisRuleCommand&) {});
    caret(3);
    editor->menus().showQuickFixes();
    ASSERT_TRUE(waitFor([&] { return beeps() == 1; }));
    EXPECT_EQ(menusShown(), 0);
}

// The second line starts at offset 10, its first bracket is at 17 and the text ends at 24.
// lightbulbLine counts from 0, so 1 is the second line.
TEST_F(MenuTest, LightbulbShowsOnTheCaretLineMovesBesideRunErrorsAndOpensFixes) {
    editor->setText(u"SELECT 1;\nSELECT (1 + (2"_s);
    editor->setDiagnostics({problem(17, 24)}, S::server); // a problem at the caret lights the bulb
    caret(24);
    ASSERT_TRUE(waitFor([&] { return editor->renderer().lightbulbLine().has_value(); }));
    EXPECT_EQ(editor->renderer().lightbulbLine(), 1);
    EXPECT_EQ(editor->renderer().lightbulbX(), 2);
    const auto labels = editor->renderer().lineLabels();
    editor->setDiagnostics({problem(10, 16)}, S::run);
    // A run error on the same line has its own icon at the gutter's left edge, so the bulb moves
    // from 2 to 15 to stay clear of it.
    EXPECT_EQ(editor->renderer().lightbulbX(), 15);
    ASSERT_TRUE(waitFor([&] { return editor->renderer().lightbulbLine().has_value(); }));
    // A click on the lightbulb's hit area but on another line goes to the text.
    EXPECT_FALSE(editor->gutterClick(QPoint(16, labels[0].y + 2)));
    // Sent to the viewport as a real click, this must be taken by the bulb. If it reached the
    // text, the caret would leave 24, which is checked below.
    QTest::mouseClick(editor->textView()->viewport(), Qt::LeftButton, {}, QPoint(16, labels[1].y + 2));
    ASSERT_TRUE(waitFor([&] { return menusShown() == 1; }));
    EXPECT_EQ(editor->selection(), (TextRange{24, 24}));
    editor->setSelection({10, 14}); // no lightbulb while text is selected
    EXPECT_FALSE(editor->renderer().lightbulbLine().has_value());
}

TEST_F(MenuTest, DeclareVariable) {
    editor->setText(u"SELECT 1;\nSELECT @total;"_s);
    EXPECT_TRUE(editor->declareVariable(u"@total"_s, 1));
    EXPECT_TRUE(editor->text().contains(u"DECLARE @total"_s)) << editor->text().toStdString();
    editor->setText(u""_s);
    // An empty text gives nothing to declare for: the call returns false and the text stays empty.
    EXPECT_FALSE(editor->declareVariable(u"@nothing"_s, std::nullopt));
    EXPECT_EQ(editor->text(), QString());
}

// Goes through the prompt four ways: cancelled, accepted, accepted after the text changed, and not
// shown at all.
TEST_F(MenuTest, RenameAsksThroughTheModalSeam) {
    const QString text = u"DECLARE @count int = 1;\nSELECT @count + @count;"_s;
    editor->setText(text);
    // Offset 10 is inside @count, which starts at 8.
    caret(10);
    editor->renameAliasOrVariable(); // the default answer in a test process is Cancel
    ASSERT_TRUE(waitFor([&] { return !Modal::shown().empty(); }));
    const ModalAlert asked = std::get<ModalAlert>(Modal::shown()[0]);
    EXPECT_EQ(asked.text, u"Rename variable @count"_s);
    EXPECT_EQ(asked.informativeText,
              u"Renames its 3 uses in this batch. Strings and comments are left alone."_s);
    // The order matters to the answers below: Rename comes first, so firstButton means Rename.
    EXPECT_EQ(asked.buttons, (QStringList{u"Rename"_s, u"Cancel"_s}));
    EXPECT_EQ(asked.textField, u"@count"_s);
    // Lets the cancelled rename finish before the text is compared, so a late edit would be
    // noticed.
    settle();
    EXPECT_EQ(editor->text(), text);

    // One answer is queued for the key press and the direct call together; a further prompt would
    // get the default Cancel.
    Modal::queueAnswer(ModalAnswer{.response = ModalAnswer::firstButton, .text = u"@n"_s});
    key(Qt::Key_F2, Qt::ShiftModifier); // the rename key of the default keymap
    editor->renameAliasOrVariable();
    ASSERT_TRUE(waitFor([&] { return editor->text() != text; }));
    EXPECT_EQ(editor->text(), u"DECLARE @n int = 1;\nSELECT @n + @n;"_s);
    // All three replacements share one undo step.
    EXPECT_EQ(undoSteps(), 1);

    // The text changed while the prompt was open: nothing happens.
    editor->setText(text);
    caret(10);
    Modal::queueAnswer([&](const Modal::Shown&) {
        // The inserted space moves each use of the variable by one, so ranges found before the
        // prompt would hit the wrong characters.
        editor->replace({0, 0}, u" "_s);
        return ModalAnswer{.response = ModalAnswer::firstButton, .text = u"@m"_s};
    });
    editor->renameAliasOrVariable();
    // When nothing is expected to happen there is no condition to wait for, so the test gives the
    // editor extra turns instead.
    settle(20);
    EXPECT_EQ(editor->text(), u" "_s + text);

    // Nothing renamable: a beep and no prompt.
    Modal::clearShown();
    editor->setText(u"SELECT 1;"_s);
    caret(3);
    editor->renameAliasOrVariable();
    ASSERT_TRUE(waitFor([&] { return beeps() == 1; }));
    EXPECT_TRUE(Modal::shown().empty());
}

// Commenting and uncommenting change the text and count as two steps. Upper-casing a word that is
// already upper case must not add a third.
TEST_F(MenuTest, CommentAndCaseRecordNoStepWithoutChange) {
    editor->setText(u"SELECT 1;"_s);
    editor->setSelection({0, 9});
    editor->comment(true);
    EXPECT_EQ(editor->text(), u"-- SELECT 1;"_s);
    editor->comment(false);
    EXPECT_EQ(editor->text(), u"SELECT 1;"_s);
    editor->setSelection({0, 6});
    editor->changeCase(true); // already upper case
    EXPECT_EQ(undoSteps(), 2);
}

} // namespace orvek
