/*
 * Checks the way from a key press to an editor command: first that key events turn into the right
 * chords, then that the chords run their commands on the text. Commands are reached either by a
 * key sent to the view or by perform(), whose result tells whether the editor handled the command
 * at all. A handled command that finds nothing to change beeps and still returns true; false means
 * it does not apply in this language or setup.
 */
#include "EditorFixture.h"

#include "OrvekUI/Editor/EditorKeyChord.h"

namespace orvek {

namespace {

// The text must be one that parse() accepts, as its result is dereferenced without a check.
KeyChord chord(const char16_t* text) {
    return *KeyChord::parse(QStringView(text));
}

// Builds the press without a widget, so only the translation to a chord is tested. `text` is what
// the press would type.
std::optional<KeyChord> chordOf(int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    return EditorKeyChord::fromEvent(e);
}

} // namespace

TEST(EditorKeyChord, EventsBecomeChords) {
    // The keypad's Enter and the main Return give the same chord; the keypad modifier is dropped.
    EXPECT_EQ(chordOf(Qt::Key_Enter, Qt::KeypadModifier), chord(u"↩"));
    EXPECT_EQ(chordOf(Qt::Key_Return, Qt::NoModifier), chord(u"↩"));
    EXPECT_EQ(chordOf(Qt::Key_F13, Qt::NoModifier), chord(u"F13"));
    EXPECT_EQ(chordOf(Qt::Key_A, Qt::AltModifier), chord(u"⌥A"));
    EXPECT_EQ(chordOf(Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A")), chord(u"⇧A"));
    // Shifted symbols arrive as what they type; they map back to their key.
    EXPECT_EQ(chordOf(Qt::Key_Plus, Qt::AltModifier | Qt::ShiftModifier), chord(u"⌥⇧="));
    EXPECT_EQ(chordOf(Qt::Key_Underscore, Qt::AltModifier | Qt::ShiftModifier), chord(u"⌥⇧-"));
    // In these chords Ctrl is written ⌘, Alt ⌥ and Shift ⇧.
    EXPECT_EQ(chordOf(Qt::Key_Space, Qt::ControlModifier), chord(u"⌘Space"));
    EXPECT_EQ(chordOf(Qt::Key_Backtab, Qt::ShiftModifier), chord(u"⇧⇥"));
    // A modifier pressed by itself is no chord yet.
    EXPECT_FALSE(chordOf(Qt::Key_Shift, Qt::ShiftModifier).has_value());
    EXPECT_FALSE(chordOf(Qt::Key_Control, Qt::ControlModifier).has_value());
}

TEST_F(EditorTest, LineCommandsRunFromTheirKeysAsOneUndoStepEach) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        TextRange selection;
        QString expected;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier,
                                meta = Qt::MetaModifier;
    // The selections pick the lines: {2, 2} in "a\nb\nc" is the start of "b", the line deleted,
    // and {0, 1} in "x y" wraps the "x" alone. Joining turns the break and the next line's indent
    // into one space.
    const Case cases[] = {
        {Qt::Key_D, ctrl, QStringLiteral("a\nb"), {0, 0}, QStringLiteral("a\na\nb")},             // ⌘D
        {Qt::Key_K, ctrl | shift, QStringLiteral("a\nb\nc"), {2, 2}, QStringLiteral("a\nc")},     // ⇧⌘K
        {Qt::Key_Down, alt | shift, QStringLiteral("a\nb"), {0, 0}, QStringLiteral("b\na")},      // ⌥⇧↓
        {Qt::Key_J, meta | shift, QStringLiteral("a\n  b"), {0, 0}, QStringLiteral("a b")},       // ⌃⇧J
        {Qt::Key_Slash, ctrl, QStringLiteral("SELECT 1"), {0, 0}, QStringLiteral("-- SELECT 1")}, // ⌘/
        {Qt::Key_Slash, ctrl | alt, QStringLiteral("x y"), {0, 1}, QStringLiteral("/* x */ y")},  // ⌥⌘/
    };
    for (const auto& c : cases) {
        editor->setText(c.text);
        editor->setSelection(c.selection);
        key(c.key, c.mods);
        EXPECT_EQ(editor->text(), c.expected) << c.text.toStdString();
        // undoSteps() undoes as it counts, which is why the next check finds the starting text
        // again.
        EXPECT_EQ(undoSteps(), 1) << c.text.toStdString();
        EXPECT_EQ(editor->text(), c.text);
    }
}

TEST_F(EditorTest, CommandsWithNothingToDoBeep) {
    editor->setText(QStringLiteral("first\nsecond"));
    caret(0);
    key(Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier); // move line up on the first line
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(editor->text(), QStringLiteral("first\nsecond"));
    // True although nothing changed: the command was handled, and the beep is its answer. The
    // beeps add up over the test, hence 2.
    EXPECT_TRUE(editor->perform(KeyCommand::blockComment)); // an empty selection
    EXPECT_EQ(beeps(), 2);
}

// Each expansion pushes the selection it replaces, and each shrink pops one, so three of each end
// at the caret where it began.
TEST_F(EditorTest, ExpandAndShrinkSelectionWalkBack) {
    editor->setText(QStringLiteral("SELECT abc FROM t;\nGO\nSELECT 2;"));
    caret(8);
    const TextRange start = editor->selection();
    std::vector<TextRange> seen;
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Up, Qt::MetaModifier | Qt::ShiftModifier);
        seen.push_back(editor->selection());
    }
    // The caret at 8 is inside "abc", so the word {7, 10} comes first, then the statement with its
    // semicolon, {0, 18}. The third step is checked only through the history's size.
    EXPECT_EQ(seen[0], (TextRange{7, 10}));
    EXPECT_EQ(seen[1], (TextRange{0, 18}));
    EXPECT_EQ(editor->selectionHistory().size(), 3u);
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Down, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->selection(), start);
    // At the whole text nothing grows, and nothing is pushed.
    editor->setSelection({0, editor->text().size()});
    editor->perform(KeyCommand::expandSelection);
    EXPECT_TRUE(editor->selectionHistory().empty());
}

