// The Keyboard tab over a real keymap store: recording through the row's recorder, the marks and
// buttons of a row, the shared-shortcuts and outcome lines, the search, the preset picker, and the
// window's menus following at once.

#include "../GrabPalette.h"
#include "../Settings/SettingsTestSupport.h"

#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Settings/ChordRecorder.h"
#include "StudioUI/Settings/KeyboardSettingsPane.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "StudioUI/Shell/SettingsNavigation.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace orvek::testing {
namespace {

using K = KeyCommand;

// Tests work from both ends of one store: they click and type in the pane and then read `keymaps`,
// or change `keymaps` directly and then read the widgets. The pane must agree with the store in
// both directions without being rebuilt.
class KeyboardPaneTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // The two callbacks only count their calls, so the import and export buttons open no
        // chooser on this pane. The real file handling is reached through the settings window in
        // the last test.
        pane = std::make_unique<KeyboardSettingsPane>(
            *keymaps, [this] { ++imports; }, [this] { ++exports; });
        pane->resize(860, 600);
        pane->show();
        pane->activateWindow();
        // Key presses need an active window. A fatal failure here, inside SetUp, keeps the test
        // body from running at all.
        ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    }

    // Clicks the command's recorder and presses the key, as the user does.
    void type(K command, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ChordRecorder* r = pane->recorder(command);
        // The list scrolls and the pane is only 600 pixels high, so a row further down has to be
        // brought into view before it can be clicked.
        pane->list()->ensureWidgetVisible(r);
        QTest::mouseClick(r, Qt::LeftButton);
        // A fatal assertion returns from this helper only. The calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(r->isRecording());
        QTest::keyClick(r, key, modifiers);
        // One key press ends the recording whatever comes of it: bound, refused, cancelled with
        // Escape or cleared with Backspace.
        ASSERT_FALSE(r->isRecording());
    }

    // The chord as the row displays it, such as Ctrl+Shift+F, or a dash when the command has none.
    // The store's own value is read with `keymaps->chord` instead.
    QString shownChord(K command) const { return pane->recorder(command)->shownText(); }
    // Asks for the line's own hidden flag, which does not depend on whether the widgets around it
    // are on screen.
    bool messageShown() const { return !pane->message()->isHidden(); }

    // Held by pointer so that a test can drop it and use a pane of its own.
    std::unique_ptr<KeyboardSettingsPane> pane;
    int imports = 0;
    int exports = 0;
};

TEST_F(KeyboardPaneTest, AFreshKeymapShowsThePresetWithoutMarks) {
    QStringList presets;
    for (int i = 0; i < pane->presetPicker()->count(); ++i)
        presets << pane->presetPicker()->itemText(i);
    // The order counts as well as the names, since other tests pick presets by index: 1 is SQL
    // Server Management Studio, 2 is JetBrains and 3 is VS Code.
    EXPECT_EQ(presets, (QStringList{u"Orvek (default)"_s, u"SQL Server Management Studio"_s,
                                    u"JetBrains (DataGrip, Rider)"_s, u"VS Code / Azure Data Studio"_s}));
    EXPECT_EQ(pane->presetPicker()->currentIndex(), 0);
    EXPECT_EQ(pane->search()->placeholderText(), u"Search commands or keys"_s);
    EXPECT_EQ(pane->note()->text(), u"The shortcuts Orvek has always used."_s);
    // Either the line or the row that holds it may be hidden. A child's isHidden() stays false
    // when only its parent was hidden, so both are asked.
    EXPECT_TRUE(pane->sharedLine()->isHidden() || pane->sharedLine()->parentWidget()->isHidden());
    EXPECT_FALSE(messageShown());
    EXPECT_EQ(pane->resetAllButton()->text(), u"Reset All to Orvek (default)"_s);
    EXPECT_FALSE(pane->resetAllButton()->isEnabled());
    const QStringList lines = pane->shownLines();
    // One line for each command, plus the four section headings Run, Edit, Navigate, and Window
    // and Tools.
    EXPECT_EQ(lines.size(), 4 + keyCommandCount);
    EXPECT_EQ(lines.front(), u"Run"_s);
    EXPECT_TRUE(lines.contains(u"Window and Tools"_s));
    for (const KeyCommand c : allKeyCommands()) {
        SCOPED_TRACE(title(c).toStdString());
        EXPECT_TRUE(pane->changedMark(c)->isHidden());
        EXPECT_FALSE(pane->resetButton(c)->isEnabled());
        // Some commands have no chord in the preset, so the expected state of the button is taken
        // from the store command by command.
        EXPECT_EQ(pane->removeButton(c)->isEnabled(), keymaps->chord(c).has_value());
        EXPECT_FALSE(pane->recorder(c)->conflicted());
    }
    EXPECT_EQ(shownChord(K::format), u"Ctrl+Shift+F"_s);
    // The dash stands for a command without a chord, here one that the preset itself leaves
    // unbound.
    EXPECT_EQ(shownChord(K::toggleCase), u"\u2014"_s);
    // The preset's alternates, in the desktop's form.
    EXPECT_FALSE(pane->alternatesMark(K::complete)->isHidden());
    EXPECT_EQ(pane->alternatesMark(K::complete)->text(), u"also Ctrl+Space"_s);
    EXPECT_EQ(pane->alternatesMark(K::quickFix)->text(), u"also Ctrl+."_s);
    EXPECT_TRUE(pane->alternatesMark(K::format)->isHidden());
    EXPECT_EQ(pane->removeButton(K::format)->toolTip(), u"Remove the shortcut"_s);
    EXPECT_EQ(pane->resetButton(K::format)->toolTip(), u"Back to the keymap's shortcut"_s);
}

