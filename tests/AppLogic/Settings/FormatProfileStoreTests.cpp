#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/FormatterSettings.h"

#include "../TestDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::testing;

namespace {

const QString standardID = QStringLiteral("builtin.standard");

QJsonValue storedProfiles(UserDefaults& defaults) {
    const QJsonDocument document =
        QJsonDocument::fromJson(defaults.bytes(FormatProfileStore::profilesKey()).value_or(""));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue();
}

QByteArray profileFile(const QJsonValue& name, int indent = 4, int width = 100,
                       const QJsonValue& format = 1) {
    QJsonObject file{{u"name"_s, name},
                     {u"options"_s, QJsonObject{{u"style"_s, u"compact"_s},
                                                {u"keywordCase"_s, u"lower"_s},
                                                {u"indentWidth"_s, indent},
                                                {u"maxLineWidth"_s, width}}}};
    if (!format.isUndefined()) file.insert(u"format"_s, format);
    return QJsonDocument(file).toJson();
}

} // namespace

TEST(FormatProfile, BuiltInsFollowTheStyles) {
    const auto& builtIns = FormatProfile::builtIns();
    ASSERT_EQ(builtIns.size(), 5);
    EXPECT_EQ(builtIns[0].id, standardID);
    EXPECT_EQ(builtIns[2].id, u"builtin.leadingCommas"_s);
    EXPECT_EQ(builtIns[2].name, u"Leading commas"_s);
    for (const FormatProfile& p : builtIns) {
        EXPECT_TRUE(p.isBuiltIn());
        EXPECT_EQ(p.options.keywordCase, KeywordCase::upper);
        EXPECT_EQ(p.options.indentWidth, 4);
        EXPECT_EQ(p.options.maxLineWidth, 100);
        EXPECT_FALSE(p.options.customRules.has_value());
    }
}

TEST(FormatProfileStore, EmptyDefaultsSelectStandardAndSaveAtOnce) {
    TempDefaults defaults;
    const FormatProfileStore store(*defaults);
    EXPECT_TRUE(store.custom().isEmpty());
    EXPECT_EQ(store.selectedID(), standardID);
    EXPECT_EQ(storedProfiles(*defaults), QJsonValue(QJsonArray{}));
    EXPECT_EQ(defaults->text(FormatProfileStore::selectedKey()), standardID);
    EXPECT_EQ(FormatterSettings::load(*defaults), FormatOptions{});
    EXPECT_TRUE(defaults->contains(FormatterSettings::key()));
}

TEST(FormatProfileStore, SelectionIsDerivedFromTheOldFormatterSetting) {
    {
        TempDefaults defaults;
        FormatOptions river;
        river.style = SQLFormatStyle::river;
        FormatterSettings::save(river, *defaults);
        const FormatProfileStore store(*defaults);
        EXPECT_EQ(store.selectedID(), u"builtin.river"_s);
        EXPECT_TRUE(store.custom().isEmpty());
    }
    {
        TempDefaults defaults;
        FormatOptions narrow;
        narrow.indentWidth = 2;
        FormatterSettings::save(narrow, *defaults);
        // A stored list is replaced by the one profile made from the setting.
        defaults->setBytes(
            FormatProfileStore::profilesKey(),
            R"([{"id":"X","name":"Old","options":{"style":"standard","keywordCase":"upper","indentWidth":4,"maxLineWidth":100}}])");
        const FormatProfileStore store(*defaults);
        ASSERT_EQ(store.custom().size(), 1);
        EXPECT_EQ(store.custom()[0].name, u"My Format"_s);
        EXPECT_EQ(store.custom()[0].options, narrow);
        EXPECT_EQ(store.selectedID(), store.custom()[0].id);
        EXPECT_EQ(store.custom()[0].id.size(), 36);
        EXPECT_EQ(store.custom()[0].id, store.custom()[0].id.toUpper());
    }
}

