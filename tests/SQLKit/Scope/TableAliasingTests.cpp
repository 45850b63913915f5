/*
 * These tests pin how TableAliasing turns a table name into a short alias and how AliasConfig
 * steers that choice and survives JSON. A name is split into words, an alias is built from them,
 * and a set of used aliases, passed by reference and growing with each call, decides when another
 * candidate or a number is needed. The results therefore depend on the order of calls against one
 * set. The tests also cover the process-wide current configuration under two threads, and the
 * overload with number hints, which must agree with the plain one.
 */
#include "SQLKit/Scope/TableAliasing.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <thread>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each call starts from an empty used set, so the result is the first acceptable choice for the
// name, not one pushed aside by an earlier table.
QString aliasOf(const QString& name, const AliasConfig& config = {}) {
    QSet<QString> used;
    return TableAliasing::alias(name, config, used);
}

} // namespace

TEST(TableAliasing, DefaultStyle) {
    struct Case {
        QString name;
        QString alias;
    };
    // Several words give their initials (SalesOrderHeader becomes soh); one word gives its first
    // three letters. Only the last part of a qualified name counts. A prefix is dropped only when
    // it stands as its own word, so tblOrders gives ord but tblorders gives tbl. USE, KEY, ADD and
    // AS are T-SQL reserved words, hence usr, k, addr and as2. A name without letters falls back
    // to t.
    const Case cases[] = {
        {u"Customers"_s, u"cus"_s},
        {u"dbo.Customers"_s, u"cus"_s},
        {u"[dbo].[Order Details]"_s, u"od"_s},
        {u"Order_Details"_s, u"od"_s},
        {u"OrderDetails"_s, u"od"_s},
        {u"SalesOrderHeader"_s, u"soh"_s},
        {u"XMLParser"_s, u"xp"_s},
        {u"ORDERS"_s, u"ord"_s},
        {u"tblOrders"_s, u"ord"_s},
        {u"tbl_Orders"_s, u"ord"_s},
        {u"tblorders"_s, u"tbl"_s},
        {u"vwSales"_s, u"sal"_s},
        {u"Users"_s, u"usr"_s},
        {u"Key"_s, u"k"_s},
        {u"Address"_s, u"addr"_s},
        {u"As"_s, u"as2"_s},
        {u"123"_s, u"t"_s},
        {u"_"_s, u"t"_s},
        {u"srv.db.\"dbo\".\"Files\""_s, u"fil"_s},
        {u"Ab"_s, u"ab"_s},
        {u"\u00C9t\u00E9s"_s, u"\u00E9t\u00E9"_s}, // letters outside ASCII count as letters
    };
    for (const auto& c : cases)
        EXPECT_EQ(aliasOf(c.name), c.alias) << c.name.toStdString();
}

TEST(TableAliasing, AliasesNeverRepeatInOneStatement) {
    QSet<QString> used;
    const AliasConfig config;
    QStringList got;
    for (int i = 0; i < 5; ++i)
        got << TableAliasing::alias(u"Orders"_s, config, used);
    // A single word runs through longer and consonant forms before it is numbered, and numbering
    // starts at 2 on the first choice, ord.
    EXPECT_EQ(got, (QStringList{u"ord"_s, u"orde"_s, u"ordr"_s, u"ord2"_s, u"ord3"_s}));
    QStringList details;
    for (int i = 0; i < 3; ++i)
        details << TableAliasing::alias(u"OrderDetails"_s, config, used);
    // Initials have no such alternatives, so a second OrderDetails goes straight to od2.
    EXPECT_EQ(details, (QStringList{u"od"_s, u"od2"_s, u"od3"_s}));
    EXPECT_EQ(TableAliasing::alias(u"42"_s, config, used), u"t"_s);
    EXPECT_EQ(TableAliasing::alias(u"7"_s, config, used), u"t2"_s);
    // The call itself adds the alias it returns to the set; callers don't insert it.
    EXPECT_TRUE(used.contains(u"ord3"_s));
}

