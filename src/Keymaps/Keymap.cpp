/*
 * Resolves which chord triggers which command by laying the user's overrides over a preset. An
 * override holding no chord means the command is deliberately unbound, which differs from having
 * no override, where the preset decides. Lookups, conflict checks and edits go through that one
 * rule. Two stored forms exist: exported() and imported() handle a keymap file and tolerate single
 * bad entries, while toJson() and fromJson() handle a compact form that is rejected whole on the
 * first error.
 */
#include "Keymaps/Keymap.h"

#include "Keymaps/ShortcutRules.h"
#include "Persistence/ImportFile.h"
#include "Persistence/JsonWriter.h"
#include "TextKit/Unicode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

KeymapError fileError(const QString& why) {
    return KeymapError{u"The file can't be read as a keymap: "_s + why};
}

// Names from a file are shown in errors; a hostile one must not flood the alert.
QString shown(const QString& name) {
    constexpr qsizetype limit = 60;
    // Counts user-perceived characters, so the cut never splits a combined one; a name of 61
    // becomes its first 60 and an ellipsis.
    if (Unicode::graphemeCount(name) <= limit) return name;
    return Unicode::graphemePrefix(name, limit).toString() + u"\u2026"_s;
}

} // namespace

std::optional<KeyChord> Keymap::chord(KeyCommand command) const {
    // Returns the override even when it is nullopt; falling on to the preset here would bring back
    // a chord the user removed.
    if (const auto it = overrides.find(command); it != overrides.end()) return it->second;
    return binding(preset, command);
}

std::vector<std::pair<KeyCommand, std::optional<KeyChord>>> Keymap::bindings() const {
    std::vector<std::pair<KeyCommand, std::optional<KeyChord>>> result;
    result.reserve(keyCommandCount);
    for (const KeyCommand command : allKeyCommands())
        result.emplace_back(command, chord(command));
    return result;
}

// Two passes, so a main chord wins over an alternate even when the alternate belongs to an earlier
// command. Within a pass the first command in declaration order wins. Without a scope, all
// commands are considered.
std::optional<KeyCommand> Keymap::command(const KeyChord& wanted,
                                          std::optional<KeyCommandScope> inScope) const {
    for (const KeyCommand command : allKeyCommands()) {
        if (inScope && scope(command) != *inScope) continue;
        if (const auto c = chord(command); c && *c == wanted) return command;
    }
    for (const KeyCommand command : allKeyCommands()) {
        if (inScope && scope(command) != *inScope) continue;
        if (alternates(command).contains(wanted)) return command;
    }
    return std::nullopt;
}

QList<KeyChord> Keymap::alternates(KeyCommand command) const {
    // Any override, including an unbinding one, drops the preset's alternates too; otherwise the
    // old extra keys would still trigger a rebound command.
    if (overrides.contains(command)) return {};
    // Qualified because the member function of the same name hides the free one.
    const auto& table = orvek::alternates(preset);
    const auto it = table.find(command);
    return it == table.end() ? QList<KeyChord>{} : it->second;
}

// Groups by main chord across both scopes; alternates and unbound commands don't count. If two
// commands hold ⌘K and one holds ⌘L, only ⌘K remains, with its two commands in declaration order.
QHash<KeyChord, QList<KeyCommand>> Keymap::conflicts() const {
    QHash<KeyChord, QList<KeyCommand>> grouped;
    for (const auto& [command, c] : bindings())
        if (c) grouped[*c].append(command);
    for (auto it = grouped.begin(); it != grouped.end();) {
        if (it->size() < 2)
            it = grouped.erase(it);
        else
            ++it;
    }
    return grouped;
}

QList<KeyCommand> Keymap::commands(const KeyChord& wanted, KeyCommand except) const {
    QList<KeyCommand> result;
    for (const auto& [command, c] : bindings())
        if (command != except && c && *c == wanted) result.append(command);
    return result;
}

bool Keymap::isCustomised(KeyCommand command) const {
    const auto it = overrides.find(command);
    if (it == overrides.end()) return false;
    // An override can equal the preset's chord, since fromJson() stores what it reads; such an
    // entry doesn't count as customised.
    return it->second != binding(preset, command);
}

// Passing nullopt unbinds the command. A value equal to the preset's is stored as no override, so
// the command follows later preset changes. Other commands holding the same chord are left alone
// and show up in conflicts().
void Keymap::bind(KeyCommand command, const std::optional<KeyChord>& c) {
    const auto presetChord = binding(preset, command);
    if (c == presetChord)
        overrides.erase(command);
    else
        overrides[command] = c;
}

void Keymap::use(KeymapPreset newPreset) {
    // Must be set before the pruning, which compares against the new preset. Overrides that now
    // match it are dropped for good: switching back gives the old preset's chord, not the former
    // override.
    preset = newPreset;
    std::erase_if(overrides, [&](const auto& entry) { return entry.second == binding(preset, entry.first); });
}

QByteArray Keymap::exported() const {
    QJsonObject entries;
    for (const auto& [command, c] : overrides)
        entries.insert(rawValue(command), c ? c->description() : QString());
    QJsonObject file;
    file.insert(u"bindings"_s, entries);
    file.insert(u"format"_s, 1);
    file.insert(u"preset"_s, rawValue(preset));
    return JsonWriter::pretty(file);
}

