/*
 * Tests how the difference between two versions of a table becomes T-SQL. The building blocks come
 * first: type parsing and the widening test, column definitions, items for constraints and
 * indexes, and the identity of foreign keys. Then statements(source, target, context) runs on
 * small tables, mostly a copy of the target with a few edits, and the resulting Plan is compared:
 * SQL lines in running order, with the foreign keys to drop and add held in lists of their own.
 * The cases cover changes made in place, rebuilds through a new table, and lossy changes whose SQL
 * is written only as comments.
 */
#include "SQLKit/SQLKitTestValues.h"
#include "SQLKit/SchemaDeploy/SchemaTableAlter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The alter plan's many short names (parse, items, Plan, Context) are used unqualified in this file
// only: the batched build compiles other test files in the same unit, and a using-directive at file
// scope would reach into them.
namespace orvek::tablealtertests {

using namespace orvek::SchemaTableAlter;
using namespace orvek::testing;

namespace {
// With ignoreSystemNames off, names generated by the server, such as PK__T__3214EC07A1B2C3D4,
// count like chosen ones: they are compared and written into the SQL. Tests set this beside the
// default options to show both outcomes.
SchemaCompareOptions named_() {
    SchemaCompareOptions o;
    o.ignoreSystemNames = false;
    return o;
}
// Source comes first and target second, as in statements(). Other tables belong in the lists too
// when their foreign keys matter, because keys pointing at the altered table are found through the
// context.
Context context(std::vector<TableDetail> source, std::vector<TableDetail> target,
                SchemaCompareOptions options = {}) {
    return Context(std::move(source), std::move(target), options);
}
} // namespace

// The answer decides whether an ALTER COLUMN runs live or is only written as a comment. A wrong
// true could therefore lose data, while a wrong false costs a manual step.
TEST(SchemaTableAlter, Widening) {
    struct Case {
        const char16_t* from;
        const char16_t* to;
        bool widening;
    };
    // An int has up to 10 digits: decimal(10,0) and plain numeric, which is (18,0), hold them, but
    // decimal(12,3) leaves 12 - 3 = 9 before the point. Going from decimal(10,2) to (12,1) adds
    // digits yet loses a decimal place. A varchar without a length means varchar(1). A datetime
    // needs three fractional digits, so datetime2(2) is too coarse. Leaving datetimeoffset drops
    // the offset, and nvarchar to varchar can lose characters even when the new length is greater.
    const Case cases[] = {
        {u"varchar(50)", u"VARCHAR (50)", true},
        {u"varchar(max)", u"varchar(8000)", false},
        {u"varchar", u"varchar(1)", true},
        {u"char(10)", u"nvarchar(10)", true},
        {u"nchar(10)", u"varchar(20)", false},
        {u"nvarchar(10)", u"varchar(100)", false},
        {u"int", u"decimal(10,0)", true},
        {u"int", u"numeric", true},
        {u"int", u"decimal(12,3)", false},
        {u"decimal(10,2)", u"decimal(12,1)", false},
        {u"decimal(10,2)", u"decimal(12,2)", true},
        {u"real", u"float", true},
        {u"real", u"float(24)", false},
        {u"real", u"float(53)", true},
        {u"datetime", u"datetime2(2)", false},
        {u"datetime", u"datetime2(3)", true},
        {u"datetime", u"datetime2", true},
        {u"date", u"datetime", true},
        {u"datetimeoffset(3)", u"datetime2(7)", false},
        {u"text", u"varchar(max)", true},
        {u"text", u"varchar(8000)", false},
        {u"int", u"bigint", true},
        {u"bigint", u"int", false},
        {u"bit", u"tinyint", true},
        {u"smallmoney", u"money", true},
        {u"varbinary(10)", u"binary(10)", true},
        {u"image", u"varbinary(max)", true},
        {u"time(3)", u"time", true},
        {u"smalldatetime", u"datetime", true},
        {u"int", u"nvarchar(20)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWidening(QString::fromUtf16(c.from), QString::fromUtf16(c.to)), c.widening)
            << QString::fromUtf16(c.from).toStdString() << " -> " << QString::fromUtf16(c.to).toStdString();
    // The name is lowercased, blanks are skipped and a plus sign is accepted. MAX is not a number:
    // it sets the flag and leaves the number list empty.
    EXPECT_EQ(parse(u"Decimal( 10, +2 )"_s), (ParsedType{u"decimal"_s, {10, 2}, false}));
    EXPECT_EQ(parse(u"nvarchar(MAX)"_s), (ParsedType{u"nvarchar"_s, {}, true}));
    // Malformed text still gives a result instead of a failure: the letter and the empty argument
    // are skipped, 3 is kept, and the missing closing bracket does not matter.
    EXPECT_EQ(parse(u"x(a,,3"_s), (ParsedType{u"x"_s, {3}, false}));
}

TEST(SchemaTableAlter, ColumnDefinitions) {
    // Seed and increment are not set at first, so the (1,1) in the first result comes from their
    // defaults.
    ColumnDetail identity = columnDetail(u"Id"_s, u"int"_s, false);
    identity.isIdentity = true;
    EXPECT_EQ(columnDefinition(identity), u"[Id] int IDENTITY(1,1) NOT NULL"_s);
    identity.identitySeed = -5;
    identity.identityIncrement = 10;
    EXPECT_EQ(columnDefinition(identity), u"[Id] int IDENTITY(-5,10) NOT NULL"_s);
    ColumnDetail text = columnDetail(u"Name"_s, u"nvarchar(50)"_s);
    text.collation = u"Latin1_General_CI_AS"_s;
    EXPECT_EQ(columnDefinition(text), u"[Name] nvarchar(50) COLLATE Latin1_General_CI_AS NULL"_s);
    // A collation is written without brackets, so text that is not a plain identifier cannot go
    // into the statement. The whole COLLATE clause is then left out, just as for an empty
    // collation, and the rest of the definition is unchanged.
    for (const QString& bad : {u"Latin1 General"_s, u"x' --"_s, QString()}) {
        text.collation = bad;
        EXPECT_EQ(columnDefinition(text), u"[Name] nvarchar(50) NULL"_s) << bad.toStdString();
    }
    // The int and the NOT NULL passed in here do not show up in the result: a computed column
    // takes its type from its expression, so just the expression and PERSISTED are written.
    ColumnDetail computed = columnDetail(u"Total"_s, u"int"_s, false);
    computed.computedDefinition = u"([A]+[B])"_s;
    computed.isPersisted = true;
    EXPECT_EQ(columnDefinition(computed), u"[Total] AS ([A]+[B]) PERSISTED"_s);
    // A type that arrives already bracketed is written as it stands; bracketing it again would
    // name a different type.
    EXPECT_EQ(columnDefinition(columnDetail(u"Phone"_s, u"[dbo].[Phone]"_s)),
              u"[Phone] [dbo].[Phone] NULL"_s);
}

TEST(SchemaTableAlter, ItemsAndMatchKeys) {
    TableDetail t{.schema = u"dbo"_s, .name = u"T"_s};
    t.columns = {columnDetail(u"Code"_s, u"int"_s), columnDetail(u"Day"_s, u"date"_s),
                 columnDetail(u"Note"_s, u"int"_s)};
    // A check has no column list, so its columns are read from the expression. They come out in
    // lower case, so [Code] and [note] give code and note although the table spells the latter
    // Note. An expression such as (1=1) yields an empty set.
    t.checks = {CheckDetail{u"CK_T"_s, u"([Code]>(0) AND [note]<>(1))"_s},
                CheckDetail{u"CK_T2"_s, u"(1=1)"_s}};
    t.indexes = {IndexDetail{u"IX_T_Code"_s,
                             true,
                             false,
                             {{u"Code"_s, false}, {u"Day"_s, true}},
                             {u"Note"_s},
                             u"([Code] IS NOT NULL)"_s}};
    const auto list = items(t, {});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind, Item::Kind::check); // no keys: checks first
    EXPECT_EQ(list[0].columns, (QSet<QString>{u"code"_s, u"note"_s}));
    EXPECT_TRUE(list[1].columns.isEmpty());
    // The body describes the index without its own name or its table, while add and drop below are
    // complete statements. Descending order appears only where the flag is set: Code has none, Day
    // gets DESC.
    EXPECT_EQ(
        list[2].body,
        u"UNIQUE NONCLUSTERED INDEX ([Code], [Day] DESC) INCLUDE ([Note]) WHERE ([Code] IS NOT NULL)"_s);
    EXPECT_EQ(
        list[2].add,
        u"CREATE UNIQUE NONCLUSTERED INDEX [IX_T_Code] ON [dbo].[T] ([Code], [Day] DESC) INCLUDE ([Note]) WHERE ([Code] IS NOT NULL);"_s);
    EXPECT_EQ(list[2].drop, u"DROP INDEX [IX_T_Code] ON [dbo].[T];"_s);
    // Keys are in lower case, so a name that differs only in case still pairs up. The prefix keeps
    // an index and a constraint of the same name apart.
    EXPECT_EQ(matchKey(list[2], {}), u"index|ix_t_code"_s);
    EXPECT_EQ(matchKey(list[0], {}), u"constraint|ck_t"_s);

    // This name has the form SQL Server generates, with a hexadecimal tail that differs between
    // databases. Keys come before checks in the list, so the new item is at index 0.
    t.primaryKey =
        KeyDetail{u"PK__T__3214EC07A1B2C3D4"_s, KeyDetail::Kind::primaryKey, true, {{u"Code"_s, false}}};
    const auto keyed = items(t, {});
    EXPECT_EQ(keyed[0].add, u"ALTER TABLE [dbo].[T] ADD PRIMARY KEY CLUSTERED ([Code]);"_s);
    // With generated names ignored, the body takes the name's place in the match key. Two
    // databases with the same unnamed key then pair up instead of showing a drop and an add, and
    // the ADD omits CONSTRAINT so the server picks a new name.
    EXPECT_EQ(matchKey(keyed[0], {}), u"primaryKey|sys|primary key clustered ([code])"_s);
    EXPECT_EQ(
        items(t, named_())[0].add,
        u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [PK__T__3214EC07A1B2C3D4] PRIMARY KEY CLUSTERED ([Code]);"_s);
    // The item was built with the default options, yet the key follows the options passed here.
    // The item must therefore still hold its real name, even though its add statement leaves it
    // out.
    EXPECT_EQ(matchKey(keyed[0], named_()), u"constraint|pk__t__3214ec07a1b2c3d4"_s);
}

TEST(SchemaTableAlter, ForeignKeyReferencesAndStatements) {
    const TableDetail a{.schema = u"dbo"_s, .name = u"OrderLine"_s};
    const TableDetail b{.schema = u"DBO"_s, .name = u"orderline"_s};
    const ForeignKeyDetail k{
        u"FK_OrderLine_Order"_s, {u"OrderId"_s}, u"dbo"_s, u"Order"_s, {u"Id"_s}, u"CASCADE"_s,
        u"NO_ACTION"_s};
    // The copy changes the case of the key's name, its columns and its delete action, and still
    // has to equal the first. A reference is identified by owning table and key name, compared
    // without regard to case, not by what the key does.
    ForeignKeyDetail other = k;
    other.name = u"fk_orderline_ORDER"_s;
    other.columns = {u"X"_s};
    other.onDelete = u"SET_NULL"_s;
    EXPECT_EQ(FKRef::of(a, k), FKRef::of(b, other));
    // Equal references must hash alike, or a QSet such as intentionalDrops would miss an entry
    // whose name is spelled in another case.
    EXPECT_EQ(FKRefHash{}(FKRef::of(a, k)), FKRefHash{}(FKRef::of(b, other)));
    EXPECT_NE(FKRef::of(a, k), FKRef::of(TableDetail{.schema = u"dbo"_s, .name = u"Other"_s}, k));

    EXPECT_EQ(
        addForeignKey(FKRef::of(a, k), {}),
        u"ALTER TABLE [dbo].[OrderLine] ADD CONSTRAINT [FK_OrderLine_Order] FOREIGN KEY ([OrderId]) REFERENCES [dbo].[Order] ([Id]) ON DELETE CASCADE;"_s);
    // The action is stored with an underscore, SET_NULL, and must be written as SET NULL. The
    // generated name is left out under the default options and kept under named_().
    ForeignKeyDetail generated = other;
    generated.name = u"FK__OrderLin__Order__5AEE82B9"_s;
    generated.onUpdate = u"NO_ACTION"_s;
    EXPECT_EQ(
        addForeignKey(FKRef::of(a, generated), {}),
        u"ALTER TABLE [dbo].[OrderLine] ADD FOREIGN KEY ([X]) REFERENCES [dbo].[Order] ([Id]) ON DELETE SET NULL;"_s);
    EXPECT_TRUE(addForeignKey(FKRef::of(a, generated), named_())
                    .contains(u"CONSTRAINT [FK__OrderLin__Order__5AEE82B9]"_s));
    // NO ACTION is the server's default, so it is not written. With both actions at that value the
    // statement has no ON clause.
    ForeignKeyDetail plain = k;
    plain.onDelete = u"NO_ACTION"_s;
    EXPECT_FALSE(addForeignKey(FKRef::of(a, plain), {}).contains(u" ON "_s));

    Plan plan;
    // An intentional drop is a note about a key, not work to run. A plan that holds nothing else
    // counts as empty.
    plan.intentionalDrops.insert(FKRef::of(a, k));
    EXPECT_TRUE(plan.isEmpty());
    EXPECT_NE(fkBody(k), fkBody(other));
    // The parts are kept apart: moving a name between lists changes the body.
    ForeignKeyDetail split1{u"a"_s, {u"a,b"_s}, u"s"_s, u"t"_s, {u"c"_s}, u"NO_ACTION"_s, u"NO_ACTION"_s};
    // One column called a,b stands against two columns a and b. Joined with a bare comma, both
    // lists would read a,b and a real change would go unnoticed.
    ForeignKeyDetail split2{u"a"_s,   {u"a"_s, u"b"_s}, u"s"_s,        u"t"_s,
                            {u"c"_s}, u"NO_ACTION"_s,   u"NO_ACTION"_s};
    EXPECT_NE(fkBody(split1), fkBody(split2));
}

namespace {
// Tests edit these columns by position: 0 is the key column Id, 1 is Name with its named default,
// 2 is Old. Reordering them or adding one at the end would change what columns[1] and pop_back()
// refer to.
TableDetail workedTarget() {
    TableDetail t{.schema = u"dbo"_s, .name = u"T"_s};
    ColumnDetail name = columnDetail(u"Name"_s, u"nvarchar(50)"_s);
    name.defaultName = u"DF_T_Name"_s;
    name.defaultDefinition = u"(N'')"_s;
    t.columns = {columnDetail(u"Id"_s, u"int"_s, false), name, columnDetail(u"Old"_s, u"int"_s)};
    t.primaryKey = KeyDetail{u"PK_T"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s, false}}};
    return t;
}
} // namespace

// The unchanged default is dropped first and added last, because SQL Server in general refuses to
// alter a column that a constraint depends on. Going from nvarchar(50) to nvarchar(100) is
// widening and runs live. The step to NOT NULL also stays live with a note, since a NULL in the
// column makes it fail rather than lose data.
TEST(SchemaTableAlter, InPlacePlanOfTheWorkedExample) {
    const TableDetail target = workedTarget();
    TableDetail source = target;
    source.columns.pop_back();
    source.columns[1].type = u"nvarchar(100)"_s;
    source.columns[1].isNullable = false;
    const Plan plan = statements(source, target, context({source}, {target}));
    EXPECT_FALSE(plan.rebuilt);
    EXPECT_TRUE(plan.dropForeignKeys.empty());
    EXPECT_TRUE(plan.addForeignKeys.empty());
    EXPECT_EQ(
        plan.statements,
        (QStringList{
            u"ALTER TABLE [dbo].[T] DROP CONSTRAINT [DF_T_Name];"_s,
            u"-- WARNING: data loss. [Old] is not in the source; dropping it deletes its data. Uncomment to drop it:"_s,
            u"-- ALTER TABLE [dbo].[T] DROP COLUMN [Old];"_s,
            u"-- [Name] becomes NOT NULL: this fails if any row has NULL in it."_s,
            u"ALTER TABLE [dbo].[T] ALTER COLUMN [Name] nvarchar(100) NOT NULL;"_s,
            u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [DF_T_Name] DEFAULT (N'') FOR [Name];"_s,
        }));
}

TEST(SchemaTableAlter, InPlaceCases) {
    // Narrowing: data-loss line, commented ALTER, the default still dropped and added live.
    {
        TableDetail target = workedTarget();
        target.columns[1].type = u"varchar(50)"_s;
        TableDetail source = target;
        source.columns[1].type = u"varchar(20)"_s;
        const Plan plan = statements(source, target, context({source}, {target}));
        // Four lines in all: drop the default, the warning, the commented ALTER, add the default.
        // The default is put back even if nobody uncomments the change, so running the script as
        // written leaves the column as it was.
        EXPECT_EQ(plan.statements.size(), 4u);
        EXPECT_EQ(plan.statements[0], u"ALTER TABLE [dbo].[T] DROP CONSTRAINT [DF_T_Name];"_s);
        EXPECT_TRUE(plan.statements.contains(
            u"-- WARNING: data loss. [Name] changes from varchar(50) to varchar(20), which can truncate or fail to convert values. Uncomment to change it:"_s));
        EXPECT_TRUE(
            plan.statements.contains(u"-- ALTER TABLE [dbo].[T] ALTER COLUMN [Name] varchar(20) NULL;"_s));
        EXPECT_EQ(plan.statements.last(),
                  u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [DF_T_Name] DEFAULT (N'') FOR [Name];"_s);
    }
    // A change to another family of types converts every value: never run live, however wide.
    {
        struct Case {
            const char16_t* from;
            const char16_t* to;
        };
        for (const Case c : {Case{u"float", u"int"}, Case{u"float", u"bigint"}, Case{u"nvarchar(20)", u"int"},
                             Case{u"nvarchar(20)", u"bigint"}}) {
            const QString from = QString::fromUtf16(c.from), to = QString::fromUtf16(c.to);
            TableDetail target{.schema = u"dbo"_s, .name = u"T"_s};
            // Amount has no default or key, so the warning and the commented ALTER are the entire
            // plan and can be compared exactly.
            target.columns = {columnDetail(u"Id"_s, u"int"_s, false), columnDetail(u"Amount"_s, from)};
            TableDetail source = target;
            source.columns[1].type = to;
            const Plan plan = statements(source, target, context({source}, {target}));
            EXPECT_EQ(
                plan.statements,
                (QStringList{u"-- WARNING: data loss. [Amount] changes from "_s + from + u" to "_s + to +
                                 u", which can truncate or fail to convert values. Uncomment to change it:"_s,
                             u"-- ALTER TABLE [dbo].[T] ALTER COLUMN [Amount] "_s + to + u" NULL;"_s}))
                << from.toStdString() << " -> " << to.toStdString();
        }
    }
    // Added columns: NOT NULL without default gets the note; nullable and identity do not.
    {
        const TableDetail target = workedTarget();
        TableDetail source = target;
        source.columns.push_back(columnDetail(u"Must"_s, u"int"_s, false));
        source.columns.push_back(columnDetail(u"May"_s, u"int"_s));
        // Existing rows get 0 from the default, so this NOT NULL column needs no note. Its default
        // has a generated name, so it is written inline without CONSTRAINT.
        ColumnDetail withDefault = columnDetail(u"Flag"_s, u"bit"_s, false);
        withDefault.defaultName = u"DF__T__Flag__5AEE82B9"_s;
        withDefault.defaultDefinition = u"((0))"_s;
        source.columns.push_back(withDefault);
        const Plan plan = statements(source, target, context({source}, {target}));
        // The position is looked up because other lines could come before it. The ADD lines then
        // follow in source column order, right after the note: Must, May, Flag. A missing note
        // gives -1, which the ASSERT stops before it is used as an index.
        const qsizetype note = plan.statements.indexOf(
            u"-- [Must] is NOT NULL with no default: this fails if the table has rows."_s);
        ASSERT_GE(note, 0);
        EXPECT_EQ(plan.statements[note + 1], u"ALTER TABLE [dbo].[T] ADD [Must] int NOT NULL;"_s);
        EXPECT_EQ(plan.statements[note + 2], u"ALTER TABLE [dbo].[T] ADD [May] int NULL;"_s);
        EXPECT_EQ(plan.statements[note + 3],
                  u"ALTER TABLE [dbo].[T] ADD [Flag] bit NOT NULL DEFAULT ((0));"_s);
    }
    // Column order: a rebuild, or nothing with ignoreColumnOrder.
    {
        const TableDetail target = workedTarget();
        TableDetail source = target;
        std::swap(source.columns[1], source.columns[2]);
        EXPECT_TRUE(statements(source, target, context({source}, {target})).isEmpty());
        SchemaCompareOptions ordered;
        ordered.ignoreColumnOrder = false;
        const Plan plan = statements(source, target, context({source}, {target}, ordered));
        EXPECT_TRUE(plan.rebuilt);
        EXPECT_TRUE(plan.statements[1].contains(u"(its columns are in a different order)"_s));
    }
    // Generated default names only differ: no change with ignoreSystemNames, a redo without it.
    {
        TableDetail target = workedTarget();
        target.columns[1].defaultName = u"DF__T__Name__5AEE82B9"_s;
        TableDetail source = target;
        source.columns[1].defaultName = u"DF__T__Name__0000ABCD"_s;
        EXPECT_TRUE(statements(source, target, context({source}, {target})).isEmpty());
        // The definition (N'') is the same on both sides, so the name alone causes the two
        // statements: one drops the old default and one adds it under the new name.
        EXPECT_EQ(statements(source, target, context({source}, {target}, named_())).statements.size(), 2u);
    }
    // Computed/stored switch: commented lines, new definition, no default added.
    {
        const TableDetail target = workedTarget();
        TableDetail source = target;
        source.columns[1].computedDefinition = u"(N'x')"_s;
        // The source column still carries the default copied from the target, but a computed
        // column can't have one, so none is added. Unlike in the narrowing case, the default's
        // DROP is commented out too: nothing adds it back, so running it live would strip the
        // default from a column that stays.
        const Plan plan = statements(source, target, context({source}, {target}));
        EXPECT_EQ(
            plan.statements,
            (QStringList{
                u"-- WARNING: data loss. [Name] changes between a computed and a stored column; its values are not kept. Uncomment to change it:"_s,
                u"-- ALTER TABLE [dbo].[T] DROP CONSTRAINT [DF_T_Name];"_s,
                u"-- ALTER TABLE [dbo].[T] DROP COLUMN [Name];"_s,
                u"-- ALTER TABLE [dbo].[T] ADD [Name] AS (N'x');"_s,
            }))
            << plan.statements.join(u'\n').toStdString();
    }
}

TEST(SchemaTableAlter, KeysAndReferencingForeignKeys) {
    TableDetail target = workedTarget();
    target.foreignKeys = {
        ForeignKeyDetail{
            u"FK_T_Self"_s, {u"Id"_s}, u"dbo"_s, u"T"_s, {u"Id"_s}, u"NO_ACTION"_s, u"NO_ACTION"_s},
        ForeignKeyDetail{
            u"FK_T_Gone"_s, {u"Old"_s}, u"dbo"_s, u"X"_s, {u"Id"_s}, u"NO_ACTION"_s, u"NO_ACTION"_s}};
    TableDetail line{.schema = u"dbo"_s, .name = u"Line"_s};
    // The reference is spelled DBO.t while the table is dbo.T, so finding this key depends on a
    // match that ignores case.
    line.foreignKeys = {ForeignKeyDetail{
        u"FK_Line_T"_s, {u"TId"_s}, u"DBO"_s, u"t"_s, {u"Id"_s}, u"NO_ACTION"_s, u"NO_ACTION"_s}};
    TableDetail source = target;
    source.foreignKeys.pop_back();
    source.columns[0].type = u"bigint"_s; // widening a primary key column
    const Plan plan = statements(source, target, context({source, line}, {target, line}));
    const auto& s = plan.statements;
    ASSERT_GE(s.size(), 3);
    // SQL Server won't change the type of a column while the primary key uses it, so PK_T comes
    // off first and goes back last. It also can't be dropped while foreign keys rely on it, so
    // plan.dropForeignKeys has to run before these statements.
    EXPECT_EQ(s[0], u"ALTER TABLE [dbo].[T] DROP CONSTRAINT [PK_T];"_s);
    EXPECT_EQ(s[s.size() - 1],
              u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [PK_T] PRIMARY KEY CLUSTERED ([Id]);"_s);
    EXPECT_LT(s.indexOf(u"ALTER TABLE [dbo].[T] ALTER COLUMN [Id] bigint NOT NULL;"_s), s.size() - 1);
    // The self-reference is changed (referenced column touched) and referencing, yet listed once.
    QStringList drops;
    for (const FKRef& r : plan.dropForeignKeys)
        drops << r.owner() + u' ' + r.fk.name;
    EXPECT_EQ(drops,
              (QStringList{u"[dbo].[T] FK_T_Self"_s, u"[dbo].[T] FK_T_Gone"_s, u"[dbo].[Line] FK_Line_T"_s}));
    // Just FK_T_Self is added back here. FK_T_Gone is missing from the source, so it is recorded
    // as an intentional drop. FK_Line_T belongs to another table and is in neither list, so this
    // plan alone does not restore it.
    ASSERT_EQ(plan.addForeignKeys.size(), 1u);
    EXPECT_EQ(plan.addForeignKeys[0].fk.name, u"FK_T_Self"_s);
    EXPECT_EQ(plan.intentionalDrops.size(), 1u);
    EXPECT_TRUE(plan.intentionalDrops.contains(FKRef::of(target, target.foreignKeys[1])));
}

TEST(SchemaTableAlter, RebuildOfTheWorkedExample) {
    TableDetail target{.schema = u"dbo"_s, .name = u"T"_s};
    target.columns = {columnDetail(u"Id"_s, u"int"_s, false), columnDetail(u"Name"_s, u"nvarchar(50)"_s)};
    target.primaryKey = KeyDetail{u"PK_T"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s, false}}};
    TableDetail source = target;
    // IDENTITY can't be switched on for an existing column, so this one flag is enough to force
    // the rebuild.
    source.columns[0].isIdentity = true;
    TableDetail other{.schema = u"dbo"_s, .name = u"Ref"_s};
    other.foreignKeys = {ForeignKeyDetail{
        u"FK_Ref_T"_s, {u"TId"_s}, u"dbo"_s, u"T"_s, {u"Id"_s}, u"NO_ACTION"_s, u"NO_ACTION"_s}};
    const Plan plan = statements(source, target, context({source, other}, {target, other}));
    const QString rule = u"-- "_s + QString(69, u'=');
    // The order matters. IDENTITY_INSERT lets the copy keep the old Id values, and it is switched
    // off afterwards because a session can have it on for one table at a time. TABLOCKX keeps
    // other sessions from changing rows during the copy. The new table can take the name T only
    // after the old one is dropped, and the name PK_T is free only then too, so the key comes
    // last.
    EXPECT_EQ(
        plan.statements,
        (QStringList{
            rule,
            u"-- WARNING: [dbo].[T] can't be changed in place (the identity of [Id] changes), so it is rebuilt:"_s,
            u"-- a new table is created, the rows copied into it, the old table dropped and the new one renamed."_s,
            u"-- Its keys, indexes, foreign keys and triggers are created again. Back the table up before running this."_s,
            rule,
            u"CREATE TABLE [dbo].[T__orv_rebuild] (\n    [Id] int IDENTITY(1,1) NOT NULL,\n    [Name] nvarchar(50) NULL\n);"_s,
            u"SET IDENTITY_INSERT [dbo].[T__orv_rebuild] ON;"_s,
            u"INSERT INTO [dbo].[T__orv_rebuild] ([Id], [Name]) SELECT [Id], [Name] FROM [dbo].[T] WITH (TABLOCKX);"_s,
            u"SET IDENTITY_INSERT [dbo].[T__orv_rebuild] OFF;"_s,
            u"DROP TABLE [dbo].[T];"_s,
            u"EXEC sp_rename N'[dbo].[T__orv_rebuild]', N'T';"_s,
            u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [PK_T] PRIMARY KEY CLUSTERED ([Id]);"_s,
        }));
    EXPECT_TRUE(plan.rebuilt);
    // DROP TABLE fails while another table's foreign key points at the table, so the key from Ref
    // has to be listed for dropping.
    ASSERT_EQ(plan.dropForeignKeys.size(), 1u);
    EXPECT_EQ(plan.dropForeignKeys[0].fk.name, u"FK_Ref_T"_s);
}

TEST(SchemaTableAlter, RebuildCases) {
    TableDetail target{.schema = u"dbo"_s, .name = u"T"_s};
    target.columns = {columnDetail(u"Id"_s, u"int"_s, false), columnDetail(u"Name"_s, u"nvarchar(100)"_s)};
    SchemaCompareOptions ordered;
    ordered.ignoreColumnOrder = false;
    // A new identity column is not copied: no IDENTITY_INSERT, or the INSERT would always fail.
    {
        TableDetail source = target;
        // After the insert and the swap the source order is Seq, Name, Id. Seq is missing from the
        // target, so the copy lists just Name and Id, and the server numbers Seq itself.
        ColumnDetail seq = columnDetail(u"Seq"_s, u"int"_s, false);
        seq.isIdentity = true;
        source.columns.insert(source.columns.begin(), seq);
        source.columns[1].isIdentity = false;
        std::swap(source.columns[1], source.columns[2]); // order changes -> rebuild
        const Plan plan = statements(source, target, context({source}, {target}, ordered));
        EXPECT_TRUE(plan.rebuilt);
        EXPECT_FALSE(plan.statements.join(u'\n').contains(u"IDENTITY_INSERT"_s));
        EXPECT_TRUE(plan.statements.contains(
            u"INSERT INTO [dbo].[T__orv_rebuild] ([Name], [Id]) SELECT [Name], [Id] FROM [dbo].[T] WITH (TABLOCKX);"_s));
    }
    // Lost and narrowed columns: everything commented out behind the sixth line.
    {
        TableDetail source = target;
        source.columns[0].isIdentity = true;
        source.columns[1].type = u"nvarchar(50)"_s;
        TableDetail wider = target;
        wider.columns.push_back(columnDetail(u"Gone"_s, u"int"_s));
        const Plan plan = statements(source, wider, context({source}, {wider}));
        // The flag stands for a rebuild that really runs. Here it is all comments, so no foreign
        // keys are listed either: dropping them live for a table that stays would lose them for
        // nothing.
        EXPECT_FALSE(plan.rebuilt);
        EXPECT_TRUE(plan.dropForeignKeys.empty());
        EXPECT_EQ(
            plan.statements[5],
            u"-- WARNING: data loss. The rebuild loses data (not copied: [Gone]; narrowed: [Name]). Uncomment it all to opt in:"_s);
        for (qsizetype i = 6; i < plan.statements.size(); ++i)
            EXPECT_TRUE(plan.statements[i].startsWith(u"-- "_s)) << plan.statements[i].toStdString();
    }
    // A narrowed column is loss enough on its own: with every column copied, still all commented out.
    {
        TableDetail source = target;
        source.columns[0].isIdentity = true;
        source.columns[1].type = u"nvarchar(50)"_s;
        const Plan plan = statements(source, target, context({source}, {target}));
        EXPECT_FALSE(plan.rebuilt);
        ASSERT_GT(plan.statements.size(), 6);
        EXPECT_EQ(
            plan.statements[5],
            u"-- WARNING: data loss. The rebuild loses data (narrowed: [Name]). Uncomment it all to opt in:"_s);
        for (qsizetype i = 6; i < plan.statements.size(); ++i)
            EXPECT_TRUE(plan.statements[i].startsWith(u"-- "_s)) << plan.statements[i].toStdString();
    }
    // A hostile table name: apostrophes doubled in sp_rename, brackets doubled in names.
    {
        TableDetail hostile = target;
        // The two arguments of sp_rename are quoted differently. The first is a bracketed name
        // inside a string, so ] and ' are both doubled. The second is taken literally as the new
        // name, so only the apostrophe is doubled; brackets there would become part of the name.
        hostile.name = u"O'Brien]s"_s;
        TableDetail source = hostile;
        source.columns[0].isIdentity = true;
        const Plan plan = statements(source, hostile, context({source}, {hostile}));
        EXPECT_TRUE(plan.statements.contains(
            u"EXEC sp_rename N'[dbo].[O''Brien]]s__orv_rebuild]', N'O''Brien]s';"_s));
    }
    // Both reasons, identity first; a new NOT NULL column without default adds the note.
    {
        TableDetail source = target;
        source.columns[0].isIdentity = true;
        std::swap(source.columns[0], source.columns[1]);
        source.columns.push_back(columnDetail(u"Must"_s, u"int"_s, false));
        const Plan plan = statements(source, target, context({source}, {target}, ordered));
        EXPECT_TRUE(plan.statements[1].contains(
            u"(the identity of [Id] changes; its columns are in a different order)"_s));
        // Nothing is lost in this rebuild, so index 5, right after the banner, holds the note
        // instead of a data loss line.
        EXPECT_EQ(plan.statements[5],
                  u"-- A new NOT NULL column has no default: the copy fails if the table has rows."_s);
    }
}

TEST(SchemaTableAlter, ReferencingKeysAreFoundWhateverTheLetterCase) {
    std::vector<TableDetail> target;
    // Odd tables spell the schema DBO, and tables whose number divides by 3 spell the parent
    // PARENT, so T3 refers to DBO.PARENT and T4 to dbo.Parent. The second key of each table points
    // at dbo.Other, which shows that a lookup returns only keys for the table it asks about.
    for (int i = 0; i < 50; ++i) {
        TableDetail t{.schema = u"dbo"_s, .name = u"T"_s + QString::number(i)};
        t.foreignKeys = {ForeignKeyDetail{u"FK_"_s + QString::number(i),
                                          {u"A"_s},
                                          i % 2 ? u"DBO"_s : u"dbo"_s,
                                          i % 3 ? u"Parent"_s : u"PARENT"_s,
                                          {u"Id"_s},
                                          u"NO_ACTION"_s,
                                          u"NO_ACTION"_s},
                         ForeignKeyDetail{u"FK_x"_s + QString::number(i),
                                          {u"B"_s},
                                          u"dbo"_s,
                                          u"Other"_s,
                                          {u"Id"_s},
                                          u"NO_ACTION"_s,
                                          u"NO_ACTION"_s}};
        target.push_back(t);
    }
    TableDetail special{.schema = u"\u0130X"_s,
                        .name = u"\U0001041Cname"_s}; // dotted capital I, Deseret capital
    special.foreignKeys = {ForeignKeyDetail{
        u"FK_s"_s, {u"A"_s}, u"\u0130x"_s, u"\U0001041Cname"_s, {u"Id"_s}, u"NO_ACTION"_s, u"NO_ACTION"_s}};
    target.push_back(special);
    // The source list is empty, so the keys found below can come only from the target tables.
    const Context context({}, target, {});
    const auto parent = context.referencing(u"dbo"_s, u"parent"_s);
    ASSERT_EQ(parent.size(), 50u);
    for (size_t i = 0; i < parent.size(); ++i)
        EXPECT_EQ(parent[i].key->name, u"FK_"_s + QString::number(i)); // table order kept
    EXPECT_EQ(context.referencing(u"dbo"_s, u"other"_s).size(), 50u);
    EXPECT_TRUE(context.referencing(u"dbo"_s, u"nothing"_s).empty());
    EXPECT_EQ(context.referencing(u"\u0130X"_s.toLower(), u"\U0001041Cname"_s.toLower()).size(), 1u);
    EXPECT_EQ(caselessHash(u"ABC", u"De"), caselessHash(u"abc", u"dE"));
    // Both pairs join to abc, so the hash has to take in where the first part ends, not just the
    // characters.
    EXPECT_NE(caselessHash(u"ab", u"c"), caselessHash(u"a", u"bc"));
    const Context copy = context; // copies share the tables
    EXPECT_EQ(copy.referencing(u"dbo"_s, u"parent"_s).size(), 50u);
}

TEST(SchemaTableAlter, ForeignKeyOnlyChangesAndItemsOverDroppedColumns) {
    TableDetail target = workedTarget();
    target.indexes = {IndexDetail{.name = u"IX_T_Old"_s, .columns = {{u"Old"_s, false}}}};
    target.foreignKeys = {ForeignKeyDetail{
        u"FK_T_P"_s, {u"Id"_s}, u"dbo"_s, u"P"_s, {u"Id"_s}, u"NO_ACTION"_s, u"NO_ACTION"_s}};
    TableDetail source = target;
    source.foreignKeys[0].onDelete = u"CASCADE"_s;
    const Plan keysOnly = statements(source, target, Context({source}, {target}, {}));
    // Foreign key changes never show in plan.statements here, so a caller must ask isEmpty()
    // instead of looking at the statements alone. The changed key is dropped and added again,
    // which is why it is not an intentional drop.
    EXPECT_TRUE(keysOnly.statements.isEmpty());
    EXPECT_EQ(keysOnly.dropForeignKeys.size(), 1u);
    EXPECT_EQ(keysOnly.addForeignKeys.size(), 1u);
    EXPECT_TRUE(keysOnly.intentionalDrops.empty());
    EXPECT_FALSE(keysOnly.isEmpty());

    // The index over a column only in the target: live DROP INDEX, the column only commented.
    TableDetail withoutOld = target;
    // Both sides have an index called IX_T_Old, so they pair by name, but its column moves from
    // Old to Name and it is made again. The live DROP INDEX comes first because SQL Server refuses
    // to drop a column that an index uses; the commented DROP COLUMN then works once uncommented.
    withoutOld.columns.pop_back();
    withoutOld.indexes[0].columns = {{u"Name"_s, false}};
    const Plan plan = statements(withoutOld, target, Context({withoutOld}, {target}, {}));
    EXPECT_EQ(plan.statements.first(), u"DROP INDEX [IX_T_Old] ON [dbo].[T];"_s);
    EXPECT_TRUE(plan.statements.contains(u"-- ALTER TABLE [dbo].[T] DROP COLUMN [Old];"_s));
    EXPECT_EQ(plan.statements.last(), u"CREATE NONCLUSTERED INDEX [IX_T_Old] ON [dbo].[T] ([Name]);"_s);
}

} // namespace orvek::tablealtertests
