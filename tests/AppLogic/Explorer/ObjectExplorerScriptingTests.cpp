/*
 * Checks the T-SQL that the explorer writes for its items: rename scripts, bracketed names, and
 * definitions read back from a catalog. The tests before the fixture compare strings built from
 * hand-made items and need no connection. The fixture tests connect to a TDS test server and block
 * on each coroutine with QCoro::waitFor. One of them reads from the sample catalog; the other
 * clears that rule and puts in canned rows, so that the exact statements sent can be compared.
 * Whether an item has a database, a schema or a parent decides which way a call goes, so the
 * optional fields matter as much as the names.
 */
#include "AppLogic/Explorer/ObjectExplorerScripting.h"
#include "ExplorerServer.h"
#include "support/TdsCatalog.h"

#include <gtest/gtest.h>

using namespace orvek;
namespace Scripting = orvek::ObjectExplorerScripting;

namespace {

// The fields go kind, schema, name, database, properties. The properties are empty because a table
// has no parent to name.
ExplorerItem orders() {
    return ExplorerItem{ExplorerItemKind::table, QStringLiteral("dbo"), QStringLiteral("Orders"), QStringLiteral("Sales"), {}};
}

// The item knows its table only through parent_name and parent_schema. Without them a column could
// not be written as [dbo].[Orders].[Qty].
ExplorerItem child(ExplorerItemKind kind, const QString& name) {
    return ExplorerItem{kind, QStringLiteral("dbo"), name, QStringLiteral("Sales"),
                        {{QStringLiteral("parent_name"), QStringLiteral("Orders")},
                         {QStringLiteral("parent_schema"), QStringLiteral("dbo")}}};
}

DependencyRelation usage(const QString& database, const QString& schema, const QString& name, const QString& code,
                         const QString& how) {
    return DependencyRelation{DBObjectName{database, schema, name}, code, how, {}, std::nullopt};
}

} // namespace

TEST(ObjectExplorerScripting, RenameScriptListsWhatUsesTheObject) {
    // Five relations go in and three are listed. The trigger on the table and the foreign key from
    // Lines are left out of the objects that break. The procedure in REPORTS stays, although its
    // text also begins with "trigger on", because it selects from the table as well.
    const auto script = Scripting::renameScript(
        orders(), QStringLiteral("Orders2"),
        std::vector<DependencyRelation>{usage(QStringLiteral("Sales"), QStringLiteral("dbo"), QStringLiteral("vOrders"),
                                              QStringLiteral("V"), QStringLiteral("references")),
                                        usage(QStringLiteral("Sales"), QStringLiteral("dbo"), QStringLiteral("trg"),
                                              QStringLiteral("TR"), QStringLiteral("trigger on")),
                                        usage(QStringLiteral("Sales"), QStringLiteral("dbo"), QStringLiteral("Lines"),
                                              QStringLiteral("U"), QStringLiteral("FK FK_Lines_Orders")),
                                        usage(QStringLiteral("REPORTS"), QStringLiteral("dbo"), QStringLiteral("p"),
                                              QStringLiteral("P"), QStringLiteral("trigger on, selects from")),
                                        usage(QStringLiteral("sales"), QStringLiteral("dbo"), QStringLiteral("odd\nname"),
                                              QStringLiteral("P"), QStringLiteral("references"))});
    ASSERT_TRUE(script);
    // Database names are compared without regard to case: "sales" counts as the item's own Sales
    // and gives the short form dbo.odd name, while REPORTS gets all three parts in brackets. The
    // line break in "odd\nname" has to become a space, since a new line would end the -- comment
    // and leave the rest of the name to run as T-SQL.
    EXPECT_EQ(*script,
              QStringLiteral("-- Rename [dbo].[Orders] to [Orders2].\n"
                             "-- sp_rename doesn't change the objects that use it. These name [dbo].[Orders] and break "
                             "after the rename unless you change them too:\n"
                             "--   dbo.vOrders (view, references)\n"
                             "--   [REPORTS].[dbo].[p] (procedure, trigger on, selects from)\n"
                             "--   dbo.odd name (procedure, references)\n"
                             "-- SQL Server doesn't record references made through dynamic SQL, so search your code for "
                             "the old name as well.\n"
                             "EXEC sp_rename N'[dbo].[Orders]', N'Orders2';"));

    // The only relation is one that the list leaves out, so the script has to read as if the list
    // were empty, not print a heading with nothing under it.
    const auto nothing = Scripting::renameScript(
        orders(), QStringLiteral("X"),
        std::vector<DependencyRelation>{usage(QStringLiteral("Sales"), QStringLiteral("dbo"), QStringLiteral("trg"),
                                              QStringLiteral("TR"), QStringLiteral("trigger on"))});
    EXPECT_EQ(nothing->split(u'\n')[1], QStringLiteral("-- Nothing in Sales was found that uses [dbo].[Orders]."));
    // std::nullopt means that the users of the object aren't known. That must not read like an
    // empty list, which says that nothing was found, so it has a warning of its own.
    const auto unknown = Scripting::renameScript(orders(), QStringLiteral("X"), std::nullopt);
    EXPECT_EQ(unknown->split(u'\n')[1],
              QStringLiteral("-- The objects that use [dbo].[Orders] couldn't be listed. sp_rename doesn't change them; "
                             "check them before running this."));
}

