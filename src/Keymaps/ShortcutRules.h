#pragma once
// What the keyboard settings allow: whether a typed chord may be bound to a command, and which
// commands a search text lists. Pure; shown chords are in the desktop's form ("Ctrl+Shift+F").

#include "Keymaps/KeyChord.h"
#include "Keymaps/KeyCommand.h"
#include "Keymaps/Keymap.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

namespace orvek::ShortcutRules {

struct Verdict {
    enum class Kind { conflict, refused, ok };
    Kind kind = Kind::ok;
    // conflict: the other commands that use the chord already, in declaration order.
    QList<KeyCommand> others;
    // refused: the reason, worded for the user.
    QString reason;

    static Verdict conflictWith(QList<KeyCommand> commands) {
        return {Kind::conflict, std::move(commands), {}};
    }
    static Verdict refusedFor(QString why) { return {Kind::refused, {}, std::move(why)}; }
    static Verdict accepted() { return {}; }
    bool operator==(const Verdict&) const = default;
};

// The verdict on binding the chord to the command: refused when the desktop owns the chord or it
// would only type text; a conflict when other commands use it (the command's own chord never
// counts); otherwise ok.
Verdict check(const KeyChord& chord, KeyCommand command, const Keymap& keymap);

// The commands a search lists, in declaration order: all of them for a text of only white space;
// otherwise those whose title holds the text (case and accents ignored), whose section name holds it
// (case ignored), or whose chord does in its shown or its symbol form (case ignored).
std::vector<KeyCommand> rows(const Keymap& keymap, QStringView query);

} // namespace orvek::ShortcutRules
