/*
 * Converts key chords between symbol text (parse and description), desktop text such as
 * "Ctrl+Shift+T" (fromDisplayText and displayText), and Qt key combinations. The conversions build
 * their result through the KeyChord constructor, which brings the key into one form, so that
 * chords from different sources compare and hash alike. Constant tables of keys and modifiers
 * drive both reading and writing. The command modifier stands for Ctrl and the control modifier
 * for Meta throughout, so the text and Qt mappings have to change together.
 */
#include "Keymaps/KeyChord.h"

#include "TextKit/NumberText.h"
#include "TextKit/Unicode.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using Kind = KeyChord::Key::Kind;
using Modifier = KeyChord::Modifier;

// One row ties a key to its spellings: the symbol for parse and description, the Qt key for the Qt
// conversions, and the desktop name for displayText and fromDisplayText. Changing a symbol or name
// stops texts written with the old one from being read.
struct NamedKey {
    Kind kind;
    const char16_t* symbol;
    Qt::Key qtKey;
    const char16_t* linuxName;
};

// The keys that have a name, in the order of their kinds.
constexpr std::array<NamedKey, 14> namedKeys{{
    {Kind::returnKey, u"\u21A9", Qt::Key_Return, u"Return"},
    {Kind::deleteKey, u"\u232B", Qt::Key_Backspace, u"Backspace"},
    {Kind::forwardDelete, u"\u2326", Qt::Key_Delete, u"Del"},
    {Kind::escape, u"\u238B", Qt::Key_Escape, u"Esc"},
    {Kind::tab, u"\u21E5", Qt::Key_Tab, u"Tab"},
    {Kind::space, u"Space", Qt::Key_Space, u"Space"},
    {Kind::up, u"\u2191", Qt::Key_Up, u"Up"},
    {Kind::down, u"\u2193", Qt::Key_Down, u"Down"},
    {Kind::left, u"\u2190", Qt::Key_Left, u"Left"},
    {Kind::right, u"\u2192", Qt::Key_Right, u"Right"},
    {Kind::home, u"\u2196", Qt::Key_Home, u"Home"},
    {Kind::end, u"\u2198", Qt::Key_End, u"End"},
    {Kind::pageUp, u"\u21DE", Qt::Key_PageUp, u"PgUp"},
    {Kind::pageDown, u"\u21DF", Qt::Key_PageDown, u"PgDown"},
}};

// Null for character and function keys, which have no row. The symbol, displayText and
// qtKeyCombination methods dereference the result unchecked, so any other kind needs a row in the
// table.
const NamedKey* namedKey(Kind kind) {
    for (const auto& n : namedKeys)
        if (n.kind == kind) return &n;
    return nullptr;
}

struct ModifierSymbol {
    Modifier modifier;
    char16_t symbol;
};

// The fixed order of the text form.
constexpr std::array<ModifierSymbol, 4> modifierSymbols{{
    {Modifier::control, u'\u2303'},
    {Modifier::option, u'\u2325'},
    {Modifier::shift, u'\u21E7'},
    {Modifier::command, u'\u2318'},
}};

// Takes the modifiers first, so that the reserved list below reads in the order a chord is spoken.
KeyChord chord(KeyChord::Modifiers modifiers, KeyChord::Key key) {
    return KeyChord(std::move(key), modifiers);
}

// Takes one UTF-16 unit, so a character that needs a surrogate pair can't be given this way.
KeyChord::Key character(char16_t c) {
    return KeyChord::Key::ofCharacter(QString(QChar(c)));
}

} // namespace

// Compares only the field that the kind uses. Characters match by canonical equivalence, so "é" as
// one code point equals "e" with a combining accent; qHash normalizes the text to agree with this.
bool KeyChord::Key::operator==(const Key& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
    case Kind::character:
        return Unicode::canonicallyEqual(character, other.character);
    case Kind::function:
        return number == other.number;
    default:
        return true;
    }
}