TEST(ObjectExplorerScripting, RenameStatementsByKind) {
    // The statement is the last line, below the comment lines. No script at all gives an empty
    // string, so the comparison fails instead of dereferencing an empty optional.
    const auto last = [](const std::optional<QString>& script) { return script ? script->split(u'\n').back() : QString(); };
    // Compared whole, not through last: a database gets the bare ALTER DATABASE without comment
    // lines, even with std::nullopt for its users.
    EXPECT_EQ(Scripting::renameScript(ExplorerItem{ExplorerItemKind::database, std::nullopt, QStringLiteral("Sales"),
                                                   std::nullopt, {}},
                                      QStringLiteral("Sales2"), std::nullopt),
              QStringLiteral("ALTER DATABASE [Sales] MODIFY NAME = [Sales2];"));
    // sp_rename finds a column through its table, so the first argument has three parts. The new
    // name goes without brackets, because sp_rename would take them as part of the name.
    EXPECT_EQ(last(Scripting::renameScript(child(ExplorerItemKind::column, QStringLiteral("Qty")),
                                           QStringLiteral("Quantity"), std::nullopt)),
              QStringLiteral("EXEC sp_rename N'[dbo].[Orders].[Qty]', N'Quantity', N'COLUMN';"));
    // A key is an object of its schema, so its table isn't part of the name: [dbo].[PK], although
    // the item has a parent.
    EXPECT_EQ(last(Scripting::renameScript(child(ExplorerItemKind::primaryKey, QStringLiteral("PK")),
                                           QStringLiteral("PK2"), std::nullopt)),
              QStringLiteral("EXEC sp_rename N'[dbo].[PK]', N'PK2', N'OBJECT';"));
    ExplorerItem type{ExplorerItemKind::userDefinedTableType, QStringLiteral("dbo"), QStringLiteral("O'Type"),
                      QStringLiteral("Sales"), {}};
    // The quote in O'Type is doubled because the bracketed name sits inside an N'...' literal:
    // [O'Type] becomes [O''Type].
    EXPECT_EQ(last(Scripting::renameScript(type, QStringLiteral("T2"), std::nullopt)),
              QStringLiteral("EXEC sp_rename N'[dbo].[O''Type]', N'T2', N'USERDATATYPE';"));
    // An index name is unique only within its table. With no parent properties the index can't be
    // named for sp_rename, so there is no script at all.
    ExplorerItem orphan{ExplorerItemKind::index, QStringLiteral("dbo"), QStringLiteral("IX"), QStringLiteral("Sales"), {}};
    EXPECT_EQ(Scripting::renameScript(orphan, QStringLiteral("IX2"), std::nullopt), std::nullopt);
    // The comments of a child name its table; a line break in a name stays on its comment line.
    const auto column = Scripting::renameScript(child(ExplorerItemKind::column, QStringLiteral("a\nb")),
                                                QStringLiteral("c"), std::vector<DependencyRelation>{});
    EXPECT_EQ(column->split(u'\n')[0], QStringLiteral("-- Rename [dbo].[Orders].[a b] to [c]."));
    EXPECT_EQ(column->split(u'\n')[1], QStringLiteral("-- Nothing in Sales was found that uses [dbo].[Orders]."));
    // canRename and renameScript have to agree on these kinds, so that a caller that doesn't ask
    // first still gets nothing to run.
    for (ExplorerItemKind kind : {ExplorerItemKind::login, ExplorerItemKind::schema, ExplorerItemKind::user,
                                  ExplorerItemKind::assembly, ExplorerItemKind::job}) {
        ExplorerItem item{kind, std::nullopt, QStringLiteral("x"), QStringLiteral("Sales"), {}};
        EXPECT_FALSE(Scripting::canRename(item));
        EXPECT_EQ(Scripting::renameScript(item, QStringLiteral("y"), std::nullopt), std::nullopt);
    }
}

