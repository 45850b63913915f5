/*
 * Pins how a catalog snapshot cuts up and unquotes SQL names, finds objects by them, and survives
 * a trip through JSON. The lookup and JSON tests start from one small fixed snapshot, so the order
 * of its objects is part of what they assert. splitName cuts a name at full stops and leaves the
 * quoting in place, unquote strips a single part, and object() takes a whole written name.
 * Decoding yields a result that tests false on failure and then carries an error message.
 */
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

SchemaObject table(const QString& schema, const QString& name) {
    return SchemaObject{
        schema, name, SchemaObjectKind::table, {SchemaColumn{u"Id"_s, u"int"_s, false, true, false}}};
}

// Catalog order matters here: dbo.Orders stands before sales.Orders, so a lookup that falls back
// to the first match finds dbo. The JSON tests also rely on positions, reading the procedure at
// index 4 and editing the table at index 0.
SchemaSnapshot snapshot(const QString& defaultSchema) {
    SchemaSnapshot s;
    s.objects = {table(u"dbo"_s, u"Orders"_s), table(u"sales"_s, u"Orders"_s),
                 table(u"dbo"_s, u"Customers"_s), SchemaObject{u""_s, u"Loose"_s, SchemaObjectKind::view, {}},
                 SchemaObject{u"dbo"_s,
                              u"usp_Go"_s,
                              SchemaObjectKind::procedure,
                              {SchemaColumn{u"@id"_s, u"int"_s, true, false, false}}}};
    s.defaultSchema = defaultSchema;
    return s;
}

} // namespace

