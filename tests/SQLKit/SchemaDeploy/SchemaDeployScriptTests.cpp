// Whole deployment scripts over small catalogs, against golden files.
#include "SQLKit/SchemaDeploy/SchemaDeployer.h"

#include "DeployFixtures.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::deployfixtures;
using namespace Qt::Literals::StringLiterals;

namespace {

// Orders as the target has it. The tests copy it and edit the copy by position: Id is 0,
// CustomerId 1, LegacyId 2. Its key points at dbo.Legacy, so the tests without that table clear
// foreignKeys first.
TableDetail ordersTarget() {
    TableDetail t{.schema = u"dbo"_s, .name = u"Orders"_s};
    t.columns = {col(u"Id"_s, u"int"_s, false), col(u"CustomerId"_s, u"int"_s), col(u"LegacyId"_s, u"int"_s)};
    t.primaryKey = KeyDetail{u"PK_Orders"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s, false}}};
    t.foreignKeys = {fk(u"FK_Orders_Legacy"_s, u"LegacyId"_s, u"dbo"_s, u"Legacy"_s)};
    return t;
}

TableDetail linesTable() {
    TableDetail t{.schema = u"dbo"_s, .name = u"OrderLines"_s};
    t.columns = {col(u"Id"_s, u"int"_s, false), col(u"OrderId"_s, u"int"_s, false)};
    t.primaryKey = KeyDetail{u"PK_OrderLines"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s, false}}};
    t.foreignKeys = {fk(u"FK_OrderLines_Orders"_s, u"OrderId"_s, u"dbo"_s, u"Orders"_s)};
    return t;
}