TEST(ObjectExplorerScripting, NamesAndLookups) {
    // Absent parts are dropped. A login has neither database nor schema, which leaves [L].
    EXPECT_EQ(Scripting::qualifiedName(ExplorerItem{ExplorerItemKind::login, std::nullopt, QStringLiteral("L"),
                                                    std::nullopt, {}}),
              QStringLiteral("[L]"));
    // The database field repeats the item's own name here. It must not be put in front as well, or
    // the result would be [Sales].[Sales].
    EXPECT_EQ(Scripting::qualifiedName(ExplorerItem{ExplorerItemKind::database, std::nullopt, QStringLiteral("Sales"),
                                                    QStringLiteral("Sales"), {}}),
              QStringLiteral("[Sales]"));
    // These names begin with the database, unlike the first argument of sp_rename in the scripts
    // above.
    EXPECT_EQ(Scripting::qualifiedName(orders()), QStringLiteral("[Sales].[dbo].[Orders]"));
    EXPECT_EQ(Scripting::qualifiedName(child(ExplorerItemKind::column, QStringLiteral("Qty"))),
              QStringLiteral("[Sales].[dbo].[Orders].[Qty]"));

    ObjectLookup lookup;
    lookup.object = DBObjectName{QStringLiteral("Sales"), QStringLiteral("dbo"), QStringLiteral("S")};
    // The code is trimmed and compared without regard to case, so " sn " still gives a synonym.
    // SQL Server keeps type codes as char(2), so a one-letter code such as U comes with a blank
    // behind it.
    lookup.typeCode = QStringLiteral(" sn ");
    lookup.baseObject = QStringLiteral("[dbo].[Orders]");
    EXPECT_EQ(Scripting::item(lookup),
              (ExplorerItem{ExplorerItemKind::synonym, QStringLiteral("dbo"), QStringLiteral("S"), QStringLiteral("Sales"),
                            {{QStringLiteral("base_object_name"), QStringLiteral("[dbo].[Orders]")}}}));
    // A code with no matching item kind gives std::nullopt, as the empty code below does, so
    // callers have to expect a lookup without an item.
    lookup.typeCode = QStringLiteral("IT");
    EXPECT_EQ(Scripting::item(lookup), std::nullopt);
    lookup.typeCode = QString();
    EXPECT_EQ(Scripting::item(lookup), std::nullopt);
}

// --- Over the TDS test server's catalog ---

