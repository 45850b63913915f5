/*
 * Holds the four presets to a binding table written out by hand, so a change to a preset has to be
 * made here too. Rows and commands are paired by position, and each chord is compared both as text
 * and as a parsed value. The other tests look for chords used twice, follow the alternate chords
 * through a Keymap, and check that raw values lead back to their commands and presets.
 */
#include "Keymaps/KeyCommand.h"
#include "Keymaps/Keymap.h"
#include "Keymaps/KeymapPreset.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// The complete binding tables; "" is unbound.
struct Row {
    // The raw value of the command. It is checked against the command at the same position in
    // allKeyCommands, so a new command needs its row at the same place.
    const char16_t* command;
    // The four chord columns are in the canonical symbol form, because they are compared with
    // description() letter by letter: "⇧⌘K" matches, "⌘⇧K" would not.
    const char16_t* orvek;
    const char16_t* ssms;
    const char16_t* jetbrains;
    const char16_t* vscode;
};

// Of the 40 rows, orvek and ssms bind 39, jetbrains 36 and vscode 38. A chord may move to another
// command between presets: ⇧⌘L is lowerCase in orvek but newQueryTab in jetbrains, which leaves
// lowerCase unbound.
const Row table[] = {
    {u"runStatement", u"⌘↩", u"⌘↩", u"⌘↩", u"⌘↩"},
    {u"runScript", u"⇧⌘↩", u"⌘E", u"⇧⌘↩", u"⇧⌘E"},
    {u"runSelectionOrScript", u"F5", u"F5", u"", u"F5"},
    {u"cancelQuery", u"⌘.", u"⌘.", u"⌘F2", u"⌥⌘."},
    {u"parse", u"⌘F5", u"⌘F5", u"", u"⌘F5"},
    {u"estimatedPlan", u"⌥⌘L", u"⌘L", u"⌥⌘E", u"⌘L"},
    {u"actualPlan", u"⌥⌘M", u"⌥⌘M", u"⌥⌘M", u"⌥⌘M"},
    {u"statistics", u"⌥⌘I", u"⌥⌘I", u"⌥⌘I", u"⌥⌘I"},
    {u"toggleResults", u"⇧⌘R", u"⌘R", u"⌘4", u"⇧⌘R"},
    {u"format", u"⇧⌘F", u"⇧⌘F", u"⌥⌘L", u"⌥⇧F"},
    {u"toggleComment", u"⌘/", u"⌘/", u"⌘/", u"⌘/"},
    {u"blockComment", u"⌥⌘/", u"⌥⌘/", u"⌥⌘/", u"⌥⌘/"},
    {u"upperCase", u"⇧⌘U", u"⇧⌘U", u"", u"⇧⌘U"},
    {u"lowerCase", u"⇧⌘L", u"⇧⌘L", u"", u""},
    {u"toggleCase", u"", u"", u"⇧⌘U", u""},
    {u"duplicateLine", u"⌘D", u"⌘D", u"⌘D", u"⌥⇧↓"},
    {u"deleteLine", u"⇧⌘K", u"⇧⌘K", u"⌘⌫", u"⇧⌘K"},
    {u"moveLineUp", u"⌥⇧↑", u"⌥↑", u"⌥⇧↑", u"⌥↑"},
    {u"moveLineDown", u"⌥⇧↓", u"⌥↓", u"⌥⇧↓", u"⌥↓"},
    {u"joinLines", u"⌃⇧J", u"⌃⇧J", u"⌃⇧J", u"⌃⇧J"},
    {u"expandSelection", u"⌃⇧↑", u"⌥⇧=", u"⌥↑", u"⌃⇧⌘→"},
    {u"shrinkSelection", u"⌃⇧↓", u"⌥⇧-", u"⌥↓", u"⌃⇧⌘←"},
    {u"complete", u"⌃Space", u"⌃Space", u"⌃Space", u"⌃Space"},
    {u"quickFix", u"⌥↩", u"⌥↩", u"⌥↩", u"⌥↩"},
    {u"renameSymbol", u"⇧F6", u"F2", u"⇧F6", u"F2"},
    {u"goToLine", u"⌘L", u"⌘G", u"⌘L", u"⌃G"},
    {u"goToDefinition", u"F12", u"F12", u"⌘B", u"F12"},
    {u"quickDocumentation", u"F1", u"⌥F1", u"F1", u"⌥F12"},
    {u"findUsages", u"⌥F7", u"⇧F12", u"⌥F7", u"⇧F12"},
    {u"nextProblem", u"F2", u"⌃⇧F12", u"F2", u"F8"},
    {u"previousProblem", u"⇧F2", u"⌃⇧F11", u"⇧F2", u"⇧F8"},
    {u"newQueryTab", u"⌘T", u"⌘N", u"⇧⌘L", u"⌘N"},
    {u"reopenClosedTab", u"⇧⌘T", u"⇧⌘T", u"⇧⌘T", u"⇧⌘T"},
    {u"toggleSidebar", u"⌘0", u"F8", u"⌘1", u"⌘B"},
    {u"toggleAIPanel", u"⇧⌘A", u"⇧⌘A", u"⇧⌘A", u"⇧⌘A"},
    {u"splitRight", u"⌘\\", u"⌘\\", u"⌘\\", u"⌘\\"},
    {u"wordWrap", u"⌥Z", u"⌥Z", u"⌥Z", u"⌥Z"},
    {u"sqlSearch", u"⌥⇧⌘F", u"⌥⇧⌘F", u"⇧⌘F", u"⇧⌘F"},
    {u"schemaCompare", u"⌥⌘D", u"⌥⌘D", u"⌥⌘D", u"⌥⌘D"},
    {u"profiler", u"⌥⌘P", u"⌥⌘P", u"⌥⌘P", u"⌥⌘P"},
};

