#pragma once
// What the user presses: a preset plus the user's overrides. An override is kept only where it differs
// from the preset, so switching presets or importing a file never stores the preset's own bindings.

#include "Keymaps/KeyChord.h"
#include "Keymaps/KeyCommand.h"
#include "Keymaps/KeymapError.h"
#include "Keymaps/KeymapPreset.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <expected>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

struct KeymapImport;

struct Keymap {
    KeymapPreset preset = KeymapPreset::orvek;
    // A command with a chord is rebound; with none it is unbound although the preset binds it.
    std::map<KeyCommand, std::optional<KeyChord>> overrides;

    // The largest keymap file read; a real one is a few kilobytes.
    static constexpr qsizetype maxFileSize = 1024 * 1024;

    // The command's effective chord.
    std::optional<KeyChord> chord(KeyCommand command) const;
    // Every command with its effective chord, in declaration order.
    std::vector<std::pair<KeyCommand, std::optional<KeyChord>>> bindings() const;
    // Primary bindings first, then alternates; the command declared first wins. With a scope only the
    // commands of that scope take part.
    std::optional<KeyCommand> command(const KeyChord& chord, std::optional<KeyCommandScope> scope) const;
    // The preset's alternates of the command; none once the command has an override of any kind.
    QList<KeyChord> alternates(KeyCommand command) const;
    // Chords that two or more commands share, with the commands in declaration order.
    QHash<KeyChord, QList<KeyCommand>> conflicts() const;
    // The other commands whose effective chord is `chord`.
    QList<KeyCommand> commands(const KeyChord& chord, KeyCommand except) const;
    bool isCustomised(KeyCommand command) const;

    // No chord unbinds.
    void bind(KeyCommand command, const std::optional<KeyChord>& chord);
    void reset(KeyCommand command) { overrides.erase(command); }
    void resetAll() { overrides.clear(); }
    // Switches the base preset, dropping overrides the new preset makes redundant.
    void use(KeymapPreset newPreset);

    // The keymap file: {"bindings": {command: chord text or ""}, "format": 1, "preset": raw value},
    // in the house JSON form.
    QByteArray exported() const;
    static std::expected<KeymapImport, KeymapError> imported(const QByteArray& bytes);

    // The coded form of the value on its own: {"preset": ..., "overrides": [command, chord or null, ...]}.
    QJsonObject toJson() const;
    static std::expected<Keymap, KeymapError> fromJson(const QJsonObject& object);

    bool operator==(const Keymap&) const = default;
};

struct KeymapImport {
    Keymap keymap;
    // Entries left out, each as "name: why": a name that is no command, a chord that reads in
    // neither the symbol form nor the desktop's ("Ctrl+Alt+K"), or one the keyboard settings refuse.
    QStringList skipped;
};

} // namespace orvek
