/*
 * Checks the building blocks of a deployment script one at a time, on small objects made in
 * memory: commenting out text, DROP statements, the order of modules, reading numbers and altering
 * sequences. Most tests compare the exact lines returned, so a change of wording in a builder
 * fails here. Module order is also tested against rescanOrder, a slow and direct form of the same
 * rule, on random graphs; a change to the rule has to be made in both.
 */
#include "SQLKit/SchemaDeploy/SchemaDeployer.h"

#include "DeployFixtures.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::deployfixtures;
using namespace Qt::Literals::StringLiterals;

// The result is all or nothing. Normally each line gets its own "-- ", so empty text gives one
// bare prefix and a trailing newline gives an extra one. A line break other than a plain newline,
// or a string, quoted name or block comment that spans lines, replaces the whole text with
// leftOutLine, even when the other lines could have been kept.
TEST(SchemaDeployerBuilders, CommentedOut) {
    using SchemaDeployer::commentedOut;
    const QString left = SchemaDeployer::leftOutLine;
    // The cases below compare with the constant itself and would pass whatever it said, so its
    // length is pinned here.
    EXPECT_EQ(left.size(), 127);
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QString(), {u"-- "_s}},
        {u"DROP TABLE x;\n"_s, {u"-- DROP TABLE x;"_s, u"-- "_s}},
        {u"a\n\nb"_s, {u"-- a"_s, u"-- "_s, u"-- b"_s}},
        {u"a\r\nb"_s, {left}},
        {u"a\u2028b"_s, {left}},
        {u"a\u000Bb"_s, {left}},
        {u"SELECT /* one\ntwo */ 1"_s, {left}},
        {u"SELECT 'one\ntwo'"_s, {left}},
        {u"DROP TABLE [a\nb];"_s, {left}},
        {u"SELECT 'unterminated\n"_s, {left}},
        {u"SELECT 1 -- note\nSELECT 2"_s, {u"-- SELECT 1 -- note"_s, u"-- SELECT 2"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commentedOut(c.text), c.lines) << c.text.toStdString();
}

TEST(SchemaDeployerBuilders, DropStatements) {
    struct Case {
        CompareObjectType type;
        const char16_t* start;
    };
    const Case cases[] = {
        {CompareObjectType::type, u"DROP TYPE IF EXISTS "},
        {CompareObjectType::sequence, u"DROP SEQUENCE IF EXISTS "},
        {CompareObjectType::table, u"DROP TABLE IF EXISTS "},
        {CompareObjectType::synonym, u"DROP SYNONYM IF EXISTS "},
        {CompareObjectType::view, u"DROP VIEW IF EXISTS "},
        {CompareObjectType::function, u"DROP FUNCTION IF EXISTS "},
        {CompareObjectType::procedure, u"DROP PROCEDURE IF EXISTS "},
        {CompareObjectType::trigger, u"DROP TRIGGER IF EXISTS "},
    };
    // The closing bracket in a]b has to come out doubled, as [a]]b]; the schema case after this
    // has a one-part name.
    for (const auto& c : cases)
        EXPECT_EQ(SchemaDeployer::dropStatement(module(c.type, u"dbo"_s, u"a]b"_s, {})),
                  QString::fromUtf16(c.start) + u"[dbo].[a]]b];"_s);
    EXPECT_EQ(SchemaDeployer::dropStatement(module(CompareObjectType::schema, {}, u"Billing"_s, {})),
              u"DROP SCHEMA IF EXISTS [Billing];"_s);
}

namespace {
QStringList names(const std::vector<CompareObject>& objects) {
    QStringList out;
    for (const auto& o : objects)
        out << o.name;
    return out;
}
} // namespace