// Every kind of change once: new, changed and dropped schemas, types, sequences, tables (one
// rebuilt, one new pair referencing each other, one dropped), synonyms and modules.
SchemaComparison fullComparison() {
    // An object pushed to the source alone is new, one pushed to the target alone is to be
    // dropped, and one on both sides with a difference is changed. The order of the pushes is not
    // the order of dependencies, so the script has to work that out.
    std::vector<CompareObject> source, target;
    source.push_back(module(CompareObjectType::schema, {}, u"Billing"_s, u"CREATE SCHEMA [Billing];"_s));
    source.push_back(module(CompareObjectType::schema, {}, u"Ops"_s,
                            u"CREATE SCHEMA [Ops] AUTHORIZATION [ops_owner];"_s,
                            {{u"owner"_s, u"ops_owner"_s}}));
    target.push_back(module(CompareObjectType::schema, {}, u"Ops"_s,
                            u"CREATE SCHEMA [Ops] AUTHORIZATION [dbo];"_s, {{u"owner"_s, u"dbo"_s}}));
    target.push_back(module(CompareObjectType::schema, {}, u"Old"_s, u"CREATE SCHEMA [Old];"_s));
    source.push_back(module(CompareObjectType::type, u"dbo"_s, u"Phone"_s,
                            u"CREATE TYPE [dbo].[Phone] FROM nvarchar(30) NULL;"_s));
    target.push_back(module(CompareObjectType::type, u"dbo"_s, u"Phone"_s,
                            u"CREATE TYPE [dbo].[Phone] FROM nvarchar(20) NULL;"_s));
    source.push_back(module(CompareObjectType::sequence, u"dbo"_s, u"OrderNo"_s,
                            u"CREATE SEQUENCE [dbo].[OrderNo] AS int START WITH 100;"_s,
                            {{u"data_type"_s, u"int"_s},
                             {u"start_value"_s, u"100"_s},
                             {u"increment"_s, u"1"_s},
                             {u"cached"_s, u"0"_s}}));
    target.push_back(
        module(CompareObjectType::sequence, u"dbo"_s, u"OrderNo"_s,
               u"CREATE SEQUENCE [dbo].[OrderNo] AS int START WITH 1;"_s,
               {{u"data_type"_s, u"int"_s}, {u"start_value"_s, u"1"_s}, {u"increment"_s, u"1"_s}}));

    // Orders gains IDENTITY (a rebuild) and loses its key to Legacy, which goes away.
    TableDetail orders = ordersTarget();
    orders.columns[0].isIdentity = true;
    orders.foreignKeys.clear();
    source.push_back(CompareObject::fromTable(orders));
    // OrderLines is identical on both sides, yet SQL Server won't drop a table that a foreign key
    // references, so replacing Orders has to take FK_OrderLines_Orders off and put it back.
    source.push_back(CompareObject::fromTable(linesTable()));
    target.push_back(CompareObject::fromTable(ordersTarget()));
    target.push_back(CompareObject::fromTable(linesTable()));
    TableDetail legacy{.schema = u"dbo"_s, .name = u"Legacy"_s};
    legacy.columns = {col(u"Id"_s, u"int"_s, false)};
    target.push_back(CompareObject::fromTable(legacy));
    // Two new tables that reference each other.
    TableDetail a{.schema = u"Billing"_s, .name = u"Invoice"_s};
    a.columns = {col(u"Id"_s, u"int"_s, false), col(u"LastPaymentId"_s, u"int"_s)};
    a.primaryKey = KeyDetail{u"PK_Invoice"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s, false}}};
    // Whichever of the two tables is created first, its key would name one that doesn't exist yet,
    // so at least one key has to be added after both tables are there.
    a.foreignKeys = {fk(u"FK_Invoice_Payment"_s, u"LastPaymentId"_s, u"Billing"_s, u"Payment"_s)};
    TableDetail b{.schema = u"Billing"_s, .name = u"Payment"_s};
    b.columns = {col(u"Id"_s, u"int"_s, false), col(u"InvoiceId"_s, u"int"_s, false)};
    b.primaryKey = KeyDetail{u"PK_Payment"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s, false}}};
    b.foreignKeys = {fk(u"FK_Payment_Invoice"_s, u"InvoiceId"_s, u"Billing"_s, u"Invoice"_s)};
    source.push_back(CompareObject::fromTable(a));
    source.push_back(CompareObject::fromTable(b));

    source.push_back(module(CompareObjectType::synonym, u"dbo"_s, u"Cust"_s,
                            u"CREATE SYNONYM [dbo].[Cust] FOR [crm].[dbo].[Customer];"_s));
    target.push_back(module(CompareObjectType::synonym, u"dbo"_s, u"Cust"_s,
                            u"CREATE SYNONYM [dbo].[Cust] FOR [crm_old].[dbo].[Customer];"_s));
    target.push_back(module(CompareObjectType::synonym, u"dbo"_s, u"Gone"_s,
                            u"CREATE SYNONYM [dbo].[Gone] FOR [x].[dbo].[y];"_s));

    // A view over a new function; a function that changes kind; a trigger of the rebuilt table
    // that did not change; a procedure only in the target that calls a view only in the target.
    source.push_back(module(CompareObjectType::view, u"dbo"_s, u"OpenOrders"_s,
                            u"\n\nCREATE VIEW dbo.OpenOrders AS SELECT * FROM dbo.OrderTotals(1)\n\n"_s,
                            {{u"type_code"_s, u"V"_s}}, {u"dbo.ordertotals"_s}));
    // Pushed after the view that reads from it; the view's lower-case reference dbo.ordertotals is
    // what puts the function first.
    source.push_back(
        module(CompareObjectType::function, u"dbo"_s, u"OrderTotals"_s,
               u"CREATE FUNCTION dbo.OrderTotals(@open bit) RETURNS TABLE AS RETURN SELECT 1 AS n"_s,
               {{u"type_code"_s, u"IF"_s}}));
    // IF against FN: an inline table-valued function replaces a scalar one. SQL Server can't ALTER
    // one kind into the other, so the change takes a drop and a create.
    source.push_back(module(CompareObjectType::function, u"dbo"_s, u"Score"_s,
                            u"CREATE FUNCTION dbo.Score() RETURNS TABLE AS RETURN SELECT 1 AS s"_s,
                            {{u"type_code"_s, u"IF"_s}}));
    target.push_back(module(CompareObjectType::function, u"dbo"_s, u"Score"_s,
                            u"CREATE FUNCTION dbo.Score() RETURNS int AS BEGIN RETURN 1 END"_s,
                            {{u"type_code"_s, u"FN"_s}}));
    // The same object goes to both sides, so it shows no change of its own. Dropping a table drops
    // its triggers, though, and parent_schema and parent_name are what tie this one to the rebuilt
    // Orders.
    const auto trigger =
        module(CompareObjectType::trigger, u"dbo"_s, u"trgOrders"_s,
               u"CREATE TRIGGER dbo.trgOrders ON dbo.Orders AFTER INSERT AS SET NOCOUNT ON"_s,
               {{u"type_code"_s, u"TR"_s}, {u"parent_schema"_s, u"dbo"_s}, {u"parent_name"_s, u"Orders"_s}});
    source.push_back(trigger);
    target.push_back(trigger);
    target.push_back(module(CompareObjectType::procedure, u"dbo"_s, u"Report"_s,
                            u"CREATE PROCEDURE dbo.Report AS SELECT * FROM dbo.OldView"_s, {},
                            {u"dbo.oldview"_s}));
    target.push_back(module(CompareObjectType::view, u"dbo"_s, u"OldView"_s,
                            u"CREATE VIEW dbo.OldView AS SELECT 1 AS x"_s));
    return SchemaComparison(std::move(source), std::move(target), {});
}