TEST(TableAliasing, LetterCountAndStyles) {
    // Letter counts below 2 act as 2, zero and negative values included.
    for (qint64 letters : {qint64(-9), qint64(0), qint64(1), qint64(2)}) {
        AliasConfig config;
        config.letters = letters;
        EXPECT_EQ(aliasOf(u"Customers"_s, config), u"cu"_s) << letters;
    }
    // Counts above 5 act as 5, up to the largest qint64.
    for (qint64 letters : {qint64(9), std::numeric_limits<qint64>::max()}) {
        AliasConfig config;
        config.letters = letters;
        EXPECT_EQ(aliasOf(u"Customers"_s, config), u"custo"_s) << letters;
    }
    AliasConfig consonants;
    consonants.singleWord = AliasConfig::SingleWord::consonants;
    EXPECT_EQ(aliasOf(u"Customers"_s, consonants), u"cst"_s);

    AliasConfig initial;
    initial.singleWord = AliasConfig::SingleWord::initial;
    QSet<QString> used;
    QStringList got;
    for (int i = 0; i < 5; ++i)
        got << TableAliasing::alias(u"Customers"_s, initial, used);
    // With initials preferred, c is followed by the three-letter and consonant forms, and
    // numbering then returns to c, not to cus or cst.
    EXPECT_EQ(got, (QStringList{u"c"_s, u"cus"_s, u"cst"_s, u"c2"_s, u"c3"_s}));
}

TEST(TableAliasing, CustomAliases) {
    AliasConfig config;
    // A key with a schema matches only that schema, while a bare key matches the table in whatever
    // schema; brackets and letter case don't matter. So dbo.Customers leaves sales.Customers to
    // the normal rule, which gives cus.
    config.custom = {
        {u"dbo.Customers"_s, u"cu"_s}, {u"Orders"_s, u"o"_s}, {u"Keys"_s, u"key"_s}, {u"Empty"_s, u""_s}};
    QSet<QString> used;
    EXPECT_EQ(TableAliasing::alias(u"[dbo].[customers]"_s, config, used), u"cu"_s);
    EXPECT_EQ(TableAliasing::alias(u"sales.Customers"_s, config, used), u"cus"_s);
    EXPECT_EQ(TableAliasing::alias(u"x.ORDERS"_s, config, used), u"o"_s);
    // A custom alias that is taken gets a number; it doesn't fall back to the derived ord.
    EXPECT_EQ(TableAliasing::alias(u"Orders"_s, config, used), u"o2"_s);
    // Custom aliases are also kept off reserved words: key becomes key2 although nothing has used
    // it yet.
    EXPECT_EQ(TableAliasing::alias(u"Keys"_s, config, used), u"key2"_s);
    // An empty custom alias counts as no entry, so the derived one is used.
    EXPECT_EQ(TableAliasing::alias(u"Empty"_s, config, used), u"emp"_s);
}

TEST(TableAliasing, Words) {
    const QStringList prefixes{u"tbl"_s};
    // A run of capitals ends before the capital that starts the next word, and digits separate
    // words without being kept.
    EXPECT_EQ(TableAliasing::words(u"XMLParser2Go"_s, prefixes),
              (QStringList{u"xml"_s, u"parser"_s, u"go"_s}));
    // Only one leading prefix is removed, and a name that is nothing but the prefix keeps it,
    // since no word would be left otherwise.
    EXPECT_EQ(TableAliasing::words(u"tbl_tbl_x"_s, prefixes), (QStringList{u"tbl"_s, u"x"_s}));
    EXPECT_EQ(TableAliasing::words(u"tbl"_s, prefixes), (QStringList{u"tbl"_s}));
    EXPECT_TRUE(TableAliasing::words(u"__ 12"_s, prefixes).isEmpty());
}