// The rule: sort by type, name and schema, then keep taking the first object whose references are
// placed, its own or not in the list. If none is ready, the first one left goes. In the case with
// Z, A and B wait for each other and C for A, so Z goes first, then A breaks the cycle, and B and
// C follow.
TEST(SchemaDeployerBuilders, ModuleOrder) {
    using SchemaDeployer::moduleOrder;
    const auto view = [](const QString& name, QStringList refs) {
        return module(CompareObjectType::view, u"dbo"_s, name, {}, {}, std::move(refs));
    };
    const auto fn = module(CompareObjectType::function, u"dbo"_s, u"F"_s, {});
    // A view that references a function comes after it, although views sort first.
    EXPECT_EQ(names(moduleOrder({view(u"V"_s, {u"dbo.f"_s}), fn})), (QStringList{u"F"_s, u"V"_s}));
    // A cycle: sorted order.
    EXPECT_EQ(names(moduleOrder({view(u"B"_s, {u"dbo.a"_s}), view(u"A"_s, {u"dbo.b"_s})})),
              (QStringList{u"A"_s, u"B"_s}));
    // References outside the list or to itself change nothing; stored references are not lower-cased.
    EXPECT_EQ(names(moduleOrder({view(u"B"_s, {u"dbo.b"_s, u"dbo.zzz"_s}), view(u"A"_s, {u"DBO.B"_s})})),
              (QStringList{u"A"_s, u"B"_s}));
    // A chain waits for each link; the first ready object in sorted order goes next.
    EXPECT_EQ(names(moduleOrder({view(u"A"_s, {u"dbo.c"_s}), view(u"B"_s, {}), view(u"C"_s, {u"dbo.d"_s}),
                                 view(u"D"_s, {})})),
              (QStringList{u"B"_s, u"D"_s, u"C"_s, u"A"_s}));
    // A cycle behind a ready object: the ready one first, then the cycle's first.
    EXPECT_EQ(names(moduleOrder({view(u"A"_s, {u"dbo.b"_s}), view(u"B"_s, {u"dbo.a"_s}),
                                 view(u"C"_s, {u"dbo.a"_s}), view(u"Z"_s, {})})),
              (QStringList{u"Z"_s, u"A"_s, u"B"_s, u"C"_s}));
    // Name before schema.
    const auto s1 = module(CompareObjectType::view, u"b"_s, u"x"_s, {});
    // Sorted by schema, a.y would lead; sorted by name, b.x does. The two are passed in the wrong
    // order, so returning the input unchanged fails.
    const auto s2 = module(CompareObjectType::view, u"a"_s, u"y"_s, {});
    EXPECT_EQ(names(moduleOrder({s2, s1})), (QStringList{u"x"_s, u"y"_s}));
}

// Takes an optional minus, digits, and a decimal point with nothing but zeros after it, which is
// cut off: 10.000 becomes 10. Other text gives no value and is never rounded or trimmed.
TEST(SchemaDeployerBuilders, Numbers) {
    using SchemaDeployer::number;
    EXPECT_EQ(number(u"42"_s), u"42"_s);
    EXPECT_EQ(number(u"-7"_s), u"-7"_s);
    EXPECT_EQ(number(u"10.000"_s), u"10"_s);
    EXPECT_EQ(number(u"10."_s), u"10"_s);
    EXPECT_EQ(number(u"-3.0"_s), u"-3"_s);
    // The last entry is easy to let through: in a regular expression, a plain $ also matches just
    // before a final newline.
    for (const QString& no : {u"1.5"_s, u" 1"_s, u"1 "_s, QString(), u"+1"_s, u"1e3"_s, u"1\n"_s})
        EXPECT_FALSE(number(no)) << no.toStdString();
    // A missing detail gives no value as well, so a caller can pass a lookup result straight in.
    EXPECT_FALSE(number(std::nullopt));
}

TEST(SchemaDeployerBuilders, AlterSequence) {
    const auto seq = [](std::map<QString, QString> detail) {
        return module(CompareObjectType::sequence, u"dbo"_s, u"OrderNo"_s,
                      u"CREATE SEQUENCE [dbo].[OrderNo] AS int START WITH 1;"_s, std::move(detail));
    };
    std::map<QString, QString> base{{u"data_type"_s, u"int"_s},
                                    {u"start_value"_s, u"1"_s},
                                    {u"increment"_s, u"1"_s},
                                    {u"minimum_value"_s, u"-2147483648"_s},
                                    {u"maximum_value"_s, u"2147483647"_s},
                                    {u"cycling"_s, u"0"_s},
                                    {u"cached"_s, u"1"_s},
                                    {u"cache_size"_s, u"50"_s}};
    auto moved = base;
    // Just the start value differs, yet the ALTER spells out the other options in full from the
    // source; the start value itself becomes a comment.
    moved[u"start_value"_s] = u"100"_s;
    EXPECT_EQ(
        SchemaDeployer::alterSequence(seq(moved), seq(base)),
        (QStringList{
            u"-- The start value differs; it isn't changed (RESTART would reset the target's current value)."_s,
            u"ALTER SEQUENCE [dbo].[OrderNo] INCREMENT BY 1 MINVALUE -2147483648 MAXVALUE 2147483647 NO CYCLE CACHE 50;"_s}));
    auto noCache = base;
    // Each edit takes another branch. cached 0 gives NO CACHE although cache_size still says 50,
    // the erased minimum gives NO MINVALUE, and an increment of 1.5 is refused by number, so
    // INCREMENT BY is left out rather than written wrong.
    noCache[u"cached"_s] = u"0"_s;
    noCache[u"cycling"_s] = u"1"_s;
    noCache.erase(u"minimum_value"_s);
    noCache[u"increment"_s] = u"1.5"_s;
    EXPECT_EQ(
        SchemaDeployer::alterSequence(seq(noCache), seq(base)),
        (QStringList{u"ALTER SEQUENCE [dbo].[OrderNo] NO MINVALUE MAXVALUE 2147483647 CYCLE NO CACHE;"_s}));
    auto bigint = base;
    // A change of type leaves no live statement. The CREATE line is the object's stored
    // definition, which seq keeps at AS int whatever data_type says.
    bigint[u"data_type"_s] = u"BigInt"_s;
    EXPECT_EQ(
        SchemaDeployer::alterSequence(seq(bigint), seq(base)),
        (QStringList{
            u"-- WARNING: [dbo].[OrderNo] changes data type, which needs a DROP and CREATE: the current value is lost. Uncomment to opt in:"_s,
            u"-- DROP SEQUENCE IF EXISTS [dbo].[OrderNo];"_s,
            u"-- CREATE SEQUENCE [dbo].[OrderNo] AS int START WITH 1;"_s}));
}