// Compares the whole text exactly, so a change of wording or spacing in the deployer shows here.
// On a mismatch the full script is printed, to be read against the fixture.
void expectGolden(const QString& script, const QString& file) {
    const QString golden = readFixture(file);
    EXPECT_EQ(script, golden) << "actual script:\n" << script.toStdString();
}

// Checks the frame of a script whatever its contents: each batch between the first and the last
// starts with guardLine or follows a batch that is guardLine alone, and the last turns NOEXEC off.
// This still holds the rule when a golden file is replaced.
void checkGuardedBatches(const QString& script) {
    const auto tokens = Lexer::tokenize(script);
    const auto batches = StatementSplitter::batches(tokens, script);
    // A GO swallowed by a string, comment or quoted name would make the two counts differ. A
    // failed ASSERT leaves this helper, not the test.
    ASSERT_EQ(qsizetype(batches.size()), script.split(u'\n').count(u"GO"_s));
    const auto body = [&](const Batch& b) { return script.mid(b.range.start, b.range.length()).trimmed(); };
    // Writing i + 1 < size rather than i < size - 1 keeps the unsigned size of an empty list from
    // wrapping round. With five batches, numbers 1, 2 and 3 are checked.
    for (size_t i = 1; i + 1 < batches.size(); ++i) {
        // T-SQL wants CREATE VIEW, FUNCTION, PROCEDURE and TRIGGER first in their batch, so such a
        // statement can't have the guard in front of it. The guard then takes a batch of its own
        // just before.
        const bool afterLoneGuard = body(batches[i - 1]) == SchemaDeployer::guardLine;
        EXPECT_TRUE(body(batches[i]).startsWith(SchemaDeployer::guardLine) || afterLoneGuard)
            << body(batches[i]).toStdString();
    }
    // NOEXEC left on would make the session compile later batches without running them.
    EXPECT_EQ(body(batches.back()), u"SET NOEXEC OFF;"_s);
}

} // namespace

