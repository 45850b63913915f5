/*
 * Checks how a Keymap resolves commands to chords: a preset supplies the defaults, and the
 * overrides hold just what differs from it. The tests change a keymap through bind and use, then
 * read it back through chord, command, commands and conflicts, so a wrong override shows in
 * lookups as well as in the map. Later tests send bytes through Keymap::imported, which either
 * fails as a whole with one message or yields a keymap plus a list of skipped bindings. Test
 * chords use the symbol form while messages use the desktop's spelling: ⌘ reads as Ctrl, ⌥ as Alt,
 * ⌃ as Meta and ⇧ as Shift.
 */
#include "Keymaps/Keymap.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using K = KeyCommand;

namespace {

// A text that doesn't parse records a failure and yields a default chord, so the calling test runs
// on to its other checks. Pass only texts that must parse; unreadable chords are tested through
// imported instead.
KeyChord chord(const char16_t* text) {
    const auto c = KeyChord::parse(QStringView(text));
    EXPECT_TRUE(c.has_value()) << QString::fromUtf16(text).toStdString();
    return c ? *c : KeyChord();
}

// Import takes bytes, and the raw literals hold symbols such as ⌘; going through UTF-16 gives
// UTF-8 bytes whatever the compiler's narrow character set is.
QByteArray utf8(const char16_t* text) {
    return QString::fromUtf16(text).toUtf8();
}

} // namespace

TEST(Keymap, FreshKeymapUsesThePreset) {
    const Keymap keymap;
    EXPECT_EQ(keymap.chord(K::format), chord(u"⇧⌘F"));
    EXPECT_FALSE(keymap.chord(K::toggleCase).has_value());
    for (const KeyCommand command : allKeyCommands())
        EXPECT_FALSE(keymap.isCustomised(command));
    // ⌘. serves Cancel Query and, in the editor, Quick Fix as an alternate in this same preset, so
    // an empty result also shows that alternates don't count as conflicts.
    EXPECT_TRUE(keymap.conflicts().isEmpty());
    // Compared byte for byte, so a change of indentation, key order or spacing fails here, not
    // just a change of content.
    EXPECT_EQ(keymap.exported(),
              QByteArray("{\n  \"bindings\" : {},\n  \"format\" : 1,\n  \"preset\" : \"orvek\"\n}"));
    // The list has an entry for each command, with or without a chord: Toggle Case is unbound here
    // and still counts towards keyCommandCount.
    const auto all = keymap.bindings();
    ASSERT_EQ(all.size(), std::size_t(keyCommandCount));
    EXPECT_EQ(all.front().first, K::runStatement);
    EXPECT_EQ(all.back().first, K::profiler);
}

TEST(Keymap, RebindingMakesAConflictAndBindingBackRemovesTheOverride) {
    Keymap keymap;
    // In this preset ⌥⌘L already belongs to Estimated Plan; bind takes the shared chord anyway and
    // leaves the clash to conflicts().
    keymap.bind(K::format, chord(u"⌥⌘L"));
    EXPECT_TRUE(keymap.isCustomised(K::format));
    const auto conflicts = keymap.conflicts();
    ASSERT_EQ(conflicts.size(), 1);
    EXPECT_EQ(conflicts.value(chord(u"⌥⌘L")), (QList<KeyCommand>{K::estimatedPlan, K::format}));
    // The second argument leaves Format out of the answer, so what comes back is who else holds
    // the chord.
    EXPECT_EQ(keymap.commands(chord(u"⌥⌘L"), K::format), QList<KeyCommand>{K::estimatedPlan});
    // With two holders the lookup still gives one command, the one that stands first in the
    // conflict list, even though Format was bound later.
    EXPECT_EQ(keymap.command(chord(u"⌥⌘L"), KeyCommandScope::menu), K::estimatedPlan);

    // ⇧⌘F is Format's chord in the preset, so bind erases the entry instead of storing an equal
    // one; isCustomised would otherwise stay true.
    keymap.bind(K::format, chord(u"⇧⌘F"));
    EXPECT_TRUE(keymap.overrides.empty());
    EXPECT_FALSE(keymap.isCustomised(K::format));
}

