/*
 * Judges a chord the user wants to bind and filters the command list by a search text, both
 * against the keymap passed in and without changing it.
 */
#include "Keymaps/ShortcutRules.h"

#include "TextKit/Unicode.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::ShortcutRules {

Verdict check(const KeyChord& chord, KeyCommand command, const Keymap& keymap) {
    // Refusals come before the conflict test, so a chord that can't be bound at all is never
    // reported as merely taken.
    if (KeyChord::reservedBySystem().contains(chord))
        return Verdict::refusedFor(chord.displayText() +
                                   u" belongs to the desktop (or every app's Edit and File menus)."_s);
    if (chord.isPlainTyping())
        return Verdict::refusedFor(chord.displayText() + u" types a character; add Ctrl, Meta or Alt."_s);
    QList<KeyCommand> others = keymap.commands(chord, command);
    if (!others.isEmpty()) return Verdict::conflictWith(std::move(others));
    return Verdict::accepted();
}

std::vector<KeyCommand> rows(const Keymap& keymap, QStringView query) {
    const QStringView text = Unicode::trimmedWhitespace(query);
    std::vector<KeyCommand> result;
    if (text.isEmpty()) {
        const auto& all = allKeyCommands();
        return {all.begin(), all.end()};
    }
    // Titles are compared without accents, section names and chords with them, hence two folded
    // forms.
    const QString plain = text.toString().toCaseFolded();
    const QString bare = Unicode::foldedWithoutAccents(text.toString());
    for (const KeyCommand command : allKeyCommands()) {
        bool found = Unicode::foldedWithoutAccents(title(command)).contains(bare) ||
                     rawValue(category(command)).toCaseFolded().contains(plain);
        if (!found) {
            // An unbound command can be found only by title or section. "f5" matches both F5 and
            // Ctrl+F5, as any part of the chord's text counts.
            if (const auto chord = keymap.chord(command))
                found = chord->displayText().toCaseFolded().contains(plain) ||
                        chord->description().toCaseFolded().contains(plain);
        }
        if (found) result.push_back(command);
    }
    return result;
}

} // namespace orvek::ShortcutRules