TEST(SchemaDeployScript, EveryKindOfChange) {
    const SchemaComparison c = fullComparison();
    // Default options: drops stay commented out and neither label is set. The second run sets all
    // three, so the two golden files cover both settings.
    const QString keep = SchemaDeployer::script(c, allKeys(c), {});
    expectGolden(keep, u"every-change.sql"_s);
    checkGuardedBatches(keep);
    SchemaDeployOptions drops;
    drops.includeDrops = true;
    drops.sourceLabel = u"dev/Shop"_s;
    drops.targetLabel = u"prod/Shop"_s;
    const QString live = SchemaDeployer::script(c, allKeys(c), drops);
    expectGolden(live, u"every-change-with-drops.sql"_s);
    checkGuardedBatches(live);
}

TEST(SchemaDeployScript, ForeignKeysDroppedByPlansComeBackOnceInTheirSourceDefinition) {
    // Two changed tables whose plans both drop the key of a third that references the first.
    TableDetail parent = ordersTarget();
    parent.foreignKeys.clear();
    TableDetail parentSource = parent;
    parentSource.columns[0].type = u"bigint"_s; // the key column widens: referencing keys drop
    TableDetail child = linesTable();
    // Set outright because the expected ADD below spells out ([Id]).
    child.foreignKeys[0].refColumns = {u"Id"_s};
    TableDetail childSource = child;
    // The child's plan has its own reasons to drop the key: OrderId changes type and so does the
    // ON DELETE rule. The parent's plan needs the key gone to alter Orders.Id.
    childSource.columns[1].type = u"bigint"_s;
    childSource.foreignKeys[0].onDelete = u"CASCADE"_s;
    const SchemaComparison c({CompareObject::fromTable(parentSource), CompareObject::fromTable(childSource)},
                             {CompareObject::fromTable(parent), CompareObject::fromTable(child)}, {});
    const QString script = SchemaDeployer::script(c, allKeys(c), {});
    // A second DROP would fail at run time, since the constraint is gone after the first. count
    // searches the plain text, so a commented-out copy would count too.
    EXPECT_EQ(script.count(u"DROP CONSTRAINT [FK_OrderLines_Orders];"_s), 1);
    EXPECT_EQ(script.count(u"ADD CONSTRAINT [FK_OrderLines_Orders]"_s), 1);
    // CASCADE is set on the source side alone, so finding it here shows that the key comes back as
    // the source defines it, not as the target had it.
    EXPECT_TRUE(script.contains(
        u"ALTER TABLE [dbo].[OrderLines] ADD CONSTRAINT [FK_OrderLines_Orders] FOREIGN KEY ([OrderId]) "
        u"REFERENCES [dbo].[Orders] ([Id]) ON DELETE CASCADE;"_s));
    checkGuardedBatches(script);
}

TEST(SchemaDeployScript, KeysToADroppedTableAreNotDroppedTwice) {
    // Orders' key to Legacy is dropped by its plan (the source lost it) and would be found again
    // as a key pointing at the dropped table.
    TableDetail orders = ordersTarget();
    TableDetail ordersSource = orders;
    ordersSource.foreignKeys.clear();
    TableDetail legacy{.schema = u"dbo"_s, .name = u"Legacy"_s};
    TableDetail keeper{.schema = u"dbo"_s, .name = u"Keeper"_s};
    // Keeper is the same on both sides and comes into the script through this key alone. DBO and
    // LEGACY in capitals check that the key is matched to dbo.Legacy without regard to case.
    keeper.foreignKeys = {fk(u"FK_Keeper_Legacy"_s, u"LegacyId"_s, u"DBO"_s, u"LEGACY"_s)};
    const SchemaComparison c({CompareObject::fromTable(ordersSource), CompareObject::fromTable(keeper)},
                             {CompareObject::fromTable(orders), CompareObject::fromTable(keeper),
                              CompareObject::fromTable(legacy)},
                             {});
    // includeDrops is off, so dropping Legacy is written as comments. The Keeper key would go just
    // for that drop and is commented out with it, while losing the Orders key is a change in its
    // own right and stays live.
    const QString script = SchemaDeployer::script(c, allKeys(c), {});
    EXPECT_EQ(script.count(u"DROP CONSTRAINT [FK_Orders_Legacy]"_s), 1);
    // The leading newline matters: it ties the match to the start of a line, where a commented-out
    // copy would have -- first.
    EXPECT_TRUE(script.contains(u"\nALTER TABLE [dbo].[Orders] DROP CONSTRAINT [FK_Orders_Legacy];\n"_s));
    const qsizetype keeperDrop =
        script.indexOf(u"\n-- ALTER TABLE [dbo].[Keeper] DROP CONSTRAINT [FK_Keeper_Legacy];\n"_s);
    const qsizetype warning = script.indexOf(
        u"-- WARNING: data loss. [dbo].[Legacy] is only in the target; dropping it deletes its rows."_s);
    // indexOf gives -1 when nothing matches, so this also proves that the line is there. The key
    // has to come off before the table it references can be dropped, hence the order checked next.
    EXPECT_GT(keeperDrop, 0);
    EXPECT_GT(warning, keeperDrop);
    EXPECT_FALSE(script.contains(u"ADD CONSTRAINT [FK_Orders_Legacy]"_s)); // an intentional drop
    checkGuardedBatches(script);
}

