/*
 * Checks the text that tells the assistant about a database and the user's own rules. A schema
 * snapshot is filtered by an AISchemaScope, written as one line per table, and cut by a table
 * limit and a character budget; the result also carries the counts behind its summary. Scopes have
 * to survive a round trip through JSON. Rules are read from files through a replaceable reader, so
 * most cases run on strings in memory and only the default reader touches the disk.
 */
#include "AppLogic/AI/AIPrompts.h"
#include "AppLogic/AI/AIRules.h"
#include "AppLogic/AI/AISchemaScope.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The strings are UTF-8 and are copied into the object, so a caller may pass the data of a
// temporary QByteArray, as LimitsAndBudget does.
SchemaObject object(const char* schema, const char* name, SchemaObjectKind kind = SchemaObjectKind::table,
                    std::vector<SchemaColumn> columns = {}) {
    SchemaObject o;
    o.schema = QString::fromUtf8(schema);
    o.name = QString::fromUtf8(name);
    o.kind = kind;
    o.columns = std::move(columns);
    return o;
}

SchemaColumn column(const char* name, const char* type, bool nullable) {
    SchemaColumn c;
    c.name = QString::fromUtf8(name);
    c.type = QString::fromUtf8(type);
    c.isNullable = nullable;
    return c;
}

// Gives the part of each line before its first parenthesis, so names with spaces stay whole but
// one containing a parenthesis would be cut. Empty parts are skipped, which makes an empty context
// an empty list.
QStringList namesOf(const AISchemaContext& context) {
    QStringList names;
    for (const QString& line : context.text.split(u'\n', Qt::SkipEmptyParts))
        names.append(line.section(u'(', 0, 0));
    return names;
}

} // namespace

TEST(AISchemaContext, Scopes) {
    SchemaSnapshot snapshot;
    snapshot.objects = {
        object("dbo", "Orders", SchemaObjectKind::table,
               {column("OrderID", "int", false), column("CustomerID", "int", false),
                column("Note", "nvarchar(200)", true)}),
        object("Sales", "Order Details"),
        object("sales", "ORDERS", SchemaObjectKind::view),
        object("dbo", "Customers"),
        object("dbo", "Orders", SchemaObjectKind::procedure),
        object("x", "d"),
        object("x", "select"),
        object("hr", "T"),
    };
    const QString sql = u"select * from [Sales].[Order Details] d join dbo.orders o on d.id = o.id"_s;
    const auto query = AIPrompts::schemaContext(sql, snapshot, AISchemaScope::query(), 400, 80000);
    // Tables are matched by bare name, without regard to case or schema, and come in snapshot
    // order. That is why sales.ORDERS is here beside dbo.Orders, and why the alias d and the
    // keyword select bring in x.d and x.select. The procedure named Orders stays out although its
    // name matches, and Customers and T aren't mentioned in the SQL.
    EXPECT_EQ(namesOf(query), (QStringList{u"dbo.Orders"_s, u"Sales.Order Details"_s, u"sales.ORDERS"_s,
                                           u"x.d"_s, u"x.select"_s}));
    // Only columns that can't be null are marked; Note is nullable and shows just its type.
    EXPECT_EQ(query.text.section(u'\n', 0, 0),
              u"dbo.Orders(OrderID int not null, CustomerID int not null, Note nvarchar(200))"_s);
    EXPECT_EQ(query.text.section(u'\n', 1, 1), u"Sales.Order Details()"_s);
    EXPECT_EQ(query.summary(), u"Sends 5 tables"_s);

    const auto all = AIPrompts::schemaContext(sql, snapshot, AISchemaScope::database(), 400, 80000);
    // Eight objects less the procedure: views count as tables here and in the summary.
    EXPECT_EQ(all.available, 7);
    const auto none = AIPrompts::schemaContext(sql, snapshot, AISchemaScope::inSchemas({}), 400, 80000);
    EXPECT_EQ(none.available, 0);
    const auto dbo =
        AIPrompts::schemaContext(sql, snapshot, AISchemaScope::inSchemas({u"DBO"_s}), 400, 80000);
    // Schema names are compared without regard to case, so DBO finds dbo. The SQL plays no part in
    // this scope, which is how Customers gets in.
    EXPECT_EQ(namesOf(dbo), (QStringList{u"dbo.Orders"_s, u"dbo.Customers"_s}));
    const auto one = AIPrompts::schemaContext(u"delete hr.t"_s, snapshot, AISchemaScope::query(), 400, 80000);
    EXPECT_EQ(one.summary(), u"Sends 1 table"_s);

    const auto missing = AIPrompts::schemaContext(sql, std::nullopt, AISchemaScope::database(), 400, 80000);
    EXPECT_EQ(missing, AISchemaContext{});
    EXPECT_EQ(missing.summary(), u"No table definitions (the schema isn't loaded, or nothing matches)"_s);

    // This overload returns the bare text. With a limit of 2 it stops after the first two tables
    // of the snapshot, and it gives an empty string when there is no snapshot.
    EXPECT_EQ(AIPrompts::schemaContext(sql, snapshot, true, 2),
              u"dbo.Orders(OrderID int not null, CustomerID int not "
              u"null, Note nvarchar(200))\nSales.Order Details()"_s);
    EXPECT_EQ(AIPrompts::schemaContext(sql, std::nullopt, true, 2), QString());
}