TEST_F(KeyboardPaneTest, RecordingThroughTheRowsRecorder) {
    // One key press on a row and the state expected after it. The steps share one pane and one
    // store, so each starts from what the step before it left behind.
    struct Step {
        const char* what;
        K command;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* message; // none: the outcome line is hidden
        const char* formatChord;
        // True while the command's chord differs from the preset's. The row's mark, its reset
        // button and Reset All can all be checked against this one flag because no other command
        // is changed here.
        bool formatChanged;
    };
    // The order matters. Escape expects the text of the Shift+A refusal just before it, and the
    // accepted Ctrl+Alt+K then takes that text away. Recording Ctrl+Shift+F later matches the
    // preset again, so the row stops counting as changed even though a key was recorded.
    const Step steps[] = {
        {"reserved: refused, nothing bound", K::format, Qt::Key_Q, Qt::ControlModifier,
         "Ctrl+Q belongs to the desktop (or every app's Edit and File menus).", "Ctrl+Shift+F", false},
        {"plain typing: refused", K::format, Qt::Key_A, Qt::ShiftModifier,
         "Shift+A types a character; add Ctrl, Meta or Alt.", "Ctrl+Shift+F", false},
        {"Escape cancels and leaves the line", K::format, Qt::Key_Escape, Qt::NoModifier,
         "Shift+A types a character; add Ctrl, Meta or Alt.", "Ctrl+Shift+F", false},
        {"accepted: bound, the line goes", K::format, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier,
         nullptr, "Ctrl+Alt+K", true},
        {"its own chord again: no conflict", K::format, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier,
         nullptr, "Ctrl+Alt+K", true},
        {"the preset's chord again: the override goes", K::format, Qt::Key_F,
         Qt::ControlModifier | Qt::ShiftModifier, nullptr, "Ctrl+Shift+F", false},
        {"Backspace clears", K::format, Qt::Key_Backspace, Qt::NoModifier, nullptr, "\u2014", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        type(s.command, s.key, s.modifiers);
        EXPECT_EQ(messageShown(), s.message != nullptr);
        if (s.message) {
            EXPECT_EQ(pane->message()->text(), QString::fromUtf8(s.message));
        }
        EXPECT_EQ(shownChord(K::format), QString::fromUtf8(s.formatChord));
        // Having no chord counts as a change too: after Backspace the row shows the dash and keeps
        // its mark, because the preset does bind this command.
        EXPECT_EQ(pane->changedMark(K::format)->isHidden(), !s.formatChanged);
        EXPECT_EQ(pane->resetButton(K::format)->isEnabled(), s.formatChanged);
        EXPECT_EQ(pane->resetAllButton()->isEnabled(), s.formatChanged);
    }
    // Unbound: nothing to remove; reset brings the preset's chord back.
    EXPECT_FALSE(pane->removeButton(K::format)->isEnabled());
    QTest::mouseClick(pane->resetButton(K::format), Qt::LeftButton);
    // The same chord in the two notations: the symbols ⇧⌘F are what the row shows as Ctrl+Shift+F.
    // Here ⌘ stands for Ctrl and ⌥ for Alt.
    EXPECT_EQ(keymaps->chord(K::format), KeyChord::parse(u"⇧⌘F"));
    EXPECT_TRUE(pane->changedMark(K::format)->isHidden());
    // The row's remove button unbinds and leaves the outcome line as it was.
    type(K::format, Qt::Key_Q, Qt::ControlModifier);
    // The refused Ctrl+Q just before is there to put text in the outcome line. Without it the line
    // would be hidden already and the check below could not tell whether the button had left it
    // alone.
    QTest::mouseClick(pane->removeButton(K::format), Qt::LeftButton);
    EXPECT_EQ(keymaps->chord(K::format), std::nullopt);
    EXPECT_TRUE(messageShown());
    // Saved at once: a store over the same defaults reads it.
    KeymapStore again(defaults.get());
    // The removal itself has to be saved. If the entry were simply absent, the new store would
    // fall back to the preset and report Ctrl+Shift+F.
    EXPECT_EQ(again.chord(K::format), std::nullopt);
}

TEST_F(KeyboardPaneTest, ASharedChordIsBoundNamedAndOutlined) {
    type(K::runScript, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(keymaps->chord(K::runScript), KeyChord::parse(u"⌘↩"));
    // The preset already gives Ctrl+Return to this command. A chord in use elsewhere is neither
    // refused nor taken away from its first owner, so both commands hold it.
    EXPECT_EQ(keymaps->chord(K::runStatement), KeyChord::parse(u"⌘↩"));
    EXPECT_EQ(pane->message()->text(),
              u"Ctrl+Return is also Run Statement. Change one of them, or the first in the list wins."_s);
    EXPECT_FALSE(pane->sharedLine()->parentWidget()->isHidden());
    // Run Statement is named first although Run Script was bound last: names follow the order of
    // the list, which is also the order that decides which command wins.
    EXPECT_EQ(pane->sharedLine()->text(),
              u"Shared shortcuts: Ctrl+Return \u2192 Run Statement, Run Script"_s);
    EXPECT_TRUE(pane->recorder(K::runStatement)->conflicted());
    EXPECT_TRUE(pane->recorder(K::runScript)->conflicted());
    EXPECT_FALSE(pane->recorder(K::format)->conflicted());

    // More shared chords: ordered by their shown text, character code by character code.
    keymaps->bind(K::goToLine, KeyChord::parse(u"F5"));
    keymaps->bind(K::lowerCase, KeyChord::parse(u"⇧⌘F"));
    keymaps->bind(K::splitRight, KeyChord::parse(u"⌥Z"));
    // Alt+Z comes before the Ctrl chords, Ctrl+Return before Ctrl+Shift+F because R precedes S,
    // and F5 comes last. Within a chord the commands keep their list order. The line follows these
    // direct changes to the store, with nothing recorded in the pane.
    EXPECT_EQ(
        pane->sharedLine()->text(),
        u"Shared shortcuts: Alt+Z \u2192 Split Right, Word Wrap; Ctrl+Return \u2192 Run Statement, Run "
        u"Script; Ctrl+Shift+F \u2192 Format, Lower Case; F5 \u2192 Run Selection or Script, Go to Line\u2026"_s);

    // Reset All: every override gone, the line cleared, the preset kept.
    keymaps->use(KeymapPreset::ssms);
    // The preset was switched first so that there is a base other than the default to keep. A
    // reset that fell back to the default preset would fail the check on the preset below.
    QTest::mouseClick(pane->resetAllButton(), Qt::LeftButton);
    EXPECT_TRUE(keymaps->keymap().overrides.empty());
    EXPECT_EQ(keymaps->keymap().preset, KeymapPreset::ssms);
    EXPECT_FALSE(messageShown());
    EXPECT_FALSE(pane->resetAllButton()->isEnabled());
    // With the overrides gone no chord is shared any more, so the whole row is hidden, not just
    // its text.
    EXPECT_TRUE(pane->sharedLine()->parentWidget()->isHidden());
}

TEST_F(KeyboardPaneTest, TheSearchListsByTitleSectionOrChord) {
    struct Case {
        const char* query;
        // The headings and rows expected, in order. A heading is listed only when something in its
        // section matches.
        QStringList lines;
    };
    // "quick" matches titles in two sections, while "ctrl+shift+f" and "F12" match chords as the
    // rows show them, whatever the letter case. A query without a match leaves no headings either.
    const Case cases[] = {
        {"quick", {u"Edit"_s, u"Quick Fixes"_s, u"Navigate"_s, u"Quick Documentation"_s}},
        {"ctrl+shift+f", {u"Edit"_s, u"Format"_s}},
        {"F12", {u"Navigate"_s, u"Go to Definition"_s}},
        {"no such thing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Typed key by key, so the list passes through the partial queries before the one that is
        // checked.
        QTest::keyClicks(pane->search(), QString::fromUtf8(c.query));
        EXPECT_EQ(pane->shownLines(), c.lines);
        pane->search()->clear();
    }
    // The section's name lists the whole section.
    pane->search()->setText(u"  window "_s);
    // Letter case and the spaces around the query are ignored. SQL Server Profiler has no "window"
    // in its title and is listed for its section alone.
    const QStringList window = pane->shownLines();
    EXPECT_EQ(window.front(), u"Window and Tools"_s);
    EXPECT_TRUE(window.contains(u"SQL Server Profiler\u2026"_s));
    // A chord search follows a chord changed meanwhile; spaces alone list everything.
    pane->search()->setText(u"ctrl+alt+k"_s);
    // No command has Ctrl+Alt+K yet, so the list starts out empty.
    EXPECT_TRUE(pane->shownLines().isEmpty());
    keymaps->bind(K::parse, KeyChord::parse(u"⌥⌘K"));
    // Binding the chord fills the list although the search field was not touched: the filter runs
    // again when the store changes.
    EXPECT_EQ(pane->shownLines(), (QStringList{u"Run"_s, u"Parse"_s}));
    pane->search()->setText(u"   "_s);
    EXPECT_EQ(pane->shownLines().size(), 4 + keyCommandCount);
}

TEST_F(KeyboardPaneTest, ThePresetPickerSwitchesTheBaseAndKeepsOwnChords) {
    keymaps->bind(K::format, KeyChord::parse(u"⌥⌘K"));
    keymaps->bind(K::runScript, KeyChord::parse(u"⌘E")); // SSMS's own chord for it
    // Index 1 is SQL Server Management Studio. Setting it in code takes the same path as a choice
    // in the list and reaches the store.
    pane->presetPicker()->setCurrentIndex(1);
    EXPECT_EQ(keymaps->keymap().preset, KeymapPreset::ssms);
    EXPECT_EQ(keymaps->chord(K::format), KeyChord::parse(u"⌥⌘K"));
    // An override that equals the new preset's chord is dropped on the switch. Ctrl+E was a change
    // against the default preset but is none against this one, while the Ctrl+Alt+K on Format
    // still differs and is kept.
    EXPECT_FALSE(keymaps->keymap().overrides.contains(K::runScript));
    EXPECT_TRUE(pane->changedMark(K::runScript)->isHidden());
    EXPECT_TRUE(pane->note()->text().startsWith(u"SSMS's Ctrl shortcuts."_s));
    EXPECT_EQ(pane->resetAllButton()->text(), u"Reset All to SQL Server Management Studio"_s);
    // A keymap set from elsewhere (an import) shows at once.
    keymaps->use(KeymapPreset::vscode);
    // The picker follows the store as well as driving it.
    EXPECT_EQ(pane->presetPicker()->currentIndex(), 3);
    QTest::mouseClick(pane->findChild<QPushButton*>(u"importButton"_s), Qt::LeftButton);
    QTest::mouseClick(pane->findChild<QPushButton*>(u"exportButton"_s), Qt::LeftButton);
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(exports, 1);
}

TEST_F(KeyboardPaneTest, MenusFollowARecordingAtOnce) {
    QWidget window;
    auto* item = new QAction(u"Format"_s, &window);
    window.addAction(item);
    // This window and the pane know nothing of each other. The store is their only link, so each
    // change below reaches the menu item through it.
    MenuShortcuts::of(&window, *keymaps).bind(item, K::format);
    EXPECT_EQ(item->shortcut(), QKeySequence(u"Ctrl+Shift+F"_s));
    type(K::format, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(item->shortcut(), QKeySequence(u"Ctrl+Alt+K"_s));
    QTest::mouseClick(pane->removeButton(K::format), Qt::LeftButton);
    // An unbound command leaves its action with an empty key sequence, so the old keys stop
    // triggering it.
    EXPECT_TRUE(item->shortcut().isEmpty());
    QTest::mouseClick(pane->resetButton(K::format), Qt::LeftButton);
    EXPECT_EQ(item->shortcut(), QKeySequence(u"Ctrl+Shift+F"_s));
}

TEST_F(KeyboardPaneTest, GrabsInLightAndDark) {
    const QPalette before = QApplication::palette();
    // Pictures are written only when this variable names a folder. Without it the test still draws
    // the pane and checks the colours.
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    // Run Statement has this chord too, so the shared line is on show when its colour is checked.
    keymaps->bind(K::runScript, KeyChord::parse(u"⌘↩"));
    type(K::runScript, Qt::Key_Return, Qt::ControlModifier);
    keymaps->bind(K::format, KeyChord::parse(u"⌥⌘K"));
    for (const auto& [name, palette] : {std::pair{u"light"_s, QApplication::style()->standardPalette()},
                                        std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        // Lets pending events run, so that the new palette has reached the pane before it is
        // drawn.
        QApplication::processEvents();
        const QImage image = pane->grab().toImage();
        ASSERT_FALSE(image.isNull());
        // The shared line stays readable: its orange differs from the window behind it.
        EXPECT_NE(pane->sharedLine()->palette().color(QPalette::WindowText),
                  pane->palette().color(QPalette::Window));
        if (!out.isEmpty()) {
            QDir().mkpath(out);
            image.save(out + u"/keyboard-pane-"_s + name + u".png"_s);
        }
    }
    // The palette belongs to the whole application. Left as it is, the tests that follow in this
    // process would run in the dark one.
    QApplication::setPalette(before);
}

// The settings window's Keyboard tab: its import reaches the store, and keys typed into a recorder
// stay there instead of closing the window.
TEST_F(KeyboardPaneTest, TheSettingsWindowsTabImportsAndKeepsRecordingKeys) {
    // The fixture's pane is shown and active, and this test needs the one that the window holds.
    pane.reset();
    SettingsNavigation navigation;
    navigation.setPane(SettingsPane::keyboard);
    SettingsWindow window(services(), navigation);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* tab = qobject_cast<KeyboardSettingsPane*>(window.pane(SettingsPane::keyboard));
    ASSERT_NE(tab, nullptr);

    const QString file = path(u"keys.json"_s);
    {
        // The inner block closes the file before the import opens it, so that everything written
        // is on disk by then.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(R"({"format": 1, "preset": "jetbrains", "bindings": {"format": "⌥⌘K"}})");
    }
    // The path and the answer are set before the click, because the click runs the whole import,
    // chooser included, before it returns.
    Modal::setChosenPaths({file});
    Modal::queueAnswer(ModalAnswer::ok);
    QTest::mouseClick(tab->findChild<QPushButton*>(u"importButton"_s), Qt::LeftButton);
    // The file was asked for, and nothing needed telling.
    ASSERT_EQ(Modal::shown().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ModalFileRequest>(Modal::shown().front()));
    EXPECT_EQ(keymaps->keymap().preset, KeymapPreset::jetbrains);
    EXPECT_EQ(tab->presetPicker()->currentIndex(), 2);
    EXPECT_EQ(tab->recorder(K::format)->shownText(), u"Ctrl+Alt+K"_s);

    // A file binding what the keyboard settings refuse: those entries are told and left out.
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(R"({"format": 1, "preset": "orvek", "bindings": {"format": "A", "runScript": "⌘Q"}})");
    }
    // Empties the record so that the count below covers this import only: the chooser at index 0
    // and the alert at index 1.
    Modal::clearShown();
    Modal::setChosenPaths({file});
    Modal::queueAnswer(ModalAnswer::ok);
    QTest::mouseClick(tab->findChild<QPushButton*>(u"importButton"_s), Qt::LeftButton);
    ASSERT_EQ(Modal::shown().size(), 2u);
    const auto* told = std::get_if<ModalAlert>(&Modal::shown()[1]);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->text, u"Some shortcuts weren't imported"_s);
    // The reasons are worded as in the recorder's refusals, each after the entry's name in the
    // file.
    EXPECT_EQ(told->informativeText,
              u"format: A types a character; add Ctrl, Meta or Alt.\n"
              u"runScript: Ctrl+Q belongs to the desktop (or every app's Edit and File menus)."_s);
    EXPECT_EQ(keymaps->keymap().preset, KeymapPreset::orvek);
    // An import replaces the keymap instead of adding to it: the Ctrl+Alt+K on Format from the
    // first file is gone although this file's own entry for Format was refused. The preset is
    // taken over even when no entry is.
    EXPECT_TRUE(keymaps->keymap().overrides.empty());
    EXPECT_EQ(tab->recorder(K::format)->shownText(), u"Ctrl+Shift+F"_s);
    EXPECT_EQ(tab->recorder(K::runScript)->shownText(), u"Ctrl+Shift+Return"_s);

    // A file written by hand with chords as this window shows them: they import as the symbol form
    // does, and each entry left out says why. Exported again, the file is in the symbol form.
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Only toggleComment can be taken. The others fail in three different ways: a reserved
        // chord, text that is not a chord, and a name that no command has.
        out.write(R"({"format": 1, "preset": "orvek", "bindings": {"toggleComment": "Ctrl+Alt+K",
            "runScript": "Ctrl+Q", "blockComment": "Ctrl+Alt+Slash", "noSuchCommand": "Ctrl+E"}})");
    }
    Modal::clearShown();
    Modal::setChosenPaths({file});
    Modal::queueAnswer(ModalAnswer::ok);
    QTest::mouseClick(tab->findChild<QPushButton*>(u"importButton"_s), Qt::LeftButton);
    ASSERT_EQ(Modal::shown().size(), 2u);
    const auto* shownForm = std::get_if<ModalAlert>(&Modal::shown()[1]);
    ASSERT_NE(shownForm, nullptr);
    EXPECT_EQ(shownForm->text, u"Some shortcuts weren't imported"_s);
    // The lines come in alphabetical order of the names, not in the order of the file, where
    // runScript stands before blockComment.
    EXPECT_EQ(shownForm->informativeText,
              u"blockComment: \u201CCtrl+Alt+Slash\u201D isn't a shortcut; write it as Ctrl+Alt+K or "
              u"\u2325\u2318K.\n"
              u"noSuchCommand: no command has this name.\n"
              u"runScript: Ctrl+Q belongs to the desktop (or every app's Edit and File menus)."_s);
    EXPECT_EQ(tab->recorder(K::toggleComment)->shownText(), u"Ctrl+Alt+K"_s);
    EXPECT_EQ(tab->recorder(K::runScript)->shownText(), u"Ctrl+Shift+Return"_s);
    const QString exported = path(u"exported.json"_s);
    Modal::clearShown();
    Modal::setChosenPaths({exported});
    Modal::queueAnswer(ModalAnswer::ok);
    QTest::mouseClick(tab->findChild<QPushButton*>(u"exportButton"_s), Qt::LeftButton);
    {
        QFile in(exported);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // Only the command that differs from the preset is written, and neither the refused
        // entries nor the preset's own chords appear. The comparison is exact, so key order,
        // indentation and the missing newline at the end count too.
        EXPECT_EQ(QString::fromUtf8(in.readAll()),
                  u"{\n  \"bindings\" : {\n    \"toggleComment\" : \"\u2325\u2318K\"\n  },\n"
                  u"  \"format\" : 1,\n  \"preset\" : \"orvek\"\n}"_s);
    }

    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* message;
    };
    // Escape has to come first. It leaves the outcome line as it was, so after the refused Ctrl+W
    // it would find text there instead of a hidden line.
    const Case cases[] = {
        {"Escape cancels the recording, not the window", Qt::Key_Escape, Qt::NoModifier, nullptr},
        {"Ctrl+W is recorded and refused", Qt::Key_W, Qt::ControlModifier,
         "Ctrl+W belongs to the desktop (or every app's Edit and File menus)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChordRecorder* r = tab->recorder(K::parse);
        QTest::mouseClick(r, Qt::LeftButton);
        ASSERT_TRUE(r->isRecording());
        QTest::keyClick(r, c.key, c.modifiers);
        EXPECT_FALSE(r->isRecording());
        // While a recorder is recording it gets the key before the window does. The same Escape
        // closes the window once the recorder is idle, as the end of this test shows.
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(tab->message()->isHidden(), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(tab->message()->text(), QString::fromUtf8(c.message));
        }
    }
    // Idle, Escape closes the window as on every tab.
    QTest::keyClick(tab->recorder(K::parse), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace orvek::testing