TEST(SchemaDeployScript, TriggerOfARebuiltTableIsWrittenOnceWhenAlsoSelected) {
    TableDetail t = ordersTarget();
    t.foreignKeys.clear();
    TableDetail s = t;
    s.columns[0].isIdentity = true;
    // The case differs from dbo.Orders, so the trigger is found only if its parent is matched
    // without regard to case.
    const std::map<QString, QString> parent{{u"parent_schema"_s, u"DBO"_s}, {u"parent_name"_s, u"orders"_s}};
    const auto trigger = [&](const QString& body) {
        return module(CompareObjectType::trigger, u"dbo"_s, u"trgOrders"_s,
                      u"CREATE TRIGGER dbo.trgOrders ON dbo.Orders AFTER INSERT AS "_s + body, parent);
    };
    // Two reasons to write the trigger meet here: its body changed from SELECT 1 to SELECT 2, and
    // the rebuild of Orders takes it away.
    const SchemaComparison c({CompareObject::fromTable(s), trigger(u"SELECT 2"_s)},
                             {CompareObject::fromTable(t), trigger(u"SELECT 1"_s)}, {});
    const QString script = SchemaDeployer::script(c, allKeys(c), {});
    EXPECT_EQ(script.count(u"CREATE OR ALTER TRIGGER dbo.trgOrders"_s), 1);
    // sp_rename gives the rebuilt table its final name. A trigger created on dbo.Orders ahead of
    // it would sit on the old table and go with it.
    EXPECT_GT(script.indexOf(u"CREATE OR ALTER TRIGGER"_s), script.indexOf(u"EXEC sp_rename"_s));
    // Not selected: still written after the rebuild; no rebuild: not written.
    SchemaDeployer::KeySet onlyTable{CompareKey(CompareObjectType::table, u"dbo", u"orders")};
    // The key selects the table and not the trigger, so the rebuild is the one reason left to
    // write it.
    EXPECT_EQ(SchemaDeployer::script(c, onlyTable, {}).count(u"CREATE OR ALTER TRIGGER dbo.trgOrders"_s), 1);
    TableDetail widened = t;
    // int to bigint is altered in place, so the table keeps its triggers. The trigger bodies match
    // too, so the word may not turn up even in a comment.
    widened.columns[1].type = u"bigint"_s;
    const SchemaComparison inPlace({CompareObject::fromTable(widened), trigger(u"SELECT 1"_s)},
                                   {CompareObject::fromTable(t), trigger(u"SELECT 1"_s)}, {});
    EXPECT_FALSE(SchemaDeployer::script(inPlace, allKeys(inPlace), {}).contains(u"TRIGGER"_s));
}