KeyChord::KeyChord(Key k, Modifiers m)
    : key(std::move(k))
    , modifiers(m) {
    // "T" and "t" become the same key; whether Shift is held is told by the modifiers alone.
    if (key.kind == Kind::character) key.character = key.character.toLower();
    if (key.kind != Kind::character) key.character.clear();
    if (key.kind != Kind::function) key.number = 0;
}

QString KeyChord::symbol(const Key& key) {
    switch (key.kind) {
    case Kind::character:
        return key.character.toUpper();
    case Kind::function:
        return u"F"_s + QString::number(key.number);
    default:
        return QString::fromUtf16(namedKey(key.kind)->symbol);
    }
}

// Writes the modifiers in table order, whatever order they were set in: command and shift with "t"
// give "⇧⌘T".
QString KeyChord::description() const {
    QString text;
    for (const auto& m : modifierSymbols)
        if (modifiers.testFlag(m.modifier)) text += QChar(m.symbol);
    return text + symbol(key);
}

// Reads the symbol form: modifier symbols first, in any order and with repeats allowed, then
// exactly one key. "⇧⌘T" and "⌘⇧T" give the same chord. Modifiers without a key, or an empty text,
// give none.
std::optional<KeyChord> KeyChord::parse(QStringView text) {
    QStringView rest = Unicode::trimmedWhitespace(text);
    Modifiers modifiers;
    while (!rest.isEmpty()) {
        const auto it =
            std::find_if(modifierSymbols.begin(), modifierSymbols.end(),
                         [&](const ModifierSymbol& m) { return rest.front() == QChar(m.symbol); });
        if (it == modifierSymbols.end()) break;
        modifiers |= it->modifier;
        rest = rest.mid(1);
    }
    // Named keys are tried before single characters, since a symbol such as "↩" is itself one
    // character and would otherwise become a character key.
    for (const auto& n : namedKeys)
        if (Unicode::canonicallyEqual(rest, QStringView(n.symbol)))
            return KeyChord(Key::named(n.kind), modifiers);
    // Counts graphemes and not UTF-16 units, so a letter with a combining accent is still one key.
    const qsizetype characters = Unicode::graphemeCount(rest);
    // "F" alone is the letter key. "F12" is a function key, while "F21" is out of range and, being
    // longer than one character, gives none.
    if (characters > 1 && rest.front() == u'F') {
        // "F+5", "F-3", "F12": an optional sign and nothing but ASCII digits.
        if (const auto number = NumberText::parseInt64AllowingPlus(rest.mid(1));
            number && *number >= 1 && *number <= 20)
            return KeyChord(Key::functionKey(int(*number)), modifiers);
    }
    if (characters == 1) return KeyChord(Key::ofCharacter(rest.toString()), modifiers);
    return std::nullopt;
}

