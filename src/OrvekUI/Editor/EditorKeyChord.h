#pragma once
// The key chord of a key event, as the keymap and the chord recorder see it.

#include "Keymaps/KeyChord.h"

#include <optional>

class QKeyEvent;

namespace orvek::EditorKeyChord {

// None for events that cannot be bound (a lone modifier, line breaks and tabs typed as text). Qt
// reports a shifted symbol by what it types (Shift+= arrives as "+"): it is mapped back to its
// key on the US layout, so presets' ⌥⇧= and ⌥⇧- are reachable.
std::optional<KeyChord> fromEvent(const QKeyEvent& event);

// The unshifted key of a shifted symbol on the US layout ("+" gives "="), or the character itself.
QChar unshifted(QChar symbol);

} // namespace orvek::EditorKeyChord
