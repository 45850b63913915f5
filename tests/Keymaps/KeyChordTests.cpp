/*
 * Checks that a key chord survives the trip through each of its forms: the symbol text that is
 * also its JSON form (⌘S), the text shown on Linux (Ctrl+S) and Qt's key combination. Expected
 * chords are mostly built from a key and modifiers, then compared with what the readers return and
 * with the text the chord gives back. In the Linux and Qt forms ⌘ is Ctrl, ⌥ is Alt and ⌃ is Meta.
 * Equality ignores letter case and Unicode composition, and the lookups in sets depend on that.
 */
#include "Keymaps/KeyChord.h"

#include <QJsonValue>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using Kind = KeyChord::Key::Kind;
using M = KeyChord::Modifier;

namespace {

// The character may be given in either case, since ofCharacter folds it: "S" and "s" make the same
// key.
KeyChord ch(KeyChord::Modifiers m, const char16_t* c) {
    return KeyChord(KeyChord::Key::ofCharacter(QString::fromUtf16(c)), m);
}
KeyChord named(KeyChord::Modifiers m, Kind kind) {
    return KeyChord(KeyChord::Key::named(kind), m);
}
KeyChord fn(KeyChord::Modifiers m, int n) {
    return KeyChord(KeyChord::Key::functionKey(n), m);
}

} // namespace

// Each text is read and then written again, so the last column is the one canonical spelling:
// "⌘⇧S" is accepted but comes back as "⇧⌘S".
TEST(KeyChord, ParsesTextForms) {
    struct Case {
        const char16_t* text;
        KeyChord chord;
        const char16_t* description;
    };
    // Spaces around the chord are dropped, the no-break and the ideographic one included, and a
    // repeated modifier counts once. A lone "F" is the letter, while "F" with a number is a
    // function key; the number may carry a plus sign, so "F+5" is F5. The decomposed é equals the
    // composed one, yet its description keeps the two code points it was given.
    const Case cases[] = {
        {u"⌘S", ch(M::command, u"s"), u"⌘S"},
        {u"  ⌘S\t", ch(M::command, u"s"), u"⌘S"},
        {u"\u00A0⌘S\u3000", ch(M::command, u"s"), u"⌘S"},
        {u"⌘⇧S", ch(M::command | M::shift, u"s"), u"⇧⌘S"},
        {u"⇧⌘S", ch(M::command | M::shift, u"s"), u"⇧⌘S"},
        {u"⌘⌘S", ch(M::command, u"s"), u"⌘S"},
        {u"F12", fn({}, 12), u"F12"},
        {u"⌃⇧F12", fn(M::control | M::shift, 12), u"⌃⇧F12"},
        {u"F", ch({}, u"f"), u"F"},
        {u"F+5", fn({}, 5), u"F5"},
        {u"F20", fn({}, 20), u"F20"},
        {u"F1", fn({}, 1), u"F1"},
        {u"Space", named({}, Kind::space), u"Space"},
        {u"⌃Space", named(M::control, Kind::space), u"⌃Space"},
        {u"⌘.", ch(M::command, u"."), u"⌘."},
        {u"⌥⇧=", ch(M::option | M::shift, u"="), u"⌥⇧="},
        {u"⇧⌘↩", named(M::shift | M::command, Kind::returnKey), u"⇧⌘↩"},
        {u"⌘⌫", named(M::command, Kind::deleteKey), u"⌘⌫"},
        {u"⌦", named({}, Kind::forwardDelete), u"⌦"},
        {u"⎋", named({}, Kind::escape), u"⎋"},
        {u"⌘⇥", named(M::command, Kind::tab), u"⌘⇥"},
        {u"⌃⇧⌘→", named(M::control | M::shift | M::command, Kind::right), u"⌃⇧⌘→"},
        {u"↖", named({}, Kind::home), u"↖"},
        {u"↘", named({}, Kind::end), u"↘"},
        {u"⇞", named({}, Kind::pageUp), u"⇞"},
        {u"⇟", named({}, Kind::pageDown), u"⇟"},
        {u"⌘\\", ch(M::command, u"\\"), u"⌘\\"},
        {u"⌘/", ch(M::command, u"/"), u"⌘/"},
        {u"⌘`", ch(M::command, u"`"), u"⌘`"},
        {u"⌥é", ch(M::option, u"é"), u"⌥É"},
        {u"⌥e\u0301", ch(M::option, u"é"), u"⌥E\u0301"}, // one user-perceived character
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto parsed = KeyChord::parse(text);
        // Stops the test here, because the lines below dereference the result.
        ASSERT_TRUE(parsed.has_value()) << text.toStdString();
        EXPECT_EQ(*parsed, c.chord) << text.toStdString();
        EXPECT_EQ(parsed->description(), QString::fromUtf16(c.description)) << text.toStdString();
    }
}