namespace {

struct ShownName {
    const char16_t* name;
    Kind kind;
};

// The desktop's key names beside those `displayText` writes: Qt's portable names and their long
// forms, as menus and other programs write them.
constexpr std::array<ShownName, 6> otherKeyNames{{
    {u"Enter", Kind::returnKey},
    {u"Delete", Kind::forwardDelete},
    {u"Escape", Kind::escape},
    {u"PageUp", Kind::pageUp},
    {u"PageDown", Kind::pageDown},
    {u"PgDn", Kind::pageDown},
}};

struct ShownModifier {
    const char16_t* name;
    Modifier modifier;
};

// Ctrl is ⌘ and Meta (Super) is ⌃ on Linux, as the text form maps them.
constexpr std::array<ShownModifier, 6> shownModifiers{{
    {u"Ctrl", Modifier::command},
    {u"Control", Modifier::command},
    {u"Alt", Modifier::option},
    {u"Shift", Modifier::shift},
    {u"Meta", Modifier::control},
    {u"Super", Modifier::control},
}};

// Finds the key of a desktop text once its modifiers are gone: names in any letter case, then F1
// to F20, then a single character.
std::optional<KeyChord::Key> shownKey(QStringView text) {
    for (const auto& n : namedKeys)
        if (text.compare(QStringView(n.linuxName), Qt::CaseInsensitive) == 0)
            return KeyChord::Key::named(n.kind);
    for (const auto& n : otherKeyNames)
        if (text.compare(QStringView(n.name), Qt::CaseInsensitive) == 0) return KeyChord::Key::named(n.kind);
    if (text.size() > 1 && (text.front() == u'F' || text.front() == u'f')) {
        const QStringView digits = text.mid(1);
        // Unlike parse, this form takes no sign: "F5" and "f5" are read, "F+5" is not.
        const bool allDigits =
            std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (const auto number = NumberText::parseInt64(digits);
            allDigits && number && *number >= 1 && *number <= 20)
            return KeyChord::Key::functionKey(int(*number));
    }
    // A lone white-space character is refused; the space key is written by its name, "Space".
    if (Unicode::graphemeCount(text) == 1 && !Unicode::trimmedWhitespace(text).isEmpty())
        return KeyChord::Key::ofCharacter(text.toString());
    return std::nullopt;
}

} // namespace

// Strips modifier names from the front until none is left. "Ctrl+Shift++" loses "Ctrl+", then
// "Shift+", and the remaining "+" is the key. Modifiers may come in any order, in any letter case
// and with spaces around the plus signs.
std::optional<KeyChord> KeyChord::fromDisplayText(QStringView text) {
    QStringView rest = Unicode::trimmedWhitespace(text);
    Modifiers modifiers;
    // Each modifier's name and its "+"; what is left is the key, which may itself be "+".
    for (bool more = true; more;) {
        more = false;
        for (const auto& m : shownModifiers) {
            const QStringView name(m.name);
            if (!rest.startsWith(name, Qt::CaseInsensitive)) continue;
            const QStringView after = Unicode::trimmedWhitespace(rest.mid(name.size()));
            // Something must follow the "+", else the name is not taken as a modifier: "Ctrl+"
            // stays whole, matches no key and gives none.
            if (!after.startsWith(u'+') || after.size() < 2) continue;
            modifiers |= m.modifier;
            rest = Unicode::trimmedWhitespace(after.mid(1));
            more = true;
            // Starts over at the top of the table, because the next modifier may stand in an
            // earlier row.
            break;
        }
    }
    if (rest.isEmpty()) return std::nullopt;
    const auto key = shownKey(rest);
    if (!key) return std::nullopt;
    return KeyChord(*key, modifiers);
}

std::expected<KeyChord, KeymapError> KeyChord::fromJson(const QJsonValue& value) {
    if (!value.isString()) return std::unexpected(KeymapError{u"A shortcut must be a text."_s});
    // Only the symbol form is accepted here; a desktop text such as "Ctrl+T" ends in the error
    // below.
    if (auto chord = parse(value.toString())) return *chord;
    return std::unexpected(KeymapError{u"Not a shortcut: "_s + value.toString()});
}