std::expected<KeymapImport, KeymapError> Keymap::imported(const QByteArray& bytes) {
    const auto read = ImportFile::object(bytes, maxFileSize, {u"preset"_s, u"bindings"_s});
    if (!read) return std::unexpected(fileError(read.error()));
    const QJsonObject& file = *read;
    const QJsonValue presetValue = file.value(u"preset"_s);
    if (!presetValue.isString()) return std::unexpected(fileError(u"\u201Cpreset\u201D isn't a text."_s));
    const auto preset = keymapPresetFromRawValue(presetValue.toString());
    if (!preset) return std::unexpected(fileError(u"\u201Cpreset\u201D names no known keymap."_s));
    const QJsonValue bindingsValue = file.value(u"bindings"_s);
    if (!bindingsValue.isObject())
        return std::unexpected(fileError(u"\u201Cbindings\u201D isn't an object."_s));
    const QJsonObject entries = bindingsValue.toObject();
    QStringList names = entries.keys();
    // Types are checked for all entries before any is applied, so a value that isn't a string
    // fails the import, whereas an unknown name or unreadable chord later only adds to the skipped
    // list.
    for (const QString& name : names)
        if (!entries.value(name).isString())
            return std::unexpected(
                fileError(u"the binding \u201C"_s + shown(name) + u"\u201D isn't a text."_s));
    // A fixed order matters because the rule check below sees the keymap as built so far.
    std::sort(names.begin(), names.end());

    KeymapImport result;
    result.keymap.preset = *preset;
    for (const QString& name : names) {
        const QString text = entries.value(name).toString();
        const auto command = keyCommandFromRawValue(name);
        if (!command) {
            result.skipped.append(name + u": no command has this name."_s);
            continue;
        }
        const auto presetChord = binding(*preset, *command);
        if (text.isEmpty()) {
            // An unbinding is recorded only if the preset binds the command; otherwise there is
            // nothing to remove.
            if (presetChord)
                result.keymap.overrides[*command] = std::nullopt;
            else
                result.keymap.overrides.erase(*command);
            continue;
        }
        // The symbol form the file is written in, or the form the window shows chords in, which is
        // what a user copies from a menu.
        auto c = KeyChord::parse(text);
        if (!c) c = KeyChord::fromDisplayText(text);
        if (!c) {
            result.skipped.append(name + u": \u201C"_s + text +
                                  u"\u201D isn't a shortcut; write it as Ctrl+Alt+K or \u2325\u2318K."_s);
            continue;
        }
        // Comes before the rule check, so a file repeating the preset's own chord is never
        // refused.
        if (c == presetChord) {
            result.keymap.overrides.erase(*command);
            continue;
        }
        // A file binds only what the keyboard settings would: a chord the desktop keeps, or one that
        // would type text, is left out with the settings' reason.
        if (const auto verdict = ShortcutRules::check(*c, *command, result.keymap);
            verdict.kind == ShortcutRules::Verdict::Kind::refused) {
            result.skipped.append(name + u": "_s + verdict.reason);
            continue;
        }
        result.keymap.overrides[*command] = *c;
    }
    return result;
}

QJsonObject Keymap::toJson() const {
    // A flat list alternating command and chord, with null for unbound: two overrides give four
    // elements.
    QJsonArray list;
    for (const auto& [command, c] : overrides) {
        list.append(rawValue(command));
        list.append(c ? c->toJson() : QJsonValue(QJsonValue::Null));
    }
    return QJsonObject{{u"preset"_s, rawValue(preset)}, {u"overrides"_s, list}};
}

std::expected<Keymap, KeymapError> Keymap::fromJson(const QJsonObject& object) {
    const auto preset = keymapPresetFromRawValue(object.value(u"preset"_s).toString());
    // toString() gives an empty string for a value of another type, so the type is tested as well.
    if (!object.value(u"preset"_s).isString() || !preset)
        return std::unexpected(KeymapError{u"The keymap names no known preset."_s});
    const QJsonValue listValue = object.value(u"overrides"_s);
    if (!listValue.isArray()) return std::unexpected(KeymapError{u"The keymap's overrides aren't a list."_s});
    const QJsonArray list = listValue.toArray();
    // An even length is what keeps the i + 1 accesses below in range.
    if (list.size() % 2 != 0)
        return std::unexpected(KeymapError{u"The keymap's overrides aren't in pairs."_s});
    Keymap keymap;
    keymap.preset = *preset;
    for (qsizetype i = 0; i < list.size(); i += 2) {
        const auto command = keyCommandFromRawValue(list.at(i).toString());
        if (!list.at(i).isString() || !command)
            return std::unexpected(KeymapError{u"The keymap names an unknown command."_s});
        // Null is handled before the chord parser because it stands for an unbound command.
        if (list.at(i + 1).isNull()) {
            keymap.overrides[*command] = std::nullopt;
            continue;
        }
        auto c = KeyChord::fromJson(list.at(i + 1));
        if (!c) return std::unexpected(c.error());
        // If a command appears twice, the later pair replaces the earlier.
        keymap.overrides[*command] = *c;
    }
    return keymap;
}

} // namespace orvek
