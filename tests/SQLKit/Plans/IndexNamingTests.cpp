/*
 * Pins the exact names IndexNaming builds and the JSON form of its prefixes. The expected strings
 * show one chain: name() joins prefix, optional schema, table and key columns with "_", replaces
 * the characters sanitize() replaces, and cuts a result of more than 128 characters to 121 plus a
 * hash6() tail. unique() starts from a finished name and adds a number when that name is taken.
 * Lengths count user-perceived characters, not UTF-16 units. The expectations are literals, so a
 * change of separator, limit or hash shows up as a different name.
 */
#include "SQLKit/Plans/IndexNaming.h"
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using NamingKind = IndexNaming::Kind;

TEST(IndexNaming, Names) {
    const IndexNamingConfig defaults;
    const QStringList keys{u"CustomerId"_s, u"Status"_s};
    EXPECT_EQ(IndexNaming::name(NamingKind::nonclustered, u"dbo"_s, u"Orders"_s, keys, defaults, false),
              u"IX_Orders_CustomerId_Status"_s);
    // The last argument puts the schema between prefix and table.
    EXPECT_EQ(IndexNaming::name(NamingKind::nonclustered, u"dbo"_s, u"Orders"_s, keys, defaults, true),
              u"IX_dbo_Orders_CustomerId_Status"_s);
    // Both key columns are passed here too, but a primary key's name stops at the table.
    EXPECT_EQ(IndexNaming::name(NamingKind::primaryKey, u"dbo"_s, u"Orders"_s, keys, defaults, false),
              u"PK_Orders"_s);
    // An empty prefix takes its separator with it: the name starts with "Orders", not "_Orders".
    IndexNamingConfig empty{QString(), QString(), QString(), QString()};
    EXPECT_EQ(IndexNaming::name(NamingKind::nonclustered, u"dbo"_s, u"Orders"_s, keys, empty, false),
              u"Orders_CustomerId_Status"_s);
    // Unlike an empty prefix, an empty schema or column keeps its separator, which gives the
    // double underscores after UX and after a.
    EXPECT_EQ(
        IndexNaming::name(NamingKind::unique, QString(), u"T"_s, {u"a"_s, QString(), u"b"_s}, defaults, true),
        u"UX__T_a__b"_s);
    EXPECT_EQ(IndexNaming::name(NamingKind::nonclustered, u"dbo"_s, u"Order Details"_s, {u"Unit-Price"_s},
                                defaults, false),
              u"IX_Order_Details_Unit_Price"_s);
    // Brackets are replaced, not parsed as quoting. "[dbo].[Orders]" becomes "_dbo___Orders_", and
    // the joining underscores on both sides make the doubles after CIX and before Date.
    EXPECT_EQ(
        IndexNaming::name(NamingKind::clustered, u"dbo"_s, u"[dbo].[Orders]"_s, {u"Date"_s}, defaults, false),
        u"CIX__dbo___Orders__Date"_s);
    EXPECT_EQ(IndexNaming::preview(defaults),
              u"IX_Orders_CustomerId_Status\nUX_Orders_OrderNumber\nCIX_Orders_OrderDate\nPK_Orders"_s);
    EXPECT_EQ(IndexNaming::preview(empty),
              u"Orders_CustomerId_Status\nOrders_OrderNumber\nOrders_OrderDate\nOrders"_s);
}