TEST(KeyChord, RefusesTextsThatAreNoChord) {
    // A chord needs exactly one key, so bare modifiers and "SS" fail. Function keys run from 1 to
    // 20, which puts F0 and F21 just outside. Names are matched by exact case, and the return key
    // is read by its symbol, not as "Return". Line breaks aren't trimmed as spaces and tabs are.
    const char16_t* texts[] = {u"⌘",   u"⇧⌘",  u"",    u"⌘ S", u"F0",  u"F21",  u"f12", u"space", u"SPACE",
                               u"F-3", u"F 5", u"F5x", u"SS",  u"\nS", u"⌘S\n", u"  ",  u"Return"};
    for (const char16_t* t : texts) {
        const QString text = QString::fromUtf16(t);
        EXPECT_FALSE(KeyChord::parse(text).has_value()) << text.toStdString();
    }
}

TEST(KeyChord, TextFormRoundTripsForTheStandardKeys) {
    QList<KeyChord> chords;
    // No modifier, one of each kind of use, and all four at once, which also puts the order of the
    // symbols to the test.
    const KeyChord::Modifiers sets[] = {
        {}, M::shift, M::command, M::control | M::option | M::shift | M::command};
    for (const auto m : sets) {
        // Printable ASCII from "!" to "~", 94 characters. The space is left out because it is a
        // named key, not a character.
        for (char16_t c = 0x21; c < 0x7F; ++c) {
            chords.append(KeyChord(KeyChord::Key::ofCharacter(QString(QChar(c))), m));
        }
        for (int n = 1; n <= 20; ++n)
            chords.append(fn(m, n));
        // Walks the enum by number, so the named keys must stay in one unbroken run from returnKey
        // to pageDown; a key added outside that run isn't tested here.
        for (int k = int(Kind::returnKey); k <= int(Kind::pageDown); ++k)
            chords.append(named(m, Kind(k)));
    }
    for (const KeyChord& chord : chords) {
        const auto back = KeyChord::parse(chord.description());
        ASSERT_TRUE(back.has_value()) << chord.description().toStdString();
        EXPECT_EQ(*back, chord) << chord.description().toStdString();
    }
}