TEST(Keymap, UnbindingStoresOnlyWhatThePresetBinds) {
    Keymap keymap;
    // The preset gives Toggle Case no chord, so unbinding it changes nothing and must leave no
    // entry.
    keymap.bind(K::toggleCase, std::nullopt);
    EXPECT_TRUE(keymap.overrides.empty());
    // Format has a preset chord, so here the entry is needed: a stored nullopt means unbound on
    // purpose, while no entry means the preset's chord applies.
    keymap.bind(K::format, std::nullopt);
    ASSERT_EQ(keymap.overrides.size(), 1u);
    EXPECT_FALSE(keymap.chord(K::format).has_value());
    EXPECT_TRUE(keymap.isCustomised(K::format));
    keymap.bind(K::parse, chord(u"⌥⌘/"));
    // The house JSON form: sorted keys, " : ", the slash escaped.
    EXPECT_EQ(QString::fromUtf8(keymap.exported()),
              u"{\n  \"bindings\" : {\n    \"format\" : \"\",\n    \"parse\" : \"⌥⌘\\/\"\n  },\n"
              u"  \"format\" : 1,\n  \"preset\" : \"orvek\"\n}"_s);
}

TEST(Keymap, SwitchingPresetsDropsRedundantOverrides) {
    Keymap keymap;
    // ⌘L differs from this preset's ⌥⌘L, so it is stored; it is also what the ssms preset gives
    // Estimated Plan, so the switch makes the entry redundant.
    keymap.bind(K::estimatedPlan, chord(u"⌘L"));
    keymap.use(KeymapPreset::ssms);
    EXPECT_TRUE(keymap.overrides.empty());
    EXPECT_EQ(keymap.preset, KeymapPreset::ssms);

    Keymap jet{KeymapPreset::jetbrains, {}};
    // The jetbrains preset binds Toggle Case, so this unbinding is stored. The ssms preset leaves
    // it unbound, so the switch drops that entry and keeps Format's: two overrides become one.
    jet.bind(K::toggleCase, std::nullopt);
    jet.bind(K::format, chord(u"⌥⇧F"));
    ASSERT_EQ(jet.overrides.size(), 2u);
    jet.use(KeymapPreset::ssms);
    ASSERT_EQ(jet.overrides.size(), 1u);
    EXPECT_EQ(jet.chord(K::format), chord(u"⌥⇧F"));
}

TEST(Keymap, PrimaryBindingsWinOverAlternates) {
    Keymap keymap;
    const KeyChord period = chord(u"⌘.");
    // ⌘. is Cancel Query's own chord and only an alternate of Quick Fix, whose own is ⌥↩. The menu
    // scope and a lookup without a scope give the primary holder; the editor scope reaches the
    // alternate.
    EXPECT_EQ(keymap.command(period, KeyCommandScope::menu), K::cancelQuery);
    EXPECT_EQ(keymap.command(period, std::nullopt), K::cancelQuery);
    EXPECT_EQ(keymap.command(period, KeyCommandScope::editor), K::quickFix);
    keymap.bind(K::quickFix, chord(u"⌃⌥Q"));
    // An override replaces the preset's alternates along with its chord, so ⌘. stops working for
    // Quick Fix. The editor lookup then finds nothing and does not fall back to Cancel Query,
    // which has the chord in the menu scope.
    EXPECT_TRUE(keymap.alternates(K::quickFix).isEmpty());
    EXPECT_FALSE(keymap.command(period, KeyCommandScope::editor).has_value());
    // Rebinding back to the preset's chord removes the override, and the alternate returns.
    keymap.bind(K::quickFix, chord(u"⌥↩"));
    EXPECT_EQ(keymap.command(period, KeyCommandScope::editor), K::quickFix);
    EXPECT_FALSE(keymap.command(chord(u"⌃⌥⌘Q"), std::nullopt).has_value());
}