// Built once, at the first call. A lookup matches the exact modifiers: "⌘Q" is in the set, "⇧⌘Q"
// is not. Letter case makes no difference, as the constructor has lowered it on both sides.
const QSet<KeyChord>& KeyChord::reservedBySystem() {
    static const QSet<KeyChord> reserved = [] {
        const Modifiers command = Modifier::command;
        const Modifiers control = Modifier::control;
        const Modifiers option = Modifier::option;
        QSet<KeyChord> set{
            // The application-wide chords every desktop keeps (⌘ is Ctrl on Linux).
            chord(command, character(u'q')), chord(command, character(u'h')), chord(command, character(u'm')),
            chord(command, character(u',')), // ⌘Space (Ctrl+Space) stays free: completion's alternate
            chord(command, Key::named(Kind::tab)), chord(command, character(u'`')),
            chord(command, character(u'c')), chord(command, character(u'v')), chord(command, character(u'x')),
            chord(command, character(u'z')), chord(command, character(u'a')), chord(command, character(u's')),
            chord(command, character(u'o')), chord(command, character(u'w')), chord(command, character(u'p')),
            // What Linux desktops (GNOME, KDE Plasma, Xfce) take before the window sees it.
            chord(option, Key::named(Kind::tab)),                   // Alt+Tab: switch windows
            chord(option | Modifier::shift, Key::named(Kind::tab)), // Alt+Shift+Tab
            chord(option, character(u'`')),                         // Alt+`: windows of one application
            chord(option, Key::functionKey(2)),                     // Alt+F2: run a command
            chord(option, Key::functionKey(4)),                     // Alt+F4: close the window
            chord(control, Key::named(Kind::tab)),                  // Super+Tab: switch applications
            chord(control, Key::named(Kind::space)),                // Super+Space: input source
            chord(control, character(u'l')),                        // Super+L: lock the screen
            chord(control, character(u'd')),                        // Super+D: show the desktop
            chord(control, character(u'a')),                        // Super+A: applications
            chord(control, Key::named(Kind::up)),                   // Super+arrows: tile the window
            chord(control, Key::named(Kind::down)), chord(control, Key::named(Kind::left)),
            chord(control, Key::named(Kind::right)),
            chord(option | Modifier::command, character(u't')),                 // Ctrl+Alt+T: terminal
            chord(option | Modifier::command, Key::named(Kind::forwardDelete)), // Ctrl+Alt+Del: log out
        };
        // Ctrl+Alt+F1 to F12: switching virtual terminals.
        for (int n = 1; n <= 12; ++n)
            set.insert(chord(option | Modifier::command, Key::functionKey(n)));
        return set;
    }();
    return reserved;
}

// True for keys that type or edit text with no modifier but Shift. "A" and Shift+Tab count; "⌘A",
// Escape, arrows, function keys and the forward delete key do not.
bool KeyChord::isPlainTyping() const {
    if ((modifiers & ~Modifiers(Modifier::shift)) != Modifiers()) return false;
    switch (key.kind) {
    case Kind::character:
    case Kind::returnKey:
    case Kind::deleteKey:
    case Kind::tab:
    case Kind::space:
        return true;
    default:
        return false;
    }
}

// Has to stay the exact inverse of fromQtModifiers, or a chord would change on its way through Qt.
Qt::KeyboardModifiers KeyChord::qtModifiers(Modifiers m) {
    Qt::KeyboardModifiers result;
    if (m.testFlag(Modifier::command)) result |= Qt::ControlModifier;
    if (m.testFlag(Modifier::control)) result |= Qt::MetaModifier;
    if (m.testFlag(Modifier::option)) result |= Qt::AltModifier;
    if (m.testFlag(Modifier::shift)) result |= Qt::ShiftModifier;
    return result;
}

// Other Qt flags, such as the keypad's, are dropped, so a digit on the keypad gives the same chord
// as the one in the main row.
KeyChord::Modifiers KeyChord::fromQtModifiers(Qt::KeyboardModifiers m) {
    Modifiers result;
    if (m.testFlag(Qt::ControlModifier)) result |= Modifier::command;
    if (m.testFlag(Qt::MetaModifier)) result |= Modifier::control;
    if (m.testFlag(Qt::AltModifier)) result |= Modifier::option;
    if (m.testFlag(Qt::ShiftModifier)) result |= Modifier::shift;
    return result;
}

