/*
 * Keeps the built-in shortcut tables as symbol texts and turns them into chords the first time
 * they are asked for. build lays a preset's own entries over the shared ones, bindings keeps the
 * finished maps for the life of the program, and binding looks one command up in them. Alternates
 * have maps of their own, so a lookup can rank them after the primary chords. In the texts ⌘ is
 * Ctrl, ⌃ is Meta (Super) and ⌥ is Alt: ⌥⌘M reads Ctrl+Alt+M.
 */
#include "Keymaps/KeymapPreset.h"

#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using K = KeyCommand;

// Plain literal data, so the tables can be constexpr; the text becomes a KeyChord only when build
// runs.
struct Entry {
    KeyCommand command;
    const char16_t* chord;
};

// Every preset has these.
constexpr Entry shared[] = {
    {K::runStatement, u"⌘↩"}, {K::toggleComment, u"⌘/"},    {K::blockComment, u"⌥⌘/"},
    {K::complete, u"⌃Space"}, {K::quickFix, u"⌥↩"},         {K::actualPlan, u"⌥⌘M"},
    {K::statistics, u"⌥⌘I"},  {K::reopenClosedTab, u"⇧⌘T"}, {K::splitRight, u"⌘\\"},
    {K::wordWrap, u"⌥Z"},     {K::schemaCompare, u"⌥⌘D"},   {K::profiler, u"⌥⌘P"},
    {K::joinLines, u"⌃⇧J"},   {K::toggleAIPanel, u"⇧⌘A"},
};

constexpr Entry orvekOwn[] = {
    {K::runScript, u"⇧⌘↩"},
    {K::runSelectionOrScript, u"F5"},
    {K::cancelQuery, u"⌘."},
    {K::parse, u"⌘F5"},
    {K::estimatedPlan, u"⌥⌘L"},
    {K::toggleResults, u"⇧⌘R"},
    {K::format, u"⇧⌘F"},
    {K::upperCase, u"⇧⌘U"},
    {K::lowerCase, u"⇧⌘L"},
    {K::duplicateLine, u"⌘D"},
    {K::deleteLine, u"⇧⌘K"},
    {K::moveLineUp, u"⌥⇧↑"},
    {K::moveLineDown, u"⌥⇧↓"},
    {K::expandSelection, u"⌃⇧↑"},
    {K::shrinkSelection, u"⌃⇧↓"},
    {K::renameSymbol, u"⇧F6"},
    {K::goToLine, u"⌘L"},
    {K::goToDefinition, u"F12"},
    {K::quickDocumentation, u"F1"},
    {K::findUsages, u"⌥F7"},
    {K::nextProblem, u"F2"},
    {K::previousProblem, u"⇧F2"},
    {K::newQueryTab, u"⌘T"},
    {K::toggleSidebar, u"⌘0"},
    {K::sqlSearch, u"⌥⇧⌘F"},
};

constexpr Entry ssmsOwn[] = {
    {K::runScript, u"⌘E"},
    {K::runSelectionOrScript, u"F5"},
    {K::cancelQuery, u"⌘."},
    {K::parse, u"⌘F5"},
    {K::estimatedPlan, u"⌘L"},
    {K::toggleResults, u"⌘R"},
    {K::format, u"⇧⌘F"},
    {K::upperCase, u"⇧⌘U"},
    {K::lowerCase, u"⇧⌘L"},
    {K::duplicateLine, u"⌘D"},
    {K::deleteLine, u"⇧⌘K"},
    {K::moveLineUp, u"⌥↑"},
    {K::moveLineDown, u"⌥↓"},
    {K::expandSelection, u"⌥⇧="},
    {K::shrinkSelection, u"⌥⇧-"},
    {K::renameSymbol, u"F2"},
    {K::goToLine, u"⌘G"},
    {K::goToDefinition, u"F12"},
    {K::quickDocumentation, u"⌥F1"},
    {K::findUsages, u"⇧F12"},
    {K::nextProblem, u"⌃⇧F12"},
    {K::previousProblem, u"⌃⇧F11"},
    {K::newQueryTab, u"⌘N"},
    {K::toggleSidebar, u"F8"},
    {K::sqlSearch, u"⌥⇧⌘F"},
};