const char16_t* cell(const Row& row, KeymapPreset preset) {
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a preset is added. The return after the switch reads as unbound.
    switch (preset) {
    case KeymapPreset::orvek:
        return row.orvek;
    case KeymapPreset::ssms:
        return row.ssms;
    case KeymapPreset::jetbrains:
        return row.jetbrains;
    case KeymapPreset::vscode:
        return row.vscode;
    }
    return u"";
}

} // namespace

TEST(KeymapPreset, EveryPresetMatchesItsTable) {
    // The loop below indexes both lists with one counter, so their lengths must agree first.
    ASSERT_EQ(std::size(table), std::size_t(keyCommandCount));
    for (const KeymapPreset preset : allKeymapPresets) {
        std::size_t bound = 0;
        for (std::size_t i = 0; i < std::size(table); ++i) {
            const KeyCommand command = allKeyCommands()[i];
            // Stops at the first row out of place; going on would compare the chords of one
            // command with those of another.
            ASSERT_EQ(rawValue(command), QString::fromUtf16(table[i].command));
            const QString expected = QString::fromUtf16(cell(table[i], preset));
            const auto actual = binding(preset, command);
            if (expected.isEmpty()) {
                EXPECT_FALSE(actual.has_value())
                    << rawValue(preset).toStdString() << " " << rawValue(command).toStdString();
                continue;
            }
            ++bound;
            ASSERT_TRUE(actual.has_value())
                << rawValue(preset).toStdString() << " " << rawValue(command).toStdString();
            EXPECT_EQ(actual->description(), expected)
                << rawValue(preset).toStdString() << " " << rawValue(command).toStdString();
            EXPECT_EQ(*actual, KeyChord::parse(expected));
        }
        // Each row has been matched by now, so an equal count shows that the preset binds nothing
        // beyond the table. For jetbrains that is 40 rows less 4 empty cells, 36.
        EXPECT_EQ(bindings(preset).size(), bound);
    }
}

TEST(KeymapPreset, NoChordIsBoundTwiceWithinAPreset) {
    for (const KeymapPreset preset : allKeymapPresets) {
        QSet<KeyChord> seen;
        for (const auto& [command, chord] : bindings(preset))
            EXPECT_FALSE(seen.contains(chord))
                << rawValue(preset).toStdString() << " " << chord.description().toStdString();
        for (const auto& [command, chord] : bindings(preset))
            seen.insert(chord);
        // The set keeps one of several equal chords, so a clash makes it smaller than the
        // bindings: 39 bindings with one chord used twice would leave 38. Alternates aren't part
        // of this count.
        EXPECT_EQ(std::size_t(seen.size()), bindings(preset).size()) << rawValue(preset).toStdString();
    }
}

