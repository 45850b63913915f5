/*
 * Exercises the alias settings holder, which reads a JSON config from an optional store, keeps it
 * in memory and, when its second constructor argument is true, also publishes it through
 * TableAliasing::current(). Edits go through setConfig, modifyConfig or setCustom, and the tests
 * then compare the held config, the stored bytes and the published one. Because the published
 * config is shared by the whole process, the tests run on a fixture that saves and restores it.
 */
#include "AppLogic/Settings/AliasSettings.h"

#include "../TestDefaults.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::testing;

namespace {

// The process-wide configuration is put back after each test.
class AliasSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = TableAliasing::current(); }
    void TearDown() override { TableAliasing::setCurrent(m_saved); }

private:
    AliasConfig m_saved;
};

} // namespace

TEST_F(AliasSettingsTest, NothingStoredGivesTheDefaultsAndWritesNothing) {
    TempDefaults defaults;
    AliasConfig other;
    other.letters = 5;
    // Publishing a config that differs from the defaults first shows that the constructor itself
    // replaces it; otherwise the check on current() could pass without any publishing.
    TableAliasing::setCurrent(other);
    const AliasSettings settings(defaults.get(), true);
    EXPECT_EQ(settings.config(), AliasConfig{});
    EXPECT_EQ(TableAliasing::current(), AliasConfig{});
    EXPECT_FALSE(defaults->contains(AliasSettings::key()));
}

TEST_F(AliasSettingsTest, StoredConfigIsReadWithMissingKeysDefaulted) {
    TempDefaults defaults;
    defaults->setBytes(AliasSettings::key(), R"({"letters": 4, "aliasOnCompletion": true})");
    const AliasSettings settings(defaults.get(), false);
    EXPECT_EQ(settings.config().letters, 4);
    EXPECT_TRUE(settings.config().aliasOnCompletion);
    EXPECT_EQ(settings.config().ignoredPrefixes, (QStringList{u"tbl"_s, u"vw"_s}));
    // Valid JSON that is not an object gives the full defaults, and the stored bytes stay as they
    // were after the read.
    defaults->setBytes(AliasSettings::key(), "[1, 2]");
    EXPECT_EQ(AliasSettings(defaults.get(), false).config(), AliasConfig{});
    EXPECT_EQ(defaults->bytes(AliasSettings::key()), QByteArray("[1, 2]"));
}

TEST_F(AliasSettingsTest, ChangesAreStoredAndPublishedOnlyWhenTheyDiffer) {
    TempDefaults defaults;
    AliasSettings settings(defaults.get(), true);
    QSignalSpy spy(&settings, &AliasSettings::configChanged);
    // The new config equals the held one, so there is no signal and the key is still missing from
    // the store.
    settings.setConfig(AliasConfig{});
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(defaults->contains(AliasSettings::key()));
    settings.modifyConfig([](AliasConfig& c) { c.singleWord = AliasConfig::SingleWord::consonants; });
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(TableAliasing::current().singleWord, AliasConfig::SingleWord::consonants);
    const auto stored = AliasConfig::fromJson(
        QJsonDocument::fromJson(defaults->bytes(AliasSettings::key()).value()).object());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, settings.config());
}

TEST_F(AliasSettingsTest, SetCustomTrimsMatchesCaselessAndRemoves) {
    TempDefaults defaults;
    AliasSettings settings(defaults.get(), true);
    settings.setCustom(u"  Orders\t"_s, u" o "_s);
    EXPECT_EQ(settings.config().custom, (QMap<QString, QString>{{u"Orders"_s, u"o"_s}}));
    // The name matches the existing entry without regard to case, and the entry takes the new
    // spelling: one key, "orders", remains instead of two.
    settings.setCustom(u"orders"_s, u"ord"_s);
    EXPECT_EQ(settings.config().custom, (QMap<QString, QString>{{u"orders"_s, u"ord"_s}}));
    EXPECT_EQ(TableAliasing::current().custom, settings.config().custom);
    // An alias that is blank after trimming removes the entry, again matched caselessly.
    settings.setCustom(u"ORDERS"_s, u"  "_s);
    EXPECT_TRUE(settings.config().custom.isEmpty());
    // A name that trims to nothing is ignored, even with a usable alias.
    settings.setCustom(u" \t "_s, u"x"_s);
    EXPECT_TRUE(settings.config().custom.isEmpty());
    // Line breaks are not trimmed: they are part of the name as given.
    settings.setCustom(u"T\n"_s, u"t"_s);
    EXPECT_TRUE(settings.config().custom.contains(u"T\n"_s));
}

TEST_F(AliasSettingsTest, CustomRowsSortCaselessly) {
    AliasSettings settings(nullptr, false);
    settings.setCustom(u"orders"_s, u"o"_s);
    settings.setCustom(u"Customers"_s, u"c"_s);
    settings.setCustom(u"Products"_s, u"p"_s);
    const auto rows = settings.customRows();
    // Plain code-point order would put "orders" last, after "Products", since lowercase letters
    // follow uppercase ones. The size is asserted because the lines below index three rows.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].first, u"Customers"_s);
    EXPECT_EQ(rows[1].first, u"orders"_s);
    EXPECT_EQ(rows[2].first, u"Products"_s);
}

TEST_F(AliasSettingsTest, WithoutStoreOrPublishingNothingOutsideChanges) {
    // The comparison is with whatever was published before the test, so it does not depend on the
    // defaults being current.
    const AliasConfig before = TableAliasing::current();
    AliasSettings settings(nullptr, false);
    settings.setCustom(u"Orders"_s, u"o"_s);
    EXPECT_EQ(TableAliasing::current(), before);
}

TEST_F(AliasSettingsTest, PreviewHasFourDistinctAliasesInOrder) {
    AliasSettings settings(nullptr, false);
    for (const qint64 letters : {2, 3, 5}) {
        settings.modifyConfig([&](AliasConfig& c) {
            c.letters = letters;
            c.custom = {{u"Products"_s, u"cat"_s}}; // collides with the first sample's alias
        });
        // Entries are separated by three spaces and each reads "table → alias". The size must be
        // asserted before the loop indexes four entries.
        const QStringList entries = settings.preview().split(u"   "_s);
        ASSERT_EQ(entries.size(), 4) << settings.preview().toStdString();
        const QStringList tables{u"Categories"_s, u"Products"_s, u"SalesOrderHeader"_s, u"Customers"_s};
        QSet<QString> aliases;
        for (qsizetype i = 0; i < 4; ++i) {
            EXPECT_TRUE(entries[i].startsWith(tables[i] + u" \u2192 "_s)) << entries[i].toStdString();
            aliases.insert(entries[i].section(u" \u2192 "_s, 1));
        }
        // The set drops duplicates, so four members mean that the custom alias "cat" and the
        // generated ones were kept apart at each letter count.
        EXPECT_EQ(aliases.size(), 4) << settings.preview().toStdString();
    }
}