TEST(IndexNaming, Sanitize) {
    struct Case {
        QString text, sanitized;
    };
    // Replacement is one "_" per character and runs aren't merged: in "c[d]" each bracket gets its
    // own.
    const Case cases[] = {
        {u"Straße_é1"_s, u"Straße_é1"_s},
        {u"a b.c[d]"_s, u"a_b_c_d_"_s},
        {u"e\u0301x"_s, u"e\u0301x"_s},              // a letter with its combining mark stays whole
        {u"\u0661\u0662"_s, u"__"_s},                // digits of other scripts
        {u"a\r\nb"_s, u"a_b"_s},                     // CR LF is one character
        {u"\U0001F468\u200D\U0001F469x"_s, u"_x"_s}, // one emoji sequence, one "_"
        {u"\U0001F1E9\U0001F1EAx"_s, u"_x"_s},       // a flag is one character
        {u"\u4E2D\u6587"_s, u"\u4E2D\u6587"_s},
        {u"__"_s, u"__"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexNaming::sanitize(c.text), c.sanitized) << c.text.toStdString();
}

TEST(IndexNaming, LongNamesGetAHashTail) {
    const IndexNamingConfig config{QString(), QString(), QString(), QString()};
    const QString exact(128, u'a');
    // The limit is inclusive, so exactly 128 characters come back unchanged.
    EXPECT_EQ(IndexNaming::name(NamingKind::nonclustered, QString(), exact, {}, config, false), exact);
    const QString longer = exact + u'b';
    const QString cut = IndexNaming::name(NamingKind::nonclustered, QString(), longer, {}, config, false);
    // 121 kept letters, one "_" and six hash digits add up to 128 again. The hash covers the whole
    // uncut name.
    EXPECT_EQ(cut, QString(121, u'a') + u'_' + IndexNaming::hash6(longer));
    const QString other =
        IndexNaming::name(NamingKind::nonclustered, QString(), exact + u'c', {}, config, false);
    // Both names share the 121 letters and the "_", so the hash tail alone keeps them apart.
    EXPECT_EQ(other.left(122), cut.left(122));
    EXPECT_NE(other, cut);
    // Characters are user-perceived: 129 accented letters are cut to 121 of them, marks kept.
    QString accents;
    // Each accented letter is two UTF-16 units, so the 121 letters kept are the 242 units taken
    // below.
    for (int i = 0; i < 129; ++i)
        accents += u"e\u0301"_s;
    const QString accented =
        IndexNaming::name(NamingKind::nonclustered, QString(), accents, {}, config, false);
    EXPECT_EQ(accented, accents.left(242) + u'_' + IndexNaming::hash6(accents));
}

TEST(IndexNaming, Hash) {
    struct Case {
        QString text;
        const char16_t* hash;
    };
    // FNV-1a over UTF-8 bytes: "\u00e9" hashes its two bytes C3 A9, not one Latin-1 byte or two UTF-16 units.
    const Case cases[] = {{QString(), u"1c9dc5"},
                          {u"a"_s, u"0c292c"},
                          {u"\u00e9"_s, u"9de8c1"},
                          {QString(128, u'a') + u'b', u"62fd65"}};
    // The result is the last six hex digits of the 32-bit hash, leading zero included: "a" hashes
    // to e40c292c and gives 0c292c.
    for (const auto& c : cases)
        EXPECT_EQ(IndexNaming::hash6(c.text), QString::fromUtf16(c.hash));
}

TEST(IndexNaming, Unique) {
    EXPECT_EQ(IndexNaming::unique(u"IX_Orders_A"_s, {u"IX_Orders_B"_s}), u"IX_Orders_A"_s);
    // Taken names are compared without regard to case, but the result keeps the spelling passed
    // in. Numbering starts at 2.
    EXPECT_EQ(IndexNaming::unique(u"IX_Orders_A"_s, {u"ix_orders_a"_s}), u"IX_Orders_A_2"_s);
    EXPECT_EQ(IndexNaming::unique(u"IX_Orders_A"_s, {u"ix_orders_a"_s, u"IX_ORDERS_A_2"_s}),
              u"IX_Orders_A_3"_s);
    const QString full(128, u'x');
    // The suffix must fit within 128 characters, so the base gives up two of them for "_2".
    EXPECT_EQ(IndexNaming::unique(full, {full}), QString(126, u'x') + u"_2"_s);
    QSet<QString> taken{full};
    // With _2 to _9 taken, the next suffix "_10" is three characters long and the base shrinks to
    // 125.
    for (int n = 2; n < 10; ++n)
        taken.insert(QString(126, u'x') + u'_' + QString::number(n));
    EXPECT_EQ(IndexNaming::unique(full, taken), QString(125, u'x') + u"_10"_s);
}

TEST(IndexNaming, ConfigJson) {
    // The initializers are positional: nonclustered, unique, clustered, primaryKey.
    const IndexNamingConfig custom{u"N"_s, u"U"_s, u"C"_s, QString()};
    const auto roundTrip = IndexNamingConfig::fromJson(custom.toJson());
    ASSERT_TRUE(roundTrip);
    EXPECT_EQ(*roundTrip, custom);
    // The empty prefix is written as well; fromJsonData() rejects an object that lacks a key.
    EXPECT_EQ(custom.toJson().keys().size(), 4);

    // Unknown keys are ignored and the order of keys doesn't matter.
    const auto extra = IndexNamingConfig::fromJsonData(
        R"({"unique":"UQ","extra":1,"primaryKey":"PK","clustered":"CI","nonclustered":"NC"})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(*extra, (IndexNamingConfig{u"NC"_s, u"UQ"_s, u"CI"_s, u"PK"_s}));
    // In order: a missing key, a null, a number for a string, an array at the top level, and JSON
    // that breaks off.
    const QByteArray broken[] = {
        R"({"unique":"UQ","primaryKey":"PK","clustered":"CI"})",
        R"({"unique":"UQ","primaryKey":null,"clustered":"CI","nonclustered":"NC"})",
        R"({"unique":1,"primaryKey":"PK","clustered":"CI","nonclustered":"NC"})",
        R"(["IX"])",
        R"({"unique":)",
    };
    for (const QByteArray& data : broken) {
        const auto decoded = IndexNamingConfig::fromJsonData(data);
        // This has to be an ASSERT: error() below is meaningful only when decoding failed.
        ASSERT_FALSE(decoded) << data.constData();
        EXPECT_FALSE(decoded.error().message.isEmpty());
    }
}