TEST_F(EditorTest, ToggleCaseFollowsTheSelectedLetters) {
    struct Case {
        QString text;
        QString expected;
    };
    // Letters that are all upper case become lower case, digits having no say; mixed letters
    // become upper case first.
    const Case cases[] = {
        {QStringLiteral("AB12"), QStringLiteral("ab12")},
        {QStringLiteral("AbC"), QStringLiteral("ABC")},
    };
    for (const auto& c : cases) {
        editor->setText(c.text);
        editor->setSelection({0, c.text.size()});
        editor->perform(KeyCommand::toggleCase);
        EXPECT_EQ(editor->text(), c.expected);
    }
}

TEST_F(EditorTest, SqlOnlyCommandsAreNotHandledElsewhere) {
    editor->setLanguage(EditorLanguage::json);
    editor->setText(QStringLiteral("{}"));
    caret(1);
    EXPECT_FALSE(editor->perform(KeyCommand::toggleComment));
    EXPECT_FALSE(editor->perform(KeyCommand::complete));
    // The key is tried as well as perform(): an unhandled chord must not type its character into
    // the text.
    key(Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("{}"));
    editor->setLanguage(EditorLanguage::sql);
    EXPECT_FALSE(editor->perform(KeyCommand::goToDefinition)); // no navigation handler
    EXPECT_FALSE(editor->perform(KeyCommand::upperCase));      // a menu command
}

TEST_F(EditorTest, CtrlSpaceCompletesInEveryPreset) {
    for (const KeymapPreset preset : allKeymapPresets) {
        // The preset is captured by value, so the function stays valid whenever the editor calls
        // it.
        testServices(*editor).keys = [preset] {
            Keymap k;
            k.use(preset);
            return k;
        };
        editor->setText(QStringLiteral("SEL"));
        caret(3);
        key(Qt::Key_Space, Qt::ControlModifier);
        EXPECT_TRUE(popupShown()) << rawValue(preset).toStdString();
        // Opening the list inserts nothing by itself.
        EXPECT_EQ(editor->text(), QStringLiteral("SEL"));
        // Closes the list, so that the next preset's check cannot be met by this one's.
        editor->dismissCompletion();
    }
}

} // namespace orvek