namespace {

// SetUp runs before each test, so each one starts with a new connection and the sample catalog's
// rule in place.
class ScriptingServerTest : public orvek::testing::ExplorerServerTest {
protected:
    void SetUp() override {
        // server and its options come from the base class, so the base is set up before they are
        // used.
        ExplorerServerTest::SetUp();
        server->addRule(orvek::test::TdsCatalog::sample().rule());
        ConnectionConfig c(QStringLiteral("127.0.0.1"), server->port(), server->options().user,
                           server->options().password, std::nullopt, false, false, QStringLiteral("OrvekTests"));
        // waitFor blocks until the coroutine has ended, so c outlives the connect that uses it. A
        // failed ASSERT in SetUp keeps the test body from running, which is why the tests use
        // connection without checking it.
        auto opened = QCoro::waitFor(FreeTDSConnection::connectFunction()(c));
        ASSERT_TRUE(opened);
        connection = opened->pointer;
    }
    // Handed to each definition and createScript call. As a member of the derived class it is
    // released before the members of the base are destroyed.
    std::shared_ptr<SQLConnection> connection;
};

} // namespace

TEST_F(ScriptingServerTest, DefinitionsOfModulesTablesAndKeys) {
    const ExplorerItem view{ExplorerItemKind::view, QStringLiteral("dbo"), QStringLiteral("OrderTotals"),
                            QStringLiteral("Shop"), {}};
    const auto module = QCoro::waitFor(Scripting::definition(view, connection));
    // There are two layers to check: the call may have failed, and a successful definition may
    // still have no text.
    ASSERT_TRUE(module) << module.error().description().toStdString();
    ASSERT_TRUE(module->text);
    EXPECT_TRUE(module->text->contains(QStringLiteral("OrderTotals")));

    const ExplorerItem encrypted{ExplorerItemKind::scalarFunction, QStringLiteral("dbo"), QStringLiteral("OrderCount"),
                                 QStringLiteral("Shop"), {}};
    const auto hidden = QCoro::waitFor(Scripting::definition(encrypted, connection));
    ASSERT_TRUE(hidden);
    // A module whose text the server doesn't give out is a success with no text. That keeps it
    // apart from an object that doesn't exist, which is an error further down.
    EXPECT_EQ(hidden->text, std::nullopt);

    const ExplorerItem key{ExplorerItemKind::primaryKey, QStringLiteral("dbo"), QStringLiteral("PK_Orders"),
                           QStringLiteral("Shop"), {{QStringLiteral("parent_name"), QStringLiteral("Orders")}}};
    // For a key the definition is that of its table, found through parent_name. parent_schema
    // isn't set here and isn't needed.
    const auto parent = QCoro::waitFor(Scripting::definition(key, connection));
    ASSERT_TRUE(parent);
    ASSERT_TRUE(parent->table);
    EXPECT_FALSE(parent->table->columns.empty());

    const ExplorerItem gone{ExplorerItemKind::table, QStringLiteral("dbo"), QStringLiteral("Gone"), QStringLiteral("Shop"), {}};
    const auto missing = QCoro::waitFor(Scripting::definition(gone, connection));
    ASSERT_FALSE(missing);
    // notFound sets a missing object apart from other errors.
    ASSERT_TRUE(missing.error().notFound());

    // What lacks its database or schema sends nothing.
    const auto before = sent(*server).size();
    const ExplorerItem loose{ExplorerItemKind::view, std::nullopt, QStringLiteral("V"), std::nullopt, {}};
    EXPECT_EQ(QCoro::waitFor(Scripting::definition(loose, connection)), CatalogDefinition{});
    // This one has its database and schema. What it lacks is the parent table, without which a
    // statistic can't be looked up.
    const ExplorerItem orphanStatistic{ExplorerItemKind::statistic, QStringLiteral("dbo"), QStringLiteral("S"),
                                       QStringLiteral("Shop"), {}};
    EXPECT_EQ(QCoro::waitFor(Scripting::definition(orphanStatistic, connection)), CatalogDefinition{});
    // An empty definition could also come from a query without rows. The unchanged count shows
    // that neither call sent a statement.
    EXPECT_EQ(sent(*server).size(), before);

    ObjectLookup lookup;
    lookup.object = DBObjectName{QStringLiteral("Shop"), QStringLiteral("dbo"), QStringLiteral("Orders")};
    lookup.typeCode = QStringLiteral("U");
    const auto script = QCoro::waitFor(Scripting::createScript(lookup, connection));
    // The first check is for an error, the second for a lookup that gives no script.
    ASSERT_TRUE(script && *script);
    EXPECT_TRUE((*script)->contains(QStringLiteral("CREATE TABLE"))) << (*script)->toStdString();
}