TEST(AISchemaContext, LimitsAndBudget) {
    SchemaSnapshot snapshot;
    for (int i = 0; i < 500; ++i)
        snapshot.objects.push_back(object("dbo", QString(u"T%1"_s.arg(i)).toUtf8().constData()));
    // The lines are short enough that 80,000 characters hold all 400, so it is the table limit
    // that cuts here. available keeps the count from before the cut, which the summary needs for
    // its "of 500".
    const auto capped = AIPrompts::schemaContext({}, snapshot, AISchemaScope::database(), 400, 80000);
    EXPECT_EQ(capped.available, 500);
    EXPECT_EQ(capped.tables, 400);
    EXPECT_TRUE(capped.truncated);
    EXPECT_EQ(capped.summary(), u"Sends the first 400 of 500 tables"_s);

    // "dbo.T0()" is 8 characters: three lines take 8 + 1 + 8 + 1 + 8 = 26.
    const auto budget = AIPrompts::schemaContext({}, snapshot, AISchemaScope::database(), 400, 26);
    EXPECT_EQ(budget.text, u"dbo.T0()\ndbo.T1()\ndbo.T2()"_s);
    // Two lines take 8 + 1 + 8 = 17, and the third would bring it to 26, one more than the budget.
    // Lines are dropped whole, never shortened.
    EXPECT_EQ(AIPrompts::schemaContext({}, snapshot, AISchemaScope::database(), 400, 25).tables, 2);

    // The first line that doesn't fit ends it, even when a later one would.
    SchemaSnapshot mixed;
    mixed.objects = {object("dbo", "A"), object("dbo", "LongLongName"), object("dbo", "B")};
    const auto stopped = AIPrompts::schemaContext({}, mixed, AISchemaScope::database(), 400, 12);
    EXPECT_EQ(stopped.text, u"dbo.A()"_s);
    // The first line needs 7 characters, so a budget of 3 admits none. That counts as truncated,
    // unlike a scope that matches nothing, and the summary says 0 of 3.
    const auto nothing = AIPrompts::schemaContext({}, mixed, AISchemaScope::database(), 400, 3);
    EXPECT_EQ(nothing.tables, 0);
    EXPECT_TRUE(nothing.truncated);
    EXPECT_EQ(nothing.summary(), u"Sends the first 0 of 3 tables"_s);

    // Characters are user-perceived: a family emoji is one.
    SchemaSnapshot emoji;
    emoji.objects = {
        object("dbo", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7")};
    // The schema and dot take 4, the emoji 1 and the parentheses 2, which is exactly 7. Its
    // QString holds several UTF-16 units, so counting with size() would go over the budget and
    // send nothing.
    EXPECT_EQ(AIPrompts::schemaContext({}, emoji, AISchemaScope::database(), 400, 7).tables, 1);
}

TEST(AISchemaScope, JSONAndTitles) {
    struct Case {
        AISchemaScope scope;
        QByteArray json;
        QString title;
    };
    // A scope is an object with a single key naming the case. The schema list sits under "_0"
    // inside it, and an empty list is still written out, so it comes back as an empty selection
    // and not as another scope.
    const Case cases[] = {
        {AISchemaScope::query(), R"({"query":{}})", u"Tables in the query"_s},
        {AISchemaScope::database(), R"({"database":{}})", u"Whole database"_s},
        {AISchemaScope::inSchemas({u"dbo"_s, u"sales"_s}), R"({"schemas":{"_0":["dbo","sales"]}})",
         u"Schemas: dbo, sales"_s},
        {AISchemaScope::inSchemas({}), R"({"schemas":{"_0":[]}})", u"Selected schemas"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QJsonDocument(c.scope.toJson().toObject()).toJson(QJsonDocument::Compact), c.json);
        EXPECT_EQ(AISchemaScope::fromJson(QJsonDocument::fromJson(c.json).object()), c.scope);
        EXPECT_EQ(c.scope.title(), c.title);
    }
    // Unknown keys are ignored, but two known ones are an error, because neither could be
    // preferred.
    EXPECT_EQ(AISchemaScope::fromJson(QJsonDocument::fromJson(R"({"query":{},"other":1})").object()),
              AISchemaScope::query());
    const auto both =
        AISchemaScope::fromJson(QJsonDocument::fromJson(R"({"query":{},"database":{}})").object());
    ASSERT_FALSE(both.has_value());
    EXPECT_EQ(both.error(), u"Invalid number of keys found, expected one."_s);
    // In turn: no key at all, a value that isn't an object, a missing list, and a list with an
    // element that isn't a string.
    for (const char* bad : {"{}", R"({"query":1})", R"({"schemas":{}})", R"({"schemas":{"_0":[1]}})"})
        EXPECT_FALSE(AISchemaScope::fromJson(QJsonDocument::fromJson(bad).object()).has_value()) << bad;
}

TEST(AIRules, Summaries) {
    // Being switched off wins over the files that are listed. In the lines below, text made only
    // of white space counts as no text.
    EXPECT_EQ((AIRules{{u"a.md"_s}, {}, false}).summary(), u"Off"_s);
    EXPECT_EQ((AIRules{{u"a.md"_s}, u" \n"_s, true}).summary(), u"1 file"_s);
    EXPECT_EQ((AIRules{{}, u"   "_s, true}).summary(), u"None"_s);
    EXPECT_EQ((AIRules{{u"a"_s, u"b"_s}, u"x"_s, true}).summary(), u"2 files and your text"_s);
    EXPECT_EQ((AIRules{{}, u"x"_s, true}).summary(), u"your text"_s);
    EXPECT_TRUE((AIRules{{}, u" \n\t"_s, false}).isEmpty());
    EXPECT_FALSE((AIRules{{u"a"_s}, {}, true}).isEmpty());
}

TEST(AIRules, Loading) {
    QHash<QString, QString> files{{u"/r/good.md"_s, u"\n  Use schema names.  \n"_s},
                                  {u"/r/blank.md"_s, u" \n "_s}};
    QStringList reads;
    // Logs each path before looking it up, so that the test can also prove when no file was read.
    const AIRules::Reader read = [&](const QString& path) -> std::expected<QString, QString> {
        reads.append(path);
        if (!files.contains(path)) return std::unexpected(u"missing"_s);
        return files.value(path);
    };
    const AIRules rules{{u"/r/missing.md"_s, u"/r/good.md"_s, u"/r/blank.md"_s}, u"  No cursors. "_s, true};
    const auto loaded = rules.load(read);
    // Files come in list order, each trimmed and headed by its file name without the folder, and
    // the user's own text follows last after a blank line. The blank file leaves no heading
    // behind, and it isn't unreadable either; only the missing one is reported.
    EXPECT_EQ(loaded.text, u"From good.md:\nUse schema names.\n\nNo cursors."_s);
    EXPECT_EQ(loaded.unreadable, QStringList{u"/r/missing.md"_s});

    reads.clear();
    // Rules that are switched off return before the reader is called, so the cleared log stays
    // empty.
    EXPECT_EQ((AIRules{rules.files, rules.text, false}).load(read), AIRules::Loaded{});
    EXPECT_TRUE(reads.isEmpty());
    EXPECT_EQ((AIRules{{u"/r/blank.md"_s}, u" "_s, true}).load(read), AIRules::Loaded{});
    // A slash at the end of the path must not leave the heading without a name.
    EXPECT_EQ((AIRules{{u"/r/dir/good.md/"_s}, {}, true})
                  .load([](const QString&) { return std::expected<QString, QString>(u"x"_s); })
                  .text,
              u"From good.md:\nx"_s);

    // 25,000 characters give 20,000; three such files are cut at 40,000 in all.
    const QString big(25000, u'r');
    const AIRules::Reader bigRead = [&](const QString&) { return std::expected<QString, QString>(big); };
    const auto one = AIRules{{u"a"_s}, {}, true}.load(bigRead);
    // The limit for one file applies to its content only; the heading comes on top of the 20,000.
    EXPECT_EQ(one.text->size(), QString(u"From a:\n"_s).size() + 20000);
    const auto three = AIRules{{u"a"_s, u"b"_s, u"c"_s}, {}, true}.load(bigRead);
    // The limit for the whole text includes headings and separators: three parts of 20,000 and
    // their headings come to more than 60,000, and the result is exactly 40,000 long.
    EXPECT_EQ(three.text->size(), 40000);

    // The default reader: UTF-8 files only.
    QTemporaryDir dir;
    const QString good = dir.path() + u"/rules.md"_s;
    const QString latin = dir.path() + u"/latin.md"_s;
    {
        // The inner block closes the file at its end, which writes out the buffered bytes before
        // readFile opens it.
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Caf\xC3\xA9 rules");
    }
    {
        QFile f(latin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A lone E9 byte is é in Latin-1 but an unfinished sequence in UTF-8. The reader has to
        // fail on it and not put in a replacement character.
        f.write("Caf\xE9");
    }
    EXPECT_EQ(AIRules::readFile(good).value(), u"Caf\u00E9 rules"_s);
    EXPECT_FALSE(AIRules::readFile(latin).has_value());
    EXPECT_FALSE(AIRules::readFile(dir.path() + u"/none.md"_s).has_value());
}