// Binds toggleCase where the orvek and ssms tables bind upperCase and lowerCase, and has no entry
// for runSelectionOrScript or parse. A command in neither this table nor the shared one starts
// unbound.
constexpr Entry jetbrainsOwn[] = {
    {K::runScript, u"⇧⌘↩"},         {K::cancelQuery, u"⌘F2"},    {K::estimatedPlan, u"⌥⌘E"},
    {K::toggleResults, u"⌘4"},      {K::format, u"⌥⌘L"},         {K::toggleCase, u"⇧⌘U"},
    {K::duplicateLine, u"⌘D"},      {K::deleteLine, u"⌘⌫"},      {K::moveLineUp, u"⌥⇧↑"},
    {K::moveLineDown, u"⌥⇧↓"},      {K::expandSelection, u"⌥↑"}, {K::shrinkSelection, u"⌥↓"},
    {K::renameSymbol, u"⇧F6"},      {K::goToLine, u"⌘L"},        {K::goToDefinition, u"⌘B"},
    {K::quickDocumentation, u"F1"}, {K::findUsages, u"⌥F7"},     {K::nextProblem, u"F2"},
    {K::previousProblem, u"⇧F2"},   {K::newQueryTab, u"⇧⌘L"},    {K::toggleSidebar, u"⌘1"},
    {K::sqlSearch, u"⇧⌘F"},
};

// lowerCase has no entry although upperCase has one, so binding(vscode, lowerCase) gives nullopt.
constexpr Entry vscodeOwn[] = {
    {K::runScript, u"⇧⌘E"},        {K::runSelectionOrScript, u"F5"},
    {K::cancelQuery, u"⌥⌘."},      {K::parse, u"⌘F5"},
    {K::estimatedPlan, u"⌘L"},     {K::toggleResults, u"⇧⌘R"},
    {K::format, u"⌥⇧F"},           {K::upperCase, u"⇧⌘U"},
    {K::duplicateLine, u"⌥⇧↓"},    {K::deleteLine, u"⇧⌘K"},
    {K::moveLineUp, u"⌥↑"},        {K::moveLineDown, u"⌥↓"},
    {K::expandSelection, u"⌃⇧⌘→"}, {K::shrinkSelection, u"⌃⇧⌘←"},
    {K::renameSymbol, u"F2"},      {K::goToLine, u"⌃G"},
    {K::goToDefinition, u"F12"},   {K::quickDocumentation, u"⌥F12"},
    {K::findUsages, u"⇧F12"},      {K::nextProblem, u"F8"},
    {K::previousProblem, u"⇧F8"},  {K::newQueryTab, u"⌘N"},
    {K::toggleSidebar, u"⌘B"},     {K::sqlSearch, u"⇧⌘F"},
};

// In a build without asserts, a text that does not parse still yields an entry, holding a default
// KeyChord.
KeyChord parsed(const char16_t* text) {
    const auto chord = KeyChord::parse(QStringView(text));
    Q_ASSERT(chord); // the tables hold only texts that parse
    return chord ? *chord : KeyChord();
}

// N is deduced from the array, so tables of different lengths need no count or end mark. The map
// is keyed by command: a chord given to two commands stays with both, and nothing here reports it.
template <std::size_t N>
std::map<KeyCommand, KeyChord> build(const Entry (&own)[N]) {
    std::map<KeyCommand, KeyChord> result;
    for (const auto& e : shared)
        result[e.command] = parsed(e.chord);
    // Runs after the shared entries because assignment replaces: a preset that lists a shared
    // command gets its own chord for it.
    for (const auto& e : own)
        result[e.command] = parsed(e.chord);
    return result;
}

} // namespace