TEST(Keymap, ExportImportRoundTrip) {
    Keymap keymap{KeymapPreset::vscode, {}};
    // The three changes cover a moved chord, an explicit unbinding and a function key with two
    // modifiers, on a preset other than the default, so a lost preset or a lost nullopt breaks the
    // comparison.
    keymap.bind(K::format, chord(u"⌘/"));
    keymap.bind(K::runStatement, std::nullopt);
    keymap.bind(K::toggleCase, chord(u"⌃⌥F12"));
    const auto back = Keymap::imported(keymap.exported());
    ASSERT_TRUE(back.has_value()) << back.error().text.toStdString();
    EXPECT_EQ(back->keymap, keymap);
    EXPECT_TRUE(back->skipped.isEmpty());

    // The JSON value form must carry the same state as the exported bytes, the unbound Run
    // Statement included.
    const auto coded = Keymap::fromJson(keymap.toJson());
    ASSERT_TRUE(coded.has_value());
    EXPECT_EQ(*coded, keymap);
}

TEST(Keymap, ImportSkipsUnknownCommandsAndUnreadableChordsInNameOrder) {
    // The outer format 7 and the unknown member extra are both accepted. The outer format is a
    // number of the file itself; the format inside bindings is the Format command.
    const QByteArray file = utf8(uR"({
        "preset": "ssms", "format": 7, "extra": [1, 2],
        "bindings": {"upperCase": "⇧⌘U", "zzz": "⌘Q", "parse": "", "format": "⌘⌘", "aNoCommand": "F5",
                     "runScript": "  ⌥⌘R  ", "toggleCase": ""}
    })");
    const auto result = Keymap::imported(file);
    ASSERT_TRUE(result.has_value()) << result.error().text.toStdString();
    EXPECT_EQ(result->keymap.preset, KeymapPreset::ssms);
    // Of seven bindings three are skipped and two are stored. The other two repeat the ssms
    // preset, ⇧⌘U for upperCase and no chord for toggleCase, so they leave neither an override nor
    // a message.
    ASSERT_EQ(result->keymap.overrides.size(), 2u);
    EXPECT_EQ(result->keymap.overrides.at(K::parse), std::nullopt);
    // Spaces around a chord's text are ignored.
    EXPECT_EQ(result->keymap.overrides.at(K::runScript), chord(u"⌥⌘R"));
    // The file lists zzz before format before aNoCommand; the messages come sorted by command
    // name, whatever the order in the file.
    EXPECT_EQ(result->skipped,
              (QStringList{u"aNoCommand: no command has this name."_s,
                           u"format: \u201C⌘⌘\u201D isn't a shortcut; write it as Ctrl+Alt+K or ⌥⌘K."_s,
                           u"zzz: no command has this name."_s}));
}

// A file written by hand in the form the window shows chords in imports as the symbol form does;
// what is left out says why; the keymap exported again is written in the symbol form.
TEST(Keymap, ImportReadsTheDesktopsFormAndExportsTheSymbolForm) {
    // Seven bindings, of which four are taken and three skipped. Modifier names are read without
    // regard to case, as ctrl+shift+l shows, and upperCase may take ⇧⌘F because the same file
    // moves Format away from it.
    const QByteArray file = utf8(uR"({
        "preset": "orvek", "format": 1,
        "bindings": {"toggleComment": "Ctrl+Alt+K", "runScript": "Ctrl+Q", "format": "ctrl+shift+l",
                     "parse": "Alt+F4", "upperCase": "Ctrl+Shift+F", "lowerCase": "Ctrl+Alt+Q+W",
                     "goToLine": "Meta+Shift+G"}
    })");
    const auto result = Keymap::imported(file);
    ASSERT_TRUE(result.has_value()) << result.error().text.toStdString();
    EXPECT_EQ(result->keymap.chord(K::toggleComment), chord(u"⌥⌘K"));
    EXPECT_EQ(result->keymap.chord(K::format), chord(u"⇧⌘L"));
    EXPECT_EQ(result->keymap.chord(K::upperCase), chord(u"⇧⌘F")) << "shared with Format's old chord";
    EXPECT_EQ(result->keymap.chord(K::goToLine), chord(u"⌃⇧G"));
    EXPECT_EQ(result->keymap.chord(K::runScript), chord(u"⇧⌘↩")) << "the preset's chord stays";
    EXPECT_EQ(result->skipped,
              (QStringList{
                  u"lowerCase: \u201CCtrl+Alt+Q+W\u201D isn't a shortcut; write it as Ctrl+Alt+K or ⌥⌘K."_s,
                  u"parse: Alt+F4 belongs to the desktop (or every app's Edit and File menus)."_s,
                  u"runScript: Ctrl+Q belongs to the desktop (or every app's Edit and File menus)."_s}));
    const QString exported = QString::fromUtf8(result->keymap.exported());
    EXPECT_EQ(exported, u"{\n  \"bindings\" : {\n    \"format\" : \"⇧⌘L\",\n    \"goToLine\" : \"⌃⇧G\",\n"
                        u"    \"toggleComment\" : \"⌥⌘K\",\n    \"upperCase\" : \"⇧⌘F\"\n  },\n"
                        u"  \"format\" : 1,\n  \"preset\" : \"orvek\"\n}"_s);
    // The second import skips nothing, because refused bindings never entered the keymap and so
    // were not exported.
    const auto back = Keymap::imported(result->keymap.exported());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->keymap, result->keymap);
    EXPECT_TRUE(back->skipped.isEmpty());
}

