#pragma once
// One key pressed with a set of modifier keys. The text form uses the symbols ⌃ ⌥ ⇧ ⌘ (fixed in that
// order) and is what keymap files and the preset tables hold; on Linux ⌘ is the Ctrl key, ⌃ the
// Meta (Super) key and ⌥ the Alt key, so the files stay exchangeable between platforms.

#include "Keymaps/KeymapError.h"

#include <QFlags>
#include <QHashFunctions>
#include <QJsonValue>
#include <QKeyCombination>
#include <QSet>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <expected>
#include <optional>

namespace orvek {

struct KeyChord {
    struct Key {
        // "return" and "delete" are C++ keywords, hence returnKey and deleteKey.
        enum class Kind : std::uint8_t {
            character,
            function,
            returnKey,
            deleteKey,
            forwardDelete,
            escape,
            tab,
            space,
            up,
            down,
            left,
            right,
            home,
            end,
            pageUp,
            pageDown,
        };

        Kind kind = Kind::character;
        QString character; // one user-perceived character, for `character`
        int number = 0;    // the function-key number, for `function`

        static Key named(Kind kind) { return Key{kind, {}, 0}; }
        static Key ofCharacter(const QString& c) { return Key{Kind::character, c, 0}; }
        static Key functionKey(int n) { return Key{Kind::function, {}, n}; }

        // Characters compare under canonical equivalence; other payloads exactly.
        bool operator==(const Key& other) const;
    };

    enum class Modifier : std::uint8_t {
        control = 1,
        option = 2,
        shift = 4,
        command = 8,
    };
    Q_DECLARE_FLAGS(Modifiers, Modifier)

    Key key;
    Modifiers modifiers;

    KeyChord() = default;
    // A character key is held in its lower-case mapping.
    KeyChord(Key key, Modifiers modifiers);

    // The parser: the chord of a text form, or none.
    static std::optional<KeyChord> parse(QStringView text);
    // The chord of the form the Linux desktop shows, as `displayText` writes it and as users copy it
    // from menus: modifier names joined to the key by "+" ("Ctrl+Alt+K", "Meta+Space",
    // "Ctrl+Shift+Return", "Ctrl++"), names and keys in any letter case, Qt's other key names too
    // ("Enter", "Delete", "Escape", "PageUp"). None for anything else.
    static std::optional<KeyChord> fromDisplayText(QStringView text);

    // The text form, for example ⇧⌘↩, ⌃Space, ⌥F7, ⌘S.
    QString description() const;
    // The symbol of a key: the character upper-cased, "F" and the number, or ↩ ⌫ ⌦ ⎋ ⇥ Space ↑ ↓ ← → ↖ ↘ ⇞ ⇟.
    static QString symbol(const Key& key);

    // Chords the desktop takes for itself, which the keyboard settings refuse to record.
    static const QSet<KeyChord>& reservedBySystem();

    // Whether pressing the chord would just type text.
    bool isPlainTyping() const;

    // The coded form: the text form as one JSON string.
    QJsonValue toJson() const { return description(); }
    static std::expected<KeyChord, KeymapError> fromJson(const QJsonValue& value);

    // Linux: ⌘ is Ctrl, ⌃ is Meta, ⌥ is Alt, ⇧ is Shift.
    static Qt::KeyboardModifiers qtModifiers(Modifiers modifiers);
    static Modifiers fromQtModifiers(Qt::KeyboardModifiers modifiers);
    // The Qt key combination of the chord, for menus and shortcuts; none for a character that has no
    // single Qt key code.
    std::optional<QKeyCombination> qtKeyCombination() const;
    // The chord of a key event's combination; none for keys that make no chord (a lone modifier, keys
    // outside the table). Backtab is Shift+Tab, the keypad's Enter is Return.
    static std::optional<KeyChord> fromQt(QKeyCombination combination);
    // The form the Linux desktop shows, "Ctrl+Shift+F", "Meta+Space", "Alt+F7".
    QString displayText() const;

    bool operator==(const KeyChord& other) const = default;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KeyChord::Modifiers)

size_t qHash(const KeyChord::Key& key, size_t seed = 0);
size_t qHash(const KeyChord& chord, size_t seed = 0);

} // namespace orvek