std::optional<QKeyCombination> KeyChord::qtKeyCombination() const {
    const Qt::KeyboardModifiers mods = qtModifiers(modifiers);
    switch (key.kind) {
    case Kind::character: {
        // Qt names a printable key by the code point of its upper-case form.
        const QString upper = key.character.toUpper();
        const QList<uint> points = upper.toUcs4();
        // The upper-case form can be longer than the key: "ß" becomes "SS", two code points, and
        // has no Qt key.
        if (points.size() != 1) return std::nullopt;
        return QKeyCombination(mods, Qt::Key(points.front()));
    }
    case Kind::function:
        if (key.number < 1 || key.number > 35) return std::nullopt;
        // Qt numbers its function keys without gaps from F1 to F35, so number 5 is Key_F1 + 4,
        // which is Key_F5.
        return QKeyCombination(mods, Qt::Key(Qt::Key_F1 + key.number - 1));
    default:
        return QKeyCombination(mods, namedKey(key.kind)->qtKey);
    }
}

// Special cases come first, then the named keys, function keys and printable characters. A key
// that fits none of them, such as a modifier pressed alone, gives none.
std::optional<KeyChord> KeyChord::fromQt(QKeyCombination combination) {
    Modifiers mods = fromQtModifiers(combination.keyboardModifiers());
    const int code = int(combination.key());
    // Qt reports Shift+Tab as a key of its own. Turning it back into Tab with Shift makes it equal
    // to the chord read from text.
    if (code == Qt::Key_Backtab) return KeyChord(Key::named(Kind::tab), mods | Modifier::shift);
    // The keypad's Enter shares the chord of Return; going back through qtKeyCombination gives
    // Key_Return.
    if (code == Qt::Key_Enter) return KeyChord(Key::named(Kind::returnKey), mods);
    for (const auto& n : namedKeys)
        if (code == n.qtKey) return KeyChord(Key::named(n.kind), mods);
    if (code >= Qt::Key_F1 && code <= Qt::Key_F35)
        return KeyChord(Key::functionKey(code - Qt::Key_F1 + 1), mods);
    // Printable keys are their code points; Qt's special keys start at 0x01000000.
    if (code > 0x20 && code < 0x110000 && !(code >= 0xD800 && code <= 0xDFFF)) {
        // Key_A is 0x41 and arrives as "A"; the constructor lowers it to "a". Space, 0x20, was
        // already matched as a named key, and surrogate values are left out because they are not
        // characters.
        const char32_t point = char32_t(code);
        return KeyChord(Key::ofCharacter(QString::fromUcs4(&point, 1)), mods);
    }
    return std::nullopt;
}

// Command and shift with "t" give "Ctrl+Shift+T", which fromDisplayText reads back to the same
// chord.
QString KeyChord::displayText() const {
    QString text;
    // Qt's own order on Linux, so the settings read like the menus.
    if (modifiers.testFlag(Modifier::control)) text += u"Meta+"_s;
    if (modifiers.testFlag(Modifier::command)) text += u"Ctrl+"_s;
    if (modifiers.testFlag(Modifier::option)) text += u"Alt+"_s;
    if (modifiers.testFlag(Modifier::shift)) text += u"Shift+"_s;
    switch (key.kind) {
    case Kind::character:
    case Kind::function:
        return text + symbol(key);
    default:
        return text + QString::fromUtf16(namedKey(key.kind)->linuxName);
    }
}

// Equal keys must hash alike, so a character is hashed in its composed form: both spellings of "é"
// land in the same bucket. Only the fields that operator== compares go in.
size_t qHash(const KeyChord::Key& key, size_t seed) {
    switch (key.kind) {
    case Kind::character:
        return qHashMulti(seed, int(key.kind), key.character.normalized(QString::NormalizationForm_C));
    case Kind::function:
        return qHashMulti(seed, int(key.kind), key.number);
    default:
        return qHashMulti(seed, int(key.kind));
    }
}

// Mixes the key's own hash with the modifier bits, so "⌘T" and "⌥T" normally hash apart.
size_t qHash(const KeyChord& chord, size_t seed) {
    return qHashMulti(seed, chord.key, chord.modifiers.toInt());
}

} // namespace orvek