// One profile this version can't read costs nothing else: the readable ones stay, the selection
// on one of them stays, and the unreadable one is written back as it was, so a later version (or a
// repaired file) still has it. What isn't a list, or a selection of nothing, falls back to Standard.
TEST(FormatProfileStore, AnUnreadableProfileIsKeptAndSpoilsNothingElse) {
    TempDefaults defaults;
    const QByteArray good =
        R"({"id":"A","name":"Good","options":{"style":"standard","keywordCase":"upper","indentWidth":4,"maxLineWidth":100}})";
    const QByteArray bad = R"({"id":"B","name":"Bad","options":{"style":"fromTheFuture"}})";
    defaults->setBytes(FormatProfileStore::profilesKey(), "[" + good + "," + bad + "]");
    defaults->setText(FormatProfileStore::selectedKey(), u"A"_s);
    {
        FormatProfileStore store(*defaults);
        ASSERT_EQ(store.custom().size(), 1);
        EXPECT_EQ(store.custom().front().name, u"Good"_s);
        EXPECT_EQ(store.unreadableCount(), 1);
        EXPECT_EQ(store.selectedID(), u"A"_s);
        store.duplicate(u"A"_s); // any save writes the list back whole
    }
    const QJsonArray stored = storedProfiles(*defaults).toArray();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.last(), QJsonDocument::fromJson(bad).object());

    TempDefaults broken;
    broken->setBytes(FormatProfileStore::profilesKey(), "{not json");
    broken->setText(FormatProfileStore::selectedKey(), u"gone"_s);
    const FormatProfileStore fallback(*broken);
    EXPECT_TRUE(fallback.custom().isEmpty());
    EXPECT_EQ(fallback.selectedID(), standardID);
    EXPECT_EQ(broken->text(FormatProfileStore::selectedKey()), standardID);
    EXPECT_EQ(broken->bytes(FormatProfileStore::setAsideKey()), QByteArray("{not json"));
}

TEST(FormatProfileStore, DuplicatesGetUniqueNamesAndExplicitRules) {
    TempDefaults defaults;
    FormatProfileStore store(*defaults);
    const auto first = store.duplicate(standardID);
    const auto second = store.duplicate(standardID);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name, u"Standard copy"_s);
    EXPECT_EQ(second->name, u"Standard copy 2"_s);
    EXPECT_EQ(first->options.customRules, rules(SQLFormatStyle::standard));
    EXPECT_EQ(store.selectedID(), second->id);
    EXPECT_FALSE(store.duplicate(u"nothing"_s).has_value());
    EXPECT_EQ(store.uniqueName(u"standard"_s), u"standard 2"_s);
    EXPECT_EQ(store.uniqueName(u"Fresh"_s), u"Fresh"_s);

    defaults.relaunch();
    const FormatProfileStore again(*defaults);
    EXPECT_EQ(again.custom(), store.custom());
    EXPECT_EQ(again.selectedID(), second->id);
}

TEST(FormatProfileStore, EditingABuiltInForksItOnce) {
    TempDefaults defaults;
    FormatProfileStore store(*defaults);
    store.select(u"builtin.compact"_s);
    store.edit([](FormatOptions& o) { o.indentWidth = 2; });
    ASSERT_EQ(store.custom().size(), 1);
    EXPECT_EQ(store.selected().name, u"Compact (custom)"_s);
    EXPECT_EQ(store.options().indentWidth, 2);
    EXPECT_EQ(FormatProfile::builtIn(SQLFormatStyle::compact).options.indentWidth, 4);
    store.edit([](FormatOptions& o) { o.maxLineWidth = 80; });
    ASSERT_EQ(store.custom().size(), 1);
    EXPECT_EQ(store.options().maxLineWidth, 80);
    EXPECT_EQ(FormatterSettings::load(*defaults).maxLineWidth, 80);
    store.select(u"builtin.compact"_s);
    store.edit([](FormatOptions&) {});
    EXPECT_EQ(store.custom().back().name, u"Compact (custom) 2"_s);
}

TEST(FormatProfileStore, RenameTrimsAndKeepsNamesUnique) {
    TempDefaults defaults;
    FormatProfileStore store(*defaults);
    const auto a = store.duplicate(standardID, u"Alpha"_s);
    const auto b = store.duplicate(standardID, u"Beta"_s);
    store.rename(b->id, u"  \n "_s);
    EXPECT_EQ(store.profile(b->id)->name, u"Beta"_s);
    store.rename(b->id, u"  alpha \n"_s);
    EXPECT_EQ(store.profile(b->id)->name, u"alpha 2"_s);
    store.rename(a->id, u"Alpha"_s); // its own name, unchanged
    EXPECT_EQ(store.profile(a->id)->name, u"Alpha"_s);
    store.rename(a->id, u"ALPHA"_s); // only the case differs: counts its own name too
    EXPECT_EQ(store.profile(a->id)->name, u"ALPHA 3"_s);
    store.rename(standardID, u"Mine"_s);
    EXPECT_EQ(store.profile(standardID)->name, u"Standard"_s);
}

TEST(FormatProfileStore, RemovingFallsBackToStandard) {
    TempDefaults defaults;
    FormatProfileStore store(*defaults);
    const auto a = store.duplicate(standardID, u"A"_s);
    const auto b = store.duplicate(standardID, u"B"_s);
    store.remove(a->id);
    EXPECT_EQ(store.selectedID(), b->id);
    store.remove(b->id);
    EXPECT_EQ(store.selectedID(), standardID);
    EXPECT_TRUE(store.custom().isEmpty());
    store.select(u"builtin.river"_s);
    store.remove(u"builtin.river"_s);
    EXPECT_EQ(store.selectedID(), standardID);
    EXPECT_EQ(FormatProfile::builtIns().size(), 5);
}