TEST_F(ScriptingServerTest, ReadingsSendTheirStatementsWrappedInTheItemsDatabase) {
    using orvek::testing::containing;
    using orvek::testing::textResult;
    // Drops the rule from SetUp, so that the answers come from the two rules below alone.
    server->clearRules();
    // The rule matches on a piece of the statement, alias included: renaming rm in the query means
    // changing it here too.
    server->addRule(containing(QStringLiteral("FROM sys.database_role_members rm"),
                               {textResult({QStringLiteral("n")}, {{QStringLiteral("ann")}, {QStringLiteral("<NULL>")},
                                                                   {QStringLiteral("o'neil")}})}));
    server->addRule(containing(QStringLiteral("FROM sys.table_types tt"),
                               {textResult({QStringLiteral("n"), QStringLiteral("type"), QStringLiteral("max_length"),
                                            QStringLiteral("precision"), QStringLiteral("scale")},
                                           {{QStringLiteral("Code"), QStringLiteral("nchar"), QStringLiteral("20"),
                                             QStringLiteral("0"), QStringLiteral("0")}})}));
    const ExplorerItem role{ExplorerItemKind::databaseRole, std::nullopt, QStringLiteral("O'Brien"), QStringLiteral("Sales"), {}};
    const auto members = QCoro::waitFor(Scripting::definition(role, connection));
    ASSERT_TRUE(members);
    // The <NULL> row doesn't become a member. o'neil keeps its single quote, as doubling is for
    // text put into statements, not for values read from rows.
    EXPECT_EQ(members->members, (QStringList{QStringLiteral("ann"), QStringLiteral("o'neil")}));
    const QString statement = sent(*server).back();
    // Calling sp_executesql through [Sales].sys runs the text in that database and leaves the
    // connection's current database as it was.
    EXPECT_TRUE(statement.startsWith(QStringLiteral("EXEC [Sales].sys.sp_executesql N'SELECT m.name AS n FROM sys.database_role_members rm\n")));
    // The name is quoted twice. O'Brien becomes N'O''Brien' in the query, and then each quote is
    // doubled again because the query is itself inside N'...', which gives N''O''''Brien''.
    EXPECT_TRUE(statement.endsWith(QStringLiteral("WHERE r.name = N''O''''Brien'' ORDER BY m.name';")));

    // This type lacks both database and schema, as the view in the test above did, yet a statement
    // is sent for it.
    const ExplorerItem type{ExplorerItemKind::userDefinedTableType, std::nullopt, QStringLiteral("Codes"), std::nullopt, {}};
    const auto columns = QCoro::waitFor(Scripting::definition(type, connection));
    ASSERT_TRUE(columns);
    const auto rows = columns->set(QStringLiteral("columns"));
    ASSERT_EQ(rows.size(), 1u);
    // max_length counts bytes and nchar takes two for each character, so 20 becomes nchar(10).
    EXPECT_EQ(rows[0].value(QStringLiteral("data_type")), QStringLiteral("nchar(10)"));
    // Without a database the statement goes bare, and a missing schema reads dbo.
    EXPECT_TRUE(sent(*server).back().startsWith(QStringLiteral("SELECT c.name AS n")));
    EXPECT_TRUE(sent(*server).back().contains(QStringLiteral("WHERE s.name = N'dbo' AND tt.name = N'Codes'")));
}