TEST(SchemaSnapshot, SplitName) {
    struct Case {
        QString name;
        QStringList parts;
    };
    // A doubled closing bracket is an escaped one and leaves the part open. In "[a]].b]" the full
    // stop is therefore still inside the brackets and the result is one part, while in "[a]]].b"
    // the third bracket closes the part and the full stop splits. Empty parts are kept, so "a..b"
    // gives three, and even an empty name gives one.
    const Case cases[] = {
        {u"a.[b.c].\"b.c\""_s, {u"a"_s, u"[b.c]"_s, u"\"b.c\""_s}},
        {u""_s, {u""_s}},
        {u"a."_s, {u"a"_s, u""_s}},
        {u".a"_s, {u""_s, u"a"_s}},
        {u"a..b"_s, {u"a"_s, u""_s, u"b"_s}},
        {u"[a]].b]"_s, {u"[a]].b]"_s}},
        {u"[a]]].b"_s, {u"[a]]]"_s, u"b"_s}},
        {u"[x\"y].z"_s, {u"[x\"y]"_s, u"z"_s}},
        {u" dbo . t "_s, {u" dbo "_s, u" t "_s}},
        {u"a]b.c"_s, {u"a]b"_s, u"c"_s}},
        // A full stop with a combining mark is not a full stop.
        {u"a.\u0301b"_s, {u"a.\u0301b"_s}},
        // Names without brackets, quotes or dots are one part as written, blanks and marks kept.
        {u"#work56"_s, {u"#work56"_s}},
        {u" t\u0301 x\u00A0"_s, {u" t\u0301 x\u00A0"_s}},
        {u"a\"b"_s, {u"a\"b"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SchemaSnapshot::splitName(c.name), c.parts) << c.name.toStdString();
}

TEST(SchemaSnapshot, Unquote) {
    struct Case {
        QString part;
        QString want;
    };
    // Brackets come off before double quotes, one layer of each: ["x"] ends as x, but "[x]" in
    // quotes keeps its brackets. A doubled closing bracket inside brackets becomes one, while
    // doubled quotes stay doubled. An opening or closing bracket without its partner is left as
    // text.
    const Case cases[] = {
        {u"  [Order Details]  "_s, u"Order Details"_s},
        {u"\t[a]\u00A0"_s, u"a"_s},
        {u"[a]]b]"_s, u"a]b"_s},
        {u"[abc"_s, u"[abc"_s},
        {u"abc]"_s, u"abc]"_s},
        {u"\"a\"\"b\""_s, u"a\"\"b"_s},
        {u"[\"x\"]"_s, u"x"_s},
        {u"\"[x]\""_s, u"[x]"_s},
        {u"\""_s, u""_s},
        {u"[]"_s, u""_s},
        {u"\n[a]\n"_s, u"\n[a]\n"_s}, // line breaks are not trimmed
        {u"plain"_s, u"plain"_s},
        {u"#t"_s, u"#t"_s},
        {u"a "_s, u"a"_s},
        {u"a\u00A0"_s, u"a"_s},
        {u"\u00E9t\u00E9"_s, u"\u00E9t\u00E9"_s},
        {u"a\""_s, u"a\""_s},
        {u"\"a"_s, u"\"a"_s},
        {u"a]"_s, u"a]"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SchemaSnapshot::unquote(c.part), c.want) << c.part.toStdString();
}

TEST(SchemaSnapshot, ObjectNamedPrefersTheDefaultSchemaThenCatalogOrder) {
    struct Case {
        QString defaultSchema;
        QString name;
        std::optional<QString> want; // qualified name
    };
    // Names match without regard to case, and the last two parts decide, so server and database
    // prefixes such as srv.Shop have no effect. A schema that is written out gets no fallback:
    // sales.Customers finds nothing although dbo.Customers exists. A bare name tries the default
    // schema first, so "Sales" picks sales.Orders over the earlier dbo.Orders.
    const Case cases[] = {
        {u"Sales"_s, u"Orders"_s, u"sales.Orders"_s},
        {u"hr"_s, u"Orders"_s, u"dbo.Orders"_s},
        {u"hr"_s, u"[dbo].[orders]"_s, u"dbo.Orders"_s},
        {u"hr"_s, u"DBO.ORDERS"_s, u"dbo.Orders"_s},
        {u"hr"_s, u"Shop.dbo.Orders"_s, u"dbo.Orders"_s},
        {u"hr"_s, u"srv.Shop.sales.Orders"_s, u"sales.Orders"_s},
        {u"hr"_s, u"sales.Customers"_s, std::nullopt},
        {u"hr"_s, u"Customers"_s, u"dbo.Customers"_s},
        {u"hr"_s, u"usp_go"_s, u"dbo.usp_Go"_s},
        {u"hr"_s, u""_s, std::nullopt},
        {u"hr"_s, u"dbo."_s, std::nullopt},
        {u"hr"_s, u"Shop..Orders"_s, std::nullopt},
        {u"hr"_s, u"Shop..Loose"_s, u".Loose"_s}, // an empty schema part matches an empty schema
    };
    for (const auto& c : cases) {
        const auto found = snapshot(c.defaultSchema).object(c.name);
        if (!c.want) {
            EXPECT_FALSE(found) << c.name.toStdString();
            continue;
        }
        // A fatal assertion, because the next line dereferences the result.
        ASSERT_TRUE(found) << c.name.toStdString();
        EXPECT_EQ(found->qualifiedName(), *c.want) << c.name.toStdString();
    }
}

TEST(SchemaSnapshot, JsonRoundTrip) {
    SchemaSnapshot s = snapshot(u"dbo"_s);
    s.databases = {u"master"_s, u"Shop"_s};
    s.schemas = {u"dbo"_s, u"sales"_s};
    s.foreignKeys = {ForeignKey{
        u"FK_O_C"_s, u"dbo"_s, u"Orders"_s, {u"CustomerId"_s}, u"dbo"_s, u"Customers"_s, {u"Id"_s}}};
    s.synonyms = QStringList{u"dbo.Syn"_s};
    s.database = u"Shop"_s;
    const QJsonObject json = s.toJson();
    EXPECT_EQ(json.value(u"objects"_s).toArray().at(4).toObject().value(u"kind"_s).toString(),
              u"procedure"_s);
    // Going through the serialized text, not just the QJsonObject, shows that the values also
    // survive being written out and parsed again.
    const auto back =
        SchemaSnapshot::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);

    // Absent optionals are left out and come back absent.
    SchemaSnapshot bare = snapshot(u"dbo"_s);
    const QJsonObject bareJson = bare.toJson();
    EXPECT_FALSE(bareJson.contains(u"synonyms"_s));
    EXPECT_FALSE(bareJson.contains(u"database"_s));
    EXPECT_EQ(SchemaSnapshot::fromJson(bareJson).value(), bare);
}

TEST(SchemaSnapshot, DecodingIsStrictExceptForTheTwoOptionals) {
    const QJsonObject good = snapshot(u"dbo"_s).toJson();
    {
        QJsonObject o = good;
        // An explicit null for either optional reads the same as a missing key.
        o.insert(u"synonyms"_s, QJsonValue::Null);
        o.insert(u"database"_s, QJsonValue::Null);
        const auto s = SchemaSnapshot::fromJson(o);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->synonyms);
        EXPECT_FALSE(s->database);
    }
    // QJsonObject and QJsonArray hand out copies, so the edited object has to be put back into the
    // array and the array back into the root. Without both steps the change would be lost and the
    // unchanged snapshot decoded.
    auto withObjectKind = [&](const QString& kind) {
        QJsonObject o = good;
        QJsonArray objects = o.value(u"objects"_s).toArray();
        QJsonObject first = objects.at(0).toObject();
        first.insert(u"kind"_s, kind);
        objects.replace(0, first);
        o.insert(u"objects"_s, objects);
        return o;
    };
    EXPECT_TRUE(SchemaSnapshot::fromJson(withObjectKind(u"tableFunction"_s)));
    EXPECT_FALSE(SchemaSnapshot::fromJson(withObjectKind(u"synonym"_s)));
    for (const QString& key :
         {u"databases"_s, u"schemas"_s, u"objects"_s, u"foreignKeys"_s, u"defaultSchema"_s}) {
        QJsonObject missing = good;
        missing.remove(key);
        const auto r = SchemaSnapshot::fromJson(missing);
        // Fatal, since error() may be read only from a failed result.
        ASSERT_FALSE(r) << key.toStdString();
        EXPECT_FALSE(r.error().message.isEmpty());
        QJsonObject mistyped = good;
        // The number 5 is the wrong type for every key in the list, be it an array or the default
        // schema's string.
        mistyped.insert(key, 5);
        EXPECT_FALSE(SchemaSnapshot::fromJson(mistyped)) << key.toStdString();
    }
    QJsonObject badColumn = good;
    QJsonArray objects = badColumn.value(u"objects"_s).toArray();
    QJsonObject first = objects.at(0).toObject();
    // A column holding just a name and a type lacks its flags, and that one incomplete column
    // makes the whole snapshot fail to decode.
    first.insert(u"columns"_s, QJsonArray{QJsonObject{{u"name"_s, u"a"_s}, {u"type"_s, u"int"_s}}});
    objects.replace(0, first);
    badColumn.insert(u"objects"_s, objects);
    EXPECT_FALSE(SchemaSnapshot::fromJson(badColumn));
    EXPECT_FALSE(SchemaSnapshot::fromJson(QJsonArray{}));
}
