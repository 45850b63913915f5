#include "Keymaps/ShortcutRules.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

KeyChord ruleChord(const char16_t* text) {
    const auto c = KeyChord::parse(QStringView(text));
    EXPECT_TRUE(c.has_value()) << QString::fromUtf16(text).toStdString();
    return c ? *c : KeyChord();
}

using Verdict = ShortcutRules::Verdict;

} // namespace

TEST(ShortcutRules, CheckRefusesTheDesktopsChordsAndPlainTypingThenReportsSharing) {
    Keymap keymap; // the default preset
    keymap.bind(KeyCommand::goToDefinition, ruleChord(u"⌥⌘K"));
    keymap.bind(KeyCommand::findUsages, ruleChord(u"⌥⌘K"));
    struct Case {
        const char16_t* chord;
        KeyCommand command;
        Verdict verdict;
    };
    const QString desktop = u" belongs to the desktop (or every app's Edit and File menus)."_s;
    const QString typing = u" types a character; add Ctrl, Meta or Alt."_s;
    const Case cases[] = {
        // Reserved: the Ctrl chords of every application and what the desktop takes.
        {u"⌘Q", KeyCommand::format, Verdict::refusedFor(u"Ctrl+Q"_s + desktop)},
        {u"⌘,", KeyCommand::format, Verdict::refusedFor(u"Ctrl+,"_s + desktop)},
        {u"⌘S", KeyCommand::format, Verdict::refusedFor(u"Ctrl+S"_s + desktop)},
        {u"⌥F4", KeyCommand::format, Verdict::refusedFor(u"Alt+F4"_s + desktop)},
        {u"⌃L", KeyCommand::format, Verdict::refusedFor(u"Meta+L"_s + desktop)},
        // The same key with a further modifier is free.
        {u"⌥⌘,", KeyCommand::format, Verdict::accepted()},
        {u"⇧⌘S", KeyCommand::format, Verdict::accepted()},
        {u"⌥⌘W", KeyCommand::format, Verdict::accepted()},
        // Ctrl+Space stays free: completion's alternate, not the desktop's.
        {u"⌘Space", KeyCommand::complete, Verdict::accepted()},
        // Plain typing: no modifier but Shift on a character, Return, Backspace, Tab or Space.
        {u"A", KeyCommand::format, Verdict::refusedFor(u"A"_s + typing)},
        {u"⇧A", KeyCommand::format, Verdict::refusedFor(u"Shift+A"_s + typing)},
        {u"⇧2", KeyCommand::format, Verdict::refusedFor(u"Shift+2"_s + typing)},
        {u"↩", KeyCommand::format, Verdict::refusedFor(u"Return"_s + typing)},
        {u"⇧↩", KeyCommand::format, Verdict::refusedFor(u"Shift+Return"_s + typing)},
        {u"⇥", KeyCommand::format, Verdict::refusedFor(u"Tab"_s + typing)},
        {u"Space", KeyCommand::format, Verdict::refusedFor(u"Space"_s + typing)},
        {u"⇧Space", KeyCommand::format, Verdict::refusedFor(u"Shift+Space"_s + typing)},
        {u"⌫", KeyCommand::format, Verdict::refusedFor(u"Backspace"_s + typing)},
        // Keys that type nothing pass alone.
        {u"⌃B", KeyCommand::format, Verdict::accepted()},
        {u"F9", KeyCommand::format, Verdict::accepted()},
        {u"⇧⎋", KeyCommand::format, Verdict::accepted()},
        {u"⇧⌦", KeyCommand::format, Verdict::accepted()},
        {u"⎋", KeyCommand::format, Verdict::accepted()},
        {u"⇟", KeyCommand::format, Verdict::accepted()},
        // Shared: the others in declaration order; the command's own chord is no conflict.
        {u"⌘↩", KeyCommand::runScript, Verdict::conflictWith({KeyCommand::runStatement})},
        {u"⌘↩", KeyCommand::runStatement, Verdict::accepted()},
        {u"F5", KeyCommand::runStatement, Verdict::conflictWith({KeyCommand::runSelectionOrScript})},
        {u"⌥⌘K", KeyCommand::format,
         Verdict::conflictWith({KeyCommand::goToDefinition, KeyCommand::findUsages})},
        {u"⌥⌘K", KeyCommand::findUsages, Verdict::conflictWith({KeyCommand::goToDefinition})},
        // An alternate chord is no binding: Ctrl+Space completes only as an alternate.
        {u"⌘Space", KeyCommand::format, Verdict::accepted()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.chord).toStdString() + " for " + title(c.command).toStdString());
        const Verdict got = ShortcutRules::check(ruleChord(c.chord), c.command, keymap);
        EXPECT_EQ(int(got.kind), int(c.verdict.kind));
        EXPECT_EQ(got.reason, c.verdict.reason);
        EXPECT_EQ(got.others, c.verdict.others);
    }
}