TEST(KeymapPreset, AlternatesQuickFixInOrvekAndSsmsAndCompleteEverywhere) {
    for (const KeymapPreset preset : allKeymapPresets) {
        const auto& alt = alternates(preset);
        // In these two presets ⌘. is also the main chord of cancelQuery, so the same keys are
        // listed for two commands. The other presets give quickFix no alternate.
        const bool withQuickFix = preset == KeymapPreset::orvek || preset == KeymapPreset::ssms;
        ASSERT_EQ(alt.size(), withQuickFix ? 2u : 1u) << rawValue(preset).toStdString();
        EXPECT_EQ(alt.at(KeyCommand::complete), QList<KeyChord>{*KeyChord::parse(u"⌘Space")});
        if (withQuickFix) {
            EXPECT_EQ(alt.at(KeyCommand::quickFix), QList<KeyChord>{*KeyChord::parse(u"⌘.")});
        }
        // Ctrl+Space reaches completion in every preset, since Super+Space belongs to the desktop.
        Keymap keymap;
        // A new Keymap for each preset, so no binding carries over from the one before. The lookup
        // shows that an alternate leads to its command just as a main chord does.
        keymap.use(preset);
        EXPECT_EQ(keymap.command(*KeyChord::parse(u"⌘Space"), KeyCommandScope::editor), KeyCommand::complete);
    }
}

TEST(KeymapPreset, RawValuesTitlesAndScopes) {
    EXPECT_EQ(keyCommandFromRawValue(u"goToLine"), KeyCommand::goToLine);
    // Raw values are matched exactly: another letter case, underscores or a leading space give no
    // command.
    for (const char16_t* t : {u"GoToLine", u"go_to_line", u"gotoline", u"", u" format"})
        EXPECT_FALSE(keyCommandFromRawValue(QStringView(t)).has_value())
            << QString::fromUtf16(t).toStdString();
    // The way back also proves the raw values distinct, since two commands sharing one could not
    // both be found by it.
    for (const KeyCommand command : allKeyCommands())
        EXPECT_EQ(keyCommandFromRawValue(rawValue(command)), command);
    for (const KeymapPreset preset : allKeymapPresets)
        EXPECT_EQ(keymapPresetFromRawValue(rawValue(preset)), preset);
    // The raw value differs from the title in its letter case, and only the raw value is accepted.
    EXPECT_FALSE(keymapPresetFromRawValue(u"Orvek").has_value());

    int editorScoped = 0;
    // Adds 1 for each command of the editor scope, as the comparison converts to 0 or 1.
    for (const KeyCommand command : allKeyCommands())
        editorScoped += scope(command) == KeyCommandScope::editor;
    // Fixes the number of editor commands: adding one, or moving one between scopes, has to be a
    // deliberate change here.
    EXPECT_EQ(editorScoped, 18);
    EXPECT_EQ(scope(KeyCommand::format), KeyCommandScope::menu);
    EXPECT_EQ(scope(KeyCommand::quickFix), KeyCommandScope::editor);
    EXPECT_EQ(title(KeyCommand::goToLine), u"Go to Line\u2026"_s);
    EXPECT_EQ(title(KeyCommand::profiler), u"SQL Server Profiler\u2026"_s);
    EXPECT_EQ(category(KeyCommand::sqlSearch), KeyCommandCategory::window);
    // The raw value of a category is readable text with spaces, unlike the identifiers used for
    // commands.
    EXPECT_EQ(rawValue(KeyCommandCategory::window), u"Window and Tools"_s);
    EXPECT_EQ(title(KeymapPreset::orvek), u"Orvek (default)"_s);
    // The notes must not mention the Mac in any letter case. The search is for a substring, so a
    // word such as "macro" would fail as well.
    for (const KeymapPreset preset : allKeymapPresets)
        EXPECT_FALSE(note(preset).contains(u"mac"_s, Qt::CaseInsensitive));
}