TEST(Keymap, ImportRefusesWhatTheKeyboardSettingsRefuse) {
    // Chords the desktop keeps or that type text are skipped with the settings' reason; a chord that
    // merely equals the preset's own (⌃Space is reserved, but every preset completes with it) is no
    // override at all, and a shared chord is bound, as the settings bind it.
    const QByteArray file = utf8(uR"({
        "preset": "orvek", "format": 1,
        "bindings": {"format": "A", "runScript": "⌘Q", "parse": "⇧↩", "upperCase": "⌥F4",
                     "complete": "⌃Space", "goToLine": "⌘↩", "lowerCase": "⌃⌥U"}
    })");
    const auto result = Keymap::imported(file);
    ASSERT_TRUE(result.has_value()) << result.error().text.toStdString();
    // The reasons read as ShortcutRules::check words them, with the command's name in front and
    // the chord in the desktop's spelling: ⇧↩ becomes Shift+Return.
    EXPECT_EQ(
        result->skipped,
        (QStringList{u"format: A types a character; add Ctrl, Meta or Alt."_s,
                     u"parse: Shift+Return types a character; add Ctrl, Meta or Alt."_s,
                     u"runScript: Ctrl+Q belongs to the desktop (or every app's Edit and File menus)."_s,
                     u"upperCase: Alt+F4 belongs to the desktop (or every app's Edit and File menus)."_s}));
    EXPECT_EQ(result->keymap.chord(K::format), chord(u"⇧⌘F")) << "the preset's chord stays";
    EXPECT_EQ(result->keymap.chord(K::runScript), chord(u"⇧⌘↩"));
    EXPECT_FALSE(result->keymap.overrides.contains(K::complete));
    EXPECT_EQ(result->keymap.chord(K::goToLine), chord(u"⌘↩")) << "shared with Run Statement";
    EXPECT_EQ(result->keymap.chord(K::lowerCase), chord(u"⌃⌥U"));
    // The two are goToLine and lowerCase: of seven bindings four were refused and complete equals
    // its preset.
    EXPECT_EQ(result->keymap.overrides.size(), 2u);
}