TEST(TableAliasing, JsonFallsBackKeyByKey) {
    const AliasConfig defaults;
    EXPECT_EQ(defaults.ignoredPrefixes, (QStringList{u"tbl"_s, u"vw"_s}));
    EXPECT_EQ(AliasConfig::fromJson(QJsonObject{}), defaults);

    AliasConfig letters4 = defaults;
    letters4.letters = 4;
    EXPECT_EQ(AliasConfig::fromJson(QJsonObject{{u"letters"_s, 4}}), letters4);

    // Each bad value falls back to its default on its own, while the good custom and
    // aliasOnCompletion entries are kept. The prefix array is judged as a whole: the number 3 in
    // it discards t_ as well.
    const QJsonObject mixed{{u"singleWord"_s, u"bogus"_s},
                            {u"letters"_s, u"five"_s},
                            {u"custom"_s, QJsonObject{{u"dbo.T"_s, u"x"_s}}},
                            {u"ignoredPrefixes"_s, QJsonArray{u"t_"_s, 3}},
                            {u"aliasOnCompletion"_s, true}};
    const auto decoded = AliasConfig::fromJson(mixed);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->singleWord, AliasConfig::SingleWord::firstLetters);
    EXPECT_EQ(decoded->letters, 3);
    EXPECT_EQ(decoded->custom, (QMap<QString, QString>{{u"dbo.T"_s, u"x"_s}}));
    EXPECT_EQ(decoded->ignoredPrefixes, defaults.ignoredPrefixes);
    EXPECT_TRUE(decoded->aliasOnCompletion);
    // A fractional count is not rounded or cut to 2; it gives the default 3.
    EXPECT_EQ(AliasConfig::fromJson(QJsonObject{{u"letters"_s, 2.5}})->letters, 3);
    EXPECT_EQ(AliasConfig::fromJson(QJsonObject{{u"singleWord"_s, QJsonValue::Null}})->singleWord,
              AliasConfig::SingleWord::firstLetters);
    // Only a value that isn't an object makes the whole decoding fail.
    EXPECT_FALSE(AliasConfig::fromJson(QJsonArray{}));
    EXPECT_FALSE(AliasConfig::fromJson(QJsonValue(3)));

    // Every field differs from its default, so a field lost in the round trip would come back as
    // the default and break the equality.
    AliasConfig custom{AliasConfig::SingleWord::initial, 5, {{u"a"_s, u"b"_s}}, {u"x"_s}, true};
    const QJsonObject json = custom.toJson();
    EXPECT_EQ(json.size(), 5);
    EXPECT_EQ(json.value(u"singleWord"_s).toString(), u"initial"_s);
    EXPECT_EQ(AliasConfig::fromJson(json), custom);
    EXPECT_EQ(AliasConfig::singleWordFromRawValue(u"consonants"), AliasConfig::SingleWord::consonants);
    EXPECT_FALSE(AliasConfig::singleWordFromRawValue(u"Consonants"));
    EXPECT_EQ(AliasConfig::allSingleWords().size(), 3);
}

TEST(TableAliasing, CurrentIsSharedUnderALock) {
    // The current configuration is shared by the whole process, so it is saved here and put back
    // at the end for the tests that follow.
    const AliasConfig before = TableAliasing::current();
    AliasConfig changed;
    changed.letters = 5;
    std::thread reader([] {
        for (int i = 0; i < 1000; ++i) {
            const qint64 l = TableAliasing::current().letters;
            // Only the defaults (3) and the changed configuration (5) are written, so another
            // value would mean a bad read. This also needs the configuration in force before the
            // test to have 3 or 5 letters, as the reader may run before the first write.
            ASSERT_TRUE(l == 3 || l == 5);
        }
    });
    for (int i = 0; i < 1000; ++i)
        TableAliasing::setCurrent(i % 2 ? changed : AliasConfig{});
    // The join must come before the thread object is destroyed, because destroying a joinable
    // std::thread ends the program.
    reader.join();
    TableAliasing::setCurrent(changed);
    EXPECT_EQ(TableAliasing::current(), changed);
    TableAliasing::setCurrent(before);
}

TEST(TableAliasing, NumberHintsGiveTheSameAliasesAsTheSearchFromTwo) {
    // Many tables of a few names chosen against one growing set, with and without the hints, under
    // each kind of configuration that numbers (initials, custom aliases, the "t" fallback).
    AliasConfig custom;
    custom.custom.insert(u"Orders"_s, u"o"_s);
    const AliasConfig configs[] = {AliasConfig{}, custom};
    const QStringList names = {u"Orders"_s,   u"dbo.OrderLines"_s, u"Customers"_s, u"[Order Lines]"_s,
                               u"Orders"_s,   u"sales.Orders"_s,   u"Oranges"_s,   u"_"_s,
                               u"Customer"_s, u"Orders"_s};
    for (const AliasConfig& config : configs) {
        // The seeded aliases leave gaps in the numbering: with the custom alias o, the first
        // Orders gets o2 and the next must skip o3 and take o4. Both sets start equal, so a
        // difference can come only from the hints.
        QSet<QString> plainUsed{u"o"_s, u"o3"_s, u"ol2"_s}, hintedUsed = plainUsed;
        // The hints live exactly as long as the set they describe; each configuration starts with
        // a fresh pair.
        QHash<QString, qint64> hints;
        for (int round = 0; round < 40; ++round) {
            for (const QString& name : names) {
                SCOPED_TRACE(name.toStdString());
                const QString plain = TableAliasing::alias(name, config, plainUsed);
                EXPECT_EQ(TableAliasing::alias(name, config, hintedUsed, hints), plain);
            }
        }
        EXPECT_EQ(hintedUsed, plainUsed);
    }
}