// Keymap files store these words, so changing one makes files already written with it unreadable
// as that preset.
QString rawValue(KeymapPreset preset) {
    switch (preset) {
    case KeymapPreset::orvek:
        return u"orvek"_s;
    case KeymapPreset::ssms:
        return u"ssms"_s;
    case KeymapPreset::jetbrains:
        return u"jetbrains"_s;
    case KeymapPreset::vscode:
        return u"vscode"_s;
    }
    return {};
}

// Inverts rawValue by trying each listed preset, so the two can't drift apart; a new preset must
// also join allKeymapPresets to be read back. The match is exact: "ssms" is found, "SSMS" and an
// empty text are not.
std::optional<KeymapPreset> keymapPresetFromRawValue(QStringView raw) {
    for (const KeymapPreset preset : allKeymapPresets)
        if (raw == rawValue(preset)) return preset;
    return std::nullopt;
}

// For display only; files hold rawValue, so this wording can change freely.
QString title(KeymapPreset preset) {
    switch (preset) {
    case KeymapPreset::orvek:
        return u"Orvek (default)"_s;
    case KeymapPreset::ssms:
        return u"SQL Server Management Studio"_s;
    case KeymapPreset::jetbrains:
        return u"JetBrains (DataGrip, Rider)"_s;
    case KeymapPreset::vscode:
        return u"VS Code / Azure Data Studio"_s;
    }
    return {};
}

// The wording has to follow the tables: the Ctrl+Alt+M named for ssms is actualPlan's ⌥⌘M among
// the shared entries.
QString note(KeymapPreset preset) {
    switch (preset) {
    case KeymapPreset::orvek:
        return u"The shortcuts Orvek has always used."_s;
    case KeymapPreset::ssms:
        return u"SSMS's Ctrl shortcuts. Ctrl+M (actual plan) is Ctrl+Alt+M because Ctrl+M is reserved; "
               u"two-step chords such as Ctrl+K, Ctrl+C use their single-key equivalents."_s;
    case KeymapPreset::jetbrains:
        return u"DataGrip and Rider's Linux keymap."_s;
    case KeymapPreset::vscode:
        return u"VS Code's and Azure Data Studio's Linux keymap. Two-step chords use single-key "
               u"equivalents."_s;
    }
    return {};
}

const std::map<KeyCommand, KeyChord>& bindings(KeymapPreset preset) {
    // Built once, on the first call, so returned references stay valid. The order must be that of
    // the enum, whose value is the index: jetbrains is 2 and takes the third map.
    static const std::array<std::map<KeyCommand, KeyChord>, 4> tables{build(orvekOwn), build(ssmsOwn),
                                                                      build(jetbrainsOwn), build(vscodeOwn)};
    return tables[std::size_t(preset)];
}

const std::map<KeyCommand, QList<KeyChord>>& alternates(KeymapPreset preset) {
    // ⌃Space (Super+Space) is the desktop's input-source switch on Linux and never reaches the
    // window, so every preset also completes on ⌘Space (Ctrl+Space).
    static const std::map<KeyCommand, QList<KeyChord>> withQuickFix{
        {KeyCommand::quickFix, QList<KeyChord>{parsed(u"⌘.")}},
        {KeyCommand::complete, QList<KeyChord>{parsed(u"⌘Space")}}};
    static const std::map<KeyCommand, QList<KeyChord>> completeOnly{
        {KeyCommand::complete, QList<KeyChord>{parsed(u"⌘Space")}}};
    // In orvek and ssms ⌘. is already cancelQuery's primary chord, so as quickFix's alternate it
    // counts only where that binding doesn't, for example once the user has moved cancelQuery.
    switch (preset) {
    case KeymapPreset::orvek:
    case KeymapPreset::ssms:
        return withQuickFix;
    case KeymapPreset::jetbrains:
    case KeymapPreset::vscode:
        break;
    }
    return completeOnly;
}

// Looks at primary chords only; an alternate such as ⌘Space for complete is not found here.
std::optional<KeyChord> binding(KeymapPreset preset, KeyCommand command) {
    const auto& table = bindings(preset);
    const auto it = table.find(command);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

} // namespace orvek