namespace {
// The placement rule written out directly: rescans the remaining objects for every placement.
QStringList rescanOrder(std::vector<CompareObject> objects) {
    // Has to be stable: two objects with the same type, name and schema may still have different
    // references, so swapping them could change what is ready next.
    std::stable_sort(objects.begin(), objects.end(), [](const CompareObject& a, const CompareObject& b) {
        if (a.type != b.type) return a.type < b.type;
        if (a.name.toLower() != b.name.toLower()) return a.name.toLower() < b.name.toLower();
        return a.schema.toLower() < b.schema.toLower();
    });
    // Both sets hold lower-case schema.name without the type, so placing one of two objects that
    // share a name satisfies references to either.
    QSet<QString> keys, placed;
    for (const auto& o : objects)
        keys.insert(o.schema.toLower() + u'.' + o.name.toLower());
    QStringList out;
    while (!objects.empty()) {
        // Index 0 stands if the scan finds nothing ready, which is how a cycle is broken. Each
        // scan starts from the front again, so an early object that has just become ready goes
        // before later ones.
        size_t pick = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            const QString own = objects[i].schema.toLower() + u'.' + objects[i].name.toLower();
            const bool ready = std::all_of(
                objects[i].references.begin(), objects[i].references.end(),
                [&](const QString& r) { return r == own || !keys.contains(r) || placed.contains(r); });
            if (ready) {
                pick = i;
                break;
            }
        }
        // Recorded before the erase, which moves the following objects into this index.
        placed.insert(objects[pick].schema.toLower() + u'.' + objects[pick].name.toLower());
        out << objects[pick].schema + u'.' + objects[pick].name;
        objects.erase(objects.begin() + qsizetype(pick));
    }
    return out;
}
} // namespace

TEST(SchemaDeployerBuilders, ModuleOrderMatchesTheRescanOnRandomGraphs) {
    // A fixed seed gives the same graphs on each run, so a failing round can be repeated.
    QRandomGenerator random(7);
    static const CompareObjectType kinds[] = {CompareObjectType::view, CompareObjectType::function,
                                              CompareObjectType::procedure, CompareObjectType::synonym};
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + int(random.bounded(25u));
        std::vector<CompareObject> objects;
        for (int i = 0; i < n; ++i) {
            // Few distinct names, so duplicates, self-references and cycles all occur.
            const QString schema = random.bounded(2u) ? u"dbo"_s : u"Sales"_s;
            // Twelve names in two schemas make 24 possible keys for up to 25 objects. The
            // references below run to m13, so m12 and m13 point outside the list.
            const QString name = u"m"_s + QString::number(random.bounded(12u));
            QStringList refs;
            for (int r = int(random.bounded(4u)); r > 0; --r)
                refs << (random.bounded(2u) ? u"dbo.m"_s : u"sales.m"_s) +
                            QString::number(random.bounded(14u));
            objects.push_back(module(kinds[random.bounded(4u)], schema, name, {}, {}, refs));
        }
        QStringList fast;
        for (const auto& o : SchemaDeployer::moduleOrder(objects))
            fast << o.schema + u'.' + o.name;
        // Stops at the first round that differs and prints its number.
        ASSERT_EQ(fast, rescanOrder(objects)) << round;
    }
}
