#include "AppLogic/Settings/KeymapStore.h"

#include "../TestDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::testing;

namespace {

KeyChord chord(const char16_t* text) {
    return *KeyChord::parse(QStringView(text));
}

QJsonObject storedFile(UserDefaults& defaults) {
    return QJsonDocument::fromJson(defaults.bytes(KeymapStore::key()).value_or(QByteArray())).object();
}

} // namespace

TEST(KeymapStore, FirstLaunchUsesTheDefaultAndWritesNothing) {
    TempDefaults defaults;
    const KeymapStore store(defaults.get());
    EXPECT_EQ(store.keymap(), Keymap{});
    EXPECT_FALSE(defaults->contains(KeymapStore::key()));
}

TEST(KeymapStore, ChangesAreSavedAndReadBackOnTheNextLaunch) {
    TempDefaults defaults;
    {
        KeymapStore store(defaults.get());
        QSignalSpy spy(&store, &KeymapStore::keymapChanged);
        store.bind(KeyCommand::format, chord(u"⌥⌘L"));
        EXPECT_EQ(spy.count(), 1);
        const QJsonObject file = storedFile(*defaults);
        EXPECT_EQ(file.value(u"preset"_s).toString(), u"orvek"_s);
        EXPECT_EQ(file.value(u"bindings"_s).toObject().value(u"format"_s).toString(), u"⌥⌘L"_s);
        EXPECT_EQ(store.chord(KeyCommand::format), chord(u"⌥⌘L"));
    }
    defaults.relaunch();
    KeymapStore again(defaults.get());
    EXPECT_EQ(again.chord(KeyCommand::format), chord(u"⌥⌘L"));
    again.resetAll();
    EXPECT_TRUE(storedFile(*defaults).value(u"bindings"_s).toObject().isEmpty());
    EXPECT_TRUE(defaults->contains(KeymapStore::key()));
}

TEST(KeymapStore, SwitchingPresetDropsRedundantOverrides) {
    TempDefaults defaults;
    KeymapStore store(defaults.get());
    store.bind(KeyCommand::estimatedPlan, chord(u"⌘L"));
    store.use(KeymapPreset::ssms);
    EXPECT_TRUE(store.keymap().overrides.empty());
    EXPECT_EQ(storedFile(*defaults).value(u"preset"_s).toString(), u"ssms"_s);
    store.bind(KeyCommand::parse, std::nullopt);
    store.reset(KeyCommand::parse);
    EXPECT_TRUE(store.keymap().overrides.empty());
}

TEST(KeymapStore, AssigningTheSameKeymapNotifiesNoOne) {
    KeymapStore store(nullptr);
    QSignalSpy spy(&store, &KeymapStore::keymapChanged);
    store.setKeymap(Keymap{});
    EXPECT_EQ(spy.count(), 0);
    store.bind(KeyCommand::format, chord(u"⇧⌘F")); // the preset's own chord: no change
    EXPECT_EQ(spy.count(), 0);
}

TEST(KeymapStore, WithoutAStoreItWorksInMemory) {
    KeymapStore store(nullptr);
    store.bind(KeyCommand::format, chord(u"⌥⌘L"));
    EXPECT_EQ(store.chord(KeyCommand::format), chord(u"⌥⌘L"));
    EXPECT_TRUE(Keymap::imported(store.exportKeymap()).has_value());
}

TEST(KeymapStore, ImportFailureChangesNothingAndSkippedEntriesComeBack) {
    TempDefaults defaults;
    KeymapStore store(defaults.get());
    store.bind(KeyCommand::format, chord(u"⌥⌘L"));
    const QByteArray before = defaults->bytes(KeymapStore::key()).value();
    const auto failed = store.importKeymap("{\"format\": 1, \"preset\": \"emacs\", \"bindings\": {}}");
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(store.chord(KeyCommand::format), chord(u"⌥⌘L"));
    EXPECT_EQ(defaults->bytes(KeymapStore::key()), before);

    const auto skipped = store.importKeymap(
        QStringLiteral(
            u"{\"format\": 1, \"preset\": \"vscode\", \"bindings\": {\"nope\": \"F1\", \"parse\": \"??\"}}")
            .toUtf8());
    ASSERT_TRUE(skipped.has_value());
    EXPECT_EQ(
        *skipped,
        (QStringList{u"nope: no command has this name."_s,
                     u"parse: \u201C??\u201D isn't a shortcut; write it as Ctrl+Alt+K or \u2325\u2318K."_s}));
    EXPECT_EQ(store.keymap(), (Keymap{KeymapPreset::vscode, {}}));
    EXPECT_EQ(storedFile(*defaults).value(u"preset"_s).toString(), u"vscode"_s);
}

TEST(KeymapStore, AnUnreadableStoredKeymapFallsBackAndStaysUntilTheNextChange) {
    TempDefaults defaults;
    defaults->setBytes(KeymapStore::key(), "not json");
    {
        const KeymapStore store(defaults.get());
        EXPECT_EQ(store.keymap(), Keymap{});
        EXPECT_EQ(defaults->bytes(KeymapStore::key()), QByteArray("not json"));
    }
    defaults->setText(KeymapStore::key(),
                      QStringLiteral("{\"format\":1,\"preset\":\"ssms\",\"bindings\":{}}"));
    const KeymapStore fromText(defaults.get()); // a text, not data: not a stored keymap
    EXPECT_EQ(fromText.keymap().preset, KeymapPreset::orvek);
}