// The form the window shows chords in reads back as the chord, in any letter case and with Qt's
// other key names; what is no chord in it stays none.
TEST(KeyChord, ReadsTheFormTheDesktopShows) {
    struct Case {
        const char16_t* text;
        const char16_t* chord; // in the symbol form; empty: none
    };
    // Unlike the symbol form, this one takes names and function keys in any case and allows spaces
    // around the plus signs. A plus is the key itself when it stands where a key is due: "Ctrl++"
    // is ⌘+ and "+" alone is a chord, but "Ctrl+" lacks its key. "Ctrl+F+5" is refused, although
    // the symbol form reads "F+5".
    const Case cases[] = {
        {u"Ctrl+Alt+K", u"⌥⌘K"},
        {u"ctrl+alt+k", u"⌥⌘K"},
        {u"  Ctrl + Shift + F ", u"⇧⌘F"},
        {u"Control+S", u"⌘S"},
        {u"Meta+Space", u"⌃Space"},
        {u"Super+L", u"⌃L"},
        {u"Alt+F7", u"⌥F7"},
        {u"Ctrl+Shift+Return", u"⇧⌘↩"},
        {u"Ctrl+Enter", u"⌘↩"},
        {u"Ctrl+Backspace", u"⌘⌫"},
        {u"Shift+Del", u"⇧⌦"},
        {u"Shift+Delete", u"⇧⌦"},
        {u"Esc", u"⎋"},
        {u"Escape", u"⎋"},
        {u"Ctrl+Tab", u"⌘⇥"},
        {u"Meta+Shift+Down", u"⌃⇧↓"},
        {u"Alt+Home", u"⌥↖"},
        {u"PgUp", u"⇞"},
        {u"PageDown", u"⇟"},
        {u"Ctrl+/", u"⌘/"},
        {u"Ctrl++", u"⌘+"},
        {u"Ctrl+\\", u"⌘\\"},
        {u"F5", u"F5"},
        {u"Ctrl+f12", u"⌘F12"},
        {u"Alt+é", u"⌥É"},
        {u"Ctrl+", u""},
        {u"Ctrl+Alt", u""},
        {u"Ctrl+KK", u""},
        {u"Hyper+K", u""},
        {u"Ctrl+F21", u""},
        {u"Ctrl+F+5", u""},
        {u"", u""},
        {u"+", u"+"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto read = KeyChord::fromDisplayText(text);
        if (QStringView(c.chord).isEmpty()) {
            // The message may dereference the result because it is evaluated only when the
            // expectation fails, and then there is a value.
            EXPECT_FALSE(read.has_value())
                << text.toStdString() << " read as " << read->description().toStdString();
            continue;
        }
        ASSERT_TRUE(read.has_value()) << text.toStdString();
        EXPECT_EQ(read->description(), QString::fromUtf16(c.chord)) << text.toStdString();
    }
    // Every chord's shown form reads back as itself.
    const KeyChord::Modifiers sets[] = {
        {}, M::shift, M::command | M::option, M::control | M::option | M::shift | M::command};
    for (const auto m : sets) {
        QList<KeyChord> chords;
        // This range includes "+", the one character that is also the separator of the shown form.
        for (char16_t c = 0x21; c < 0x7F; ++c)
            chords.append(KeyChord(KeyChord::Key::ofCharacter(QString(QChar(c))), m));
        for (int n = 1; n <= 20; ++n)
            chords.append(fn(m, n));
        for (int k = int(Kind::returnKey); k <= int(Kind::pageDown); ++k)
            chords.append(named(m, Kind(k)));
        // An empty optional is unequal to any chord, so a text that isn't read at all fails here
        // without a check of its own.
        for (const KeyChord& chord : chords)
            EXPECT_EQ(KeyChord::fromDisplayText(chord.displayText()), chord)
                << chord.displayText().toStdString();
    }
}

TEST(KeyChord, ModifierOrderAndCaseFolding) {
    // Given in upper case and with the modifiers out of order: the key is stored as "a", while the
    // description shows "A" after the modifiers in their fixed order ⌃⌥⇧⌘.
    const KeyChord a(KeyChord::Key::ofCharacter(u"A"_s), M::command | M::control | M::shift | M::option);
    EXPECT_EQ(a.description(), u"⌃⌥⇧⌘A"_s);
    EXPECT_EQ(a.key.character, u"a"_s);
    EXPECT_EQ(a, ch(M::command | M::control | M::shift | M::option, u"a"));
    // Canonically equal characters are one key, in sets as well.
    const KeyChord composed = ch(M::option, u"\u00E9");
    const KeyChord decomposed = ch(M::option, u"e\u0301");
    EXPECT_EQ(composed, decomposed);
    // Equal chords must hash alike, or a lookup in a QSet could miss a chord typed in the other
    // composition.
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    EXPECT_NE(fn({}, 5), fn({}, 6));
    EXPECT_NE(named({}, Kind::up), named({}, Kind::down));
    EXPECT_NE(ch({}, u"s"), ch(M::command, u"s"));
    // Upper case can be longer than the character it comes from, so a symbol may have two letters.
    EXPECT_EQ(KeyChord::symbol(KeyChord::Key::ofCharacter(u"ß"_s)), u"SS"_s);
}

TEST(KeyChord, PlainTyping) {
    struct Case {
        const char16_t* text;
        bool plain;
    };
    // Typing means characters, Space, Return, Tab and Backspace, with no modifier but Shift. The
    // function, arrow, Home and Page Down keys stay outside even without a modifier, and so do
    // Escape and forward delete, though Backspace is in.
    const Case cases[] = {
        {u"⇧A", true}, {u"A", true},   {u"↩", true},   {u"⇧⇥", true},  {u"Space", true},
        {u"⌫", true},  {u"⌃A", false}, {u"⌥A", false}, {u"⌘A", false}, {u"F5", false},
        {u"⎋", false}, {u"⇧↑", false}, {u"⌦", false},  {u"↖", false},  {u"⇟", false},
    };
    for (const auto& c : cases) {
        const auto chord = KeyChord::parse(QString::fromUtf16(c.text));
        ASSERT_TRUE(chord.has_value());
        EXPECT_EQ(chord->isPlainTyping(), c.plain) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(KeyChord, ReservedSetKeepsTheCommandChordsAndTheDesktopOnes) {
    const auto& reserved = KeyChord::reservedBySystem();
    // The desktop part names what Linux takes for itself, such as Ctrl+Alt with F1 or F12 for the
    // virtual consoles. The lookup goes by the whole chord: ⌘S is reserved, while ⇧⌘S below is
    // free.
    for (const char16_t* t : {u"⌘Q", u"⌘H", u"⌘M", u"⌘,", u"⌘⇥", u"⌘`", u"⌘C", u"⌘V", u"⌘X", u"⌘Z", u"⌘A",
                              u"⌘S", u"⌘O", u"⌘W", u"⌘P",
                              // Linux desktops
                              u"⌥⇥", u"⌥⇧⇥", u"⌥F4", u"⌃L", u"⌃Space", u"⌥⌘T", u"⌥⌘F1", u"⌥⌘F12"}) {
        const auto chord = KeyChord::parse(QString::fromUtf16(t));
        ASSERT_TRUE(chord.has_value());
        EXPECT_TRUE(reserved.contains(*chord)) << QString::fromUtf16(t).toStdString();
    }
    // ⌘Space (Ctrl+Space) is free on Linux: it is the alternate chord of completion.
    for (const char16_t* t : {u"⌘D", u"⇧⌘S", u"⌥⌘L", u"⌘.", u"F5", u"⌃⇧J", u"⌘Space"}) {
        const auto chord = KeyChord::parse(QString::fromUtf16(t));
        ASSERT_TRUE(chord.has_value());
        EXPECT_FALSE(reserved.contains(*chord)) << QString::fromUtf16(t).toStdString();
    }
}

TEST(KeyChord, CodedFormIsTheTextForm) {
    EXPECT_EQ(ch(M::command, u"/").toJson(), QJsonValue(u"⌘/"_s));
    // Reading from JSON trims as parse does and puts the modifiers in any order.
    EXPECT_EQ(KeyChord::fromJson(QJsonValue(u" ⇧⌘S "_s)).value(), ch(M::command | M::shift, u"s"));
    // Two modifiers and no key are no chord. The error quotes the text as it stood, so that the
    // user can find it in the file.
    const auto broken = KeyChord::fromJson(QJsonValue(u"⌘⌘"_s));
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().text, u"Not a shortcut: ⌘⌘"_s);
    // A value that isn't a string is an error as well, not an empty chord.
    EXPECT_FALSE(KeyChord::fromJson(QJsonValue(3)).has_value());
}

TEST(KeyChord, LinuxKeysBothWays) {
    struct Case {
        const char16_t* text;
        QKeyCombination qt;
        const char16_t* display;
    };
    // Each row is checked in both directions. The shown modifiers have an order of their own: ⌥⇧⌘F
    // starts with Ctrl, though ⌘ comes last in the symbols.
    const Case cases[] = {
        {u"⌘S", QKeyCombination(Qt::ControlModifier, Qt::Key_S), u"Ctrl+S"},
        {u"⌃Space", QKeyCombination(Qt::MetaModifier, Qt::Key_Space), u"Meta+Space"},
        {u"⌥⇧⌘F", QKeyCombination(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F),
         u"Ctrl+Alt+Shift+F"},
        {u"⌥F7", QKeyCombination(Qt::AltModifier, Qt::Key_F7), u"Alt+F7"},
        {u"⇧⌘↩", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Return),
         u"Ctrl+Shift+Return"},
        {u"⌘⌫", QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace), u"Ctrl+Backspace"},
        {u"⌘\\", QKeyCombination(Qt::ControlModifier, Qt::Key_Backslash), u"Ctrl+\\"},
        {u"⌃⇧↓", QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_Down), u"Meta+Shift+Down"},
        {u"⇟", QKeyCombination(Qt::Key_PageDown), u"PgDown"},
    };
    for (const auto& c : cases) {
        const auto chord = KeyChord::parse(QString::fromUtf16(c.text));
        // Needed for the fromQt comparison below as well: two empty optionals are equal, so a text
        // that fails to parse could pass there.
        ASSERT_TRUE(chord.has_value());
        EXPECT_EQ(chord->qtKeyCombination(), c.qt) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(chord->displayText(), QString::fromUtf16(c.display));
        EXPECT_EQ(KeyChord::fromQt(c.qt), chord) << QString::fromUtf16(c.text).toStdString();
    }
    // Qt reports Shift+Tab as a key of its own, Backtab, which has to come back as Tab with Shift.
    EXPECT_EQ(KeyChord::fromQt(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab)), KeyChord::parse(u"⇧⇥"));
    // The keypad flag is dropped and Enter counts as Return, so both keys trigger the same
    // shortcut.
    EXPECT_EQ(KeyChord::fromQt(QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter)), KeyChord::parse(u"↩"));
    // Qt also reports the press of a modifier alone as a key; that is no chord yet.
    EXPECT_FALSE(KeyChord::fromQt(QKeyCombination(Qt::ControlModifier, Qt::Key_Control)).has_value());
    EXPECT_FALSE(ch({}, u"ß").qtKeyCombination().has_value()); // its upper case is two letters
}