TEST(ShortcutRules, ReservedNeverYieldsAConflictEvenWhenACommandHoldsTheChord) {
    Keymap keymap;
    keymap.bind(KeyCommand::format, ruleChord(u"⌘Q")); // an imported file can hold anything
    const Verdict got = ShortcutRules::check(ruleChord(u"⌘Q"), KeyCommand::parse, keymap);
    EXPECT_EQ(got.kind, Verdict::Kind::refused);
    EXPECT_TRUE(got.others.isEmpty());
}

TEST(ShortcutRules, RowsMatchTitleSectionOrChord) {
    Keymap keymap;
    keymap.bind(KeyCommand::toggleCase, std::nullopt); // unbound in the preset anyway
    const auto titles = [&](const QString& query) {
        QStringList out;
        for (const KeyCommand c : ShortcutRules::rows(keymap, query))
            out << title(c);
        return out;
    };
    const auto all = [] {
        QStringList out;
        for (const KeyCommand c : allKeyCommands())
            out << title(c);
        return out;
    }();
    const auto ofCategory = [](KeyCommandCategory wanted) {
        QStringList out;
        for (const KeyCommand c : allKeyCommands())
            if (category(c) == wanted) out << title(c);
        return out;
    };
    struct Case {
        QString query;
        QStringList titles;
    };
    const Case cases[] = {
        {u""_s, all},
        {u"  \t\u00A0\u2003"_s, all},
        // Line breaks are not trimmed: nothing holds one.
        {u"\n"_s, {}},
        // A section's name lists the whole section, whatever the titles say.
        {u"window"_s, ofCategory(KeyCommandCategory::window)},
        {u"RUN"_s, ofCategory(KeyCommandCategory::run)},
        // Titles ignore case and accents; trimmed at both ends.
        {u"  Quick Doc\t"_s, {u"Quick Documentation"_s}},
        {u"QUÏCK FÎX"_s, {u"Quick Fixes"_s}},
        {u"bloçk"_s, {u"Block Comment"_s}},
        // Accents fail a section name and a chord text.
        {u"Wïndow"_s, {}},
        {u"Ctrl+Shift+F"_s, {u"Format"_s}},
        {u"ctrl+shift+f"_s, {u"Format"_s}},
        // The symbol form matches inside a longer chord too: Ctrl+Alt+Shift+F is ⌥⇧⌘F.
        {u"⇧⌘F"_s, {u"Format"_s, u"SQL Search\u2026"_s}},
        {u"Ctrl+Alt+Shift+F"_s, {u"SQL Search\u2026"_s}},
        {u"Ctrl+Älť"_s, {}},
        {u"F12"_s, {u"Go to Definition"_s}},
        {u"nothing like it"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(titles(c.query), c.titles);
    }
    // "ru": the Run section by name, and every title holding the letters.
    const QStringList ru = titles(u"ru"_s);
    for (const QString& t : ofCategory(KeyCommandCategory::run))
        EXPECT_TRUE(ru.contains(t)) << t.toStdString();
    // "⌘" lists exactly the commands whose chord holds the Ctrl key; "space" the Space chords.
    QStringList withCtrl;
    QStringList withSpace;
    for (const auto& [command, chord] : keymap.bindings()) {
        if (chord && chord->modifiers.testFlag(KeyChord::Modifier::command)) withCtrl << title(command);
        if (chord && chord->key.kind == KeyChord::Key::Kind::space) withSpace << title(command);
    }
    EXPECT_EQ(titles(u"⌘"_s), withCtrl);
    EXPECT_EQ(titles(u"ctrl+"_s), withCtrl);
    EXPECT_EQ(titles(u"space"_s), withSpace);
    EXPECT_FALSE(withSpace.isEmpty());
    // A command without a chord is never found through the chord test.
    EXPECT_EQ(titles(u"Toggle Case"_s), QStringList{u"Toggle Case"_s});
    keymap.bind(KeyCommand::format, std::nullopt);
    EXPECT_TRUE(titles(u"Ctrl+Shift+F"_s).isEmpty());
}