TEST(FormatProfileStore, ExportWritesTheHouseFormWithRules) {
    TempDefaults defaults;
    FormatProfileStore store(*defaults);
    const auto bytes = store.exported(u"builtin.river"_s);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->startsWith("{\n  \"format\" : 1,\n  \"name\" : \"River\",\n  \"options\" : {\n"))
        << bytes->toStdString();
    const QJsonObject file = QJsonDocument::fromJson(*bytes).object();
    const auto options = formatOptionsFromJson(file.value(u"options"_s));
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->customRules, rules(SQLFormatStyle::river));
    EXPECT_FALSE(store.exported(u"missing"_s).has_value());
    // Round trip: importing the export gives the same options under a fresh name.
    const auto imported = store.importProfile(*bytes);
    ASSERT_TRUE(imported.has_value());
    EXPECT_EQ(imported->name, u"River 2"_s);
    EXPECT_EQ(imported->options, *options);
}

TEST(FormatProfileStore, ImportClampsNamesAndNumbers) {
    TempDefaults defaults;
    FormatProfileStore store(*defaults);
    QSignalSpy custom(&store, &FormatProfileStore::customChanged);
    struct Case {
        QJsonValue name;
        int indent;
        int width;
        QString expectedName;
        int expectedIndent;
        int expectedWidth;
    };
    const Case cases[] = {
        {u"  "_s, 0, 30, u"Imported"_s, 1, 40},
        {u"\n"_s, 12, 500, u"Imported 2"_s, 8, 200},
        {u" Mine "_s, 3, 120, u"Mine"_s, 3, 120},
        {QString(100, u'x'), 4, 100, QString(80, u'x'), 4, 100},
    };
    for (const auto& c : cases) {
        const auto profile = store.importProfile(profileFile(c.name, c.indent, c.width));
        ASSERT_TRUE(profile.has_value()) << profile.error().text.toStdString();
        EXPECT_EQ(profile->name, c.expectedName);
        EXPECT_EQ(profile->options.indentWidth, c.expectedIndent);
        EXPECT_EQ(profile->options.maxLineWidth, c.expectedWidth);
        EXPECT_FALSE(profile->options.customRules.has_value());
        EXPECT_EQ(store.selectedID(), profile->id);
    }
    EXPECT_EQ(custom.count(), 4);
    // Whole numbers far outside int are clamped like small ones, not refused.
    QJsonObject big = QJsonDocument::fromJson(profileFile(u"Big"_s)).object();
    QJsonObject bigOptions = big.value(u"options"_s).toObject();
    bigOptions.insert(u"indentWidth"_s, 1e12);
    bigOptions.insert(u"maxLineWidth"_s, -1e15);
    big.insert(u"options"_s, bigOptions);
    const auto clamped = store.importProfile(QJsonDocument(big).toJson());
    ASSERT_TRUE(clamped.has_value());
    EXPECT_EQ(clamped->options.indentWidth, 8);
    EXPECT_EQ(clamped->options.maxLineWidth, 40);
    EXPECT_TRUE(store.importProfile(profileFile(u"Seven"_s, 4, 100, 7)).has_value());
}

TEST(FormatProfileStore, BrokenImportsChangeNothing) {
    TempDefaults defaults;
    FormatProfileStore store(*defaults);
    const QByteArray huge =
        "{\"format\":1,\"name\":\"" + QByteArray(FormatProfileStore::maxFileSize, 'a') + "\"}";
    const QByteArray broken[] = {
        profileFile(u"NoFormat"_s, 4, 100, QJsonValue(QJsonValue::Undefined)),
        profileFile(u"TextFormat"_s, 4, 100, u"1"_s),
        profileFile(u"FractionFormat"_s, 4, 100, 1.5),
        profileFile(3),
        "{\"format\":1,\"name\":\"x\",\"options\":{\"style\":\"fancy\",\"keywordCase\":\"upper\","
        "\"indentWidth\":4,\"maxLineWidth\":100}}",
        "{\"format\":1,\"name\":\"x\",\"options\":{\"style\":\"river\",\"keywordCase\":\"upper\","
        "\"indentWidth\":\"4\",\"maxLineWidth\":100}}",
        "{\"format\":1,\"name\":\"x\"}",
        "not json",
        "[]",
        huge,
    };
    for (const QByteArray& bytes : broken) {
        EXPECT_FALSE(store.importProfile(bytes).has_value()) << bytes.left(200).toStdString();
    }
    EXPECT_TRUE(store.custom().isEmpty());
    EXPECT_EQ(store.selectedID(), standardID);
}
