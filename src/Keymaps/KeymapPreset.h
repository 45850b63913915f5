#pragma once
// The four built-in keymaps. A preset is the base of every keymap; the user's changes are overrides on
// top of it.

#include "Keymaps/KeyChord.h"
#include "Keymaps/KeyCommand.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace orvek {

enum class KeymapPreset : std::uint8_t { orvek, ssms, jetbrains, vscode };

inline constexpr std::array<KeymapPreset, 4> allKeymapPresets{KeymapPreset::orvek, KeymapPreset::ssms,
                                                              KeymapPreset::jetbrains, KeymapPreset::vscode};

// "orvek", "ssms", "jetbrains", "vscode": written in keymap files.
QString rawValue(KeymapPreset preset);
std::optional<KeymapPreset> keymapPresetFromRawValue(QStringView raw);
QString title(KeymapPreset preset);
// The explanation shown beside the preset picker.
QString note(KeymapPreset preset);

// The preset's primary chord of each command it binds; a command missing from the map is unbound.
const std::map<KeyCommand, KeyChord>& bindings(KeymapPreset preset);
// Further chords that also invoke a command, searched after every primary binding.
const std::map<KeyCommand, QList<KeyChord>>& alternates(KeymapPreset preset);
std::optional<KeyChord> binding(KeymapPreset preset, KeyCommand command);

} // namespace orvek