TEST(Keymap, BrokenAndHostileFilesFailAsAWhole) {
    struct Case {
        QByteArray bytes;
        const char16_t* error;
    };
    // Null counts as missing for the outer format but as a wrong type inside bindings. Preset
    // names are matched with their case, so Orvek is unknown. A binding that isn't a text fails
    // the whole import even under an unknown name, as nothing: 5 shows, while an unknown name with
    // a text is merely skipped.
    const Case cases[] = {
        {"", u"it isn't valid JSON"},
        {"{\"format\": 1, \"preset\": \"orvek\", \"bindings\": {}", u"it isn't valid JSON"},
        {"[1, 2, 3]", u"it doesn't hold a JSON object."},
        {"\"orvek\"", u"JSON"}, // Qt reads a lone scalar as no document
        {"{\"preset\": \"orvek\", \"bindings\": {}}", u"the member \u201Cformat\u201D is missing."},
        {"{\"format\": null, \"preset\": \"orvek\", \"bindings\": {}}",
         u"the member \u201Cformat\u201D is missing."},
        {"{\"format\": 1, \"bindings\": {}}", u"the member \u201Cpreset\u201D is missing."},
        {"{\"format\": 1, \"preset\": \"orvek\"}", u"the member \u201Cbindings\u201D is missing."},
        {"{\"format\": \"1\", \"preset\": \"orvek\", \"bindings\": {}}",
         u"\u201Cformat\u201D isn't a whole number."},
        {"{\"format\": 1.5, \"preset\": \"orvek\", \"bindings\": {}}",
         u"\u201Cformat\u201D isn't a whole number."},
        {"{\"format\": 1e300, \"preset\": \"orvek\", \"bindings\": {}}",
         u"\u201Cformat\u201D isn't a whole number."},
        {"{\"format\": 1, \"preset\": 3, \"bindings\": {}}", u"\u201Cpreset\u201D isn't a text."},
        {"{\"format\": 1, \"preset\": \"Orvek\", \"bindings\": {}}",
         u"\u201Cpreset\u201D names no known keymap."},
        {"{\"format\": 1, \"preset\": \"orvek\", \"bindings\": []}",
         u"\u201Cbindings\u201D isn't an object."},
        {"{\"format\": 1, \"preset\": \"orvek\", \"bindings\": {\"format\": null}}",
         u"the binding \u201Cformat\u201D isn't a text."},
        {"{\"format\": 1, \"preset\": \"orvek\", \"bindings\": {\"nothing\": 5}}",
         u"the binding \u201Cnothing\u201D isn't a text."},
        {"{\"format\": 1, \"preset\": \"orvek\", \"bindings\": {\"format\": [\"⌘S\"]}}",
         u"the binding \u201Cformat\u201D isn't a text."},
    };
    for (const auto& c : cases) {
        const auto result = Keymap::imported(c.bytes);
        // Stops at the first file that is wrongly accepted, since reading error() from a
        // successful result is undefined.
        ASSERT_FALSE(result.has_value()) << c.bytes.toStdString();
        EXPECT_TRUE(result.error().text.startsWith(u"The file can't be read as a keymap: "_s));
        EXPECT_TRUE(result.error().text.contains(QString::fromUtf16(c.error)))
            << c.bytes.toStdString() << " " << result.error().text.toStdString();
    }
}

TEST(Keymap, HugeFilesAreRefusedBeforeReading) {
    // Valid JSON padded past the limit, and a deep nest that would strain a reader.
    QByteArray padded = "{\"format\": 1, \"preset\": \"orvek\", \"bindings\": {}, \"pad\": \"";
    // The padding alone is as long as the limit, so the JSON around it takes the file over. An
    // unknown member is otherwise accepted, which leaves the size as the one reason to refuse.
    padded += QByteArray(Keymap::maxFileSize, 'x');
    padded += "\"}";
    const auto big = Keymap::imported(padded);
    ASSERT_FALSE(big.has_value());
    EXPECT_TRUE(big.error().text.contains(u"larger than 1 MB"_s));

    // At 200,000 bytes this is well under 1 MB, so the size limit is not what refuses it.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_FALSE(Keymap::imported(deep).has_value());

    // Many entries under the limit: every unknown name is skipped, the import itself works.
    QJsonObject entries;
    // About 21 bytes an entry, some 105 KB in all. ⌘S would be refused for a known command too,
    // yet each entry gives one message, not two.
    for (int i = 0; i < 5000; ++i)
        entries.insert(u"unknown"_s + QString::number(i), u"⌘S"_s);
    const QJsonObject file{{u"format"_s, 1}, {u"preset"_s, u"jetbrains"_s}, {u"bindings"_s, entries}};
    const auto many = Keymap::imported(QJsonDocument(file).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(many.has_value());
    EXPECT_EQ(many->skipped.size(), 5000);
    EXPECT_TRUE(many->keymap.overrides.empty());
    // A long unknown binding name in an error is cut short.
    const QString longName(5000, u'n');
    // The value 1 isn't a text, so the import fails and its message quotes the name; without a cut
    // it would run past 5000 characters.
    const QJsonObject bad{
        {u"format"_s, 1}, {u"preset"_s, u"orvek"_s}, {u"bindings"_s, QJsonObject{{longName, 1}}}};
    const auto error = Keymap::imported(QJsonDocument(bad).toJson());
    ASSERT_FALSE(error.has_value());
    EXPECT_LT(error.error().text.size(), 200);
}
