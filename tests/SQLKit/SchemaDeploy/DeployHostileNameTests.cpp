// Names holding quotes, "]", line breaks, "--" and "*/" through every builder: live statements keep
// each name in one quoted identifier, comment lines stay comments.
#include "SQLKit/SchemaDeploy/SchemaDeployer.h"
#include "SQLKit/SchemaDeploy/SchemaTableAlter.h"

#include "DeployFixtures.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::deployfixtures;
using namespace Qt::Literals::StringLiterals;

namespace {

// Positions matter: hostileTable takes entries 0 to 7 by index for its key, check and index names,
// and the tests edit columns by place. A new name belongs at the end, so that those picks stay as
// they are.
const QStringList hostile{
    u"O'Brien"_s,   u"a]b"_s,    u"line\nbreak"_s, u"cr\rname"_s,    u"x -- y"_s,
    u"end*/here"_s, u"/*open"_s, u"q\"uote"_s,     u"ls\u2028sep"_s,
};

// The names that may stand in quotes in a script: each hostile name as it is, with the rebuild
// suffix, and with the 2 that the tests append for added columns and one-sided tables, plus Id.
// That makes 9 * 3 + 1 = 28 entries. A builder that makes up another name fails expectLive until
// it is listed here.
QSet<QString> knownNames() {
    QSet<QString> out(hostile.begin(), hostile.end());
    for (const QString& n : hostile) {
        out.insert(n + u"__orv_rebuild"_s);
        out.insert(n + u"2"_s);
    }
    out.insert(u"Id"_s);
    return out;
}

// A live statement: no comment token, and every quoted name one of ours.
void expectLive(const QString& statement) {
    static const QSet<QString> names = knownNames();
    for (const Token& t : Lexer::tokenize(statement)) {
        EXPECT_NE(t.kind, TokenKind::comment) << statement.toStdString();
        // Unquoting and looking the name up catches a missing escape. If a]b were written as
        // [a]b], the quoted part would end at the first bracket and give a, which isn't in the
        // set; [a]]b] gives back a]b.
        if (t.kind == TokenKind::quotedIdentifier) {
            EXPECT_TRUE(names.contains(SchemaSnapshot::unquote(t.text(statement))))
                << statement.toStdString();
        }
        if (t.kind == TokenKind::identifier) {
            EXPECT_FALSE(t.text(statement).contains(u'\n')) << statement.toStdString();
        }
    }
}

// A comment line: one line comment, nothing after it.
void expectCommentLine(const QString& line) {
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_FALSE(SchemaDeployer::hasOddLineBreak(line)) << line.toStdString();
    const auto tokens = Lexer::tokenize(line);
    // A count of one rules out both an empty line and text after the comment. ASSERT stops this
    // helper before tokens[0] is read; the calling test goes on.
    ASSERT_EQ(tokens.size(), 1u) << line.toStdString();
    EXPECT_EQ(tokens[0].kind, TokenKind::comment);
    // A block comment is a comment token as well, so it takes the prefix to prove the line form.
    EXPECT_TRUE(line.startsWith(u"--"_s));
}

void expectElement(const QString& element) {
    // The element's own prefix picks the check, so this doesn't tell whether a statement ought to
    // have been live. An element that starts as a comment but runs over several lines fails in
    // expectCommentLine.
    if (element.startsWith(u"--"_s)) {
        expectCommentLine(element);
    } else {
        expectLive(element);
    }
}

ColumnDetail column(const QString& name, const QString& type, bool nullable = true) {
    return col(name, type, nullable);
}

// Puts hostile names on the columns, defaults, keys, check and index of one table. Id is
// columns[0] and hostile[i] is columns[i + 1], ten columns in all; the tests rely on these places
// when they narrow or erase a column.
TableDetail hostileTable(const QString& schema, const QString& name) {
    TableDetail t{.schema = schema, .name = name};
    t.columns = {column(u"Id"_s, u"int"_s, false)};
    for (const QString& n : hostile) {
        ColumnDetail c = column(n, u"varchar(50)"_s);
        c.defaultName = n;
        c.defaultDefinition = u"('x')"_s;
        t.columns.push_back(c);
    }
    t.primaryKey = KeyDetail{hostile[1], KeyDetail::Kind::primaryKey, true, {{u"Id"_s, false}}};
    t.uniques = {KeyDetail{hostile[4], KeyDetail::Kind::unique, false, {{hostile[2], true}}}};
    t.checks = {CheckDetail{hostile[5], u"([Id]>(0))"_s}};
    t.indexes = {IndexDetail{hostile[6], false, false, {{hostile[3], false}}, {hostile[0]}, std::nullopt}};
    // The key refers to the table's own Id, so no second table has to exist for it.
    t.foreignKeys = {
        ForeignKeyDetail{hostile[7], {hostile[0]}, schema, name, {u"Id"_s}, u"SET_NULL"_s, u"NO_ACTION"_s}};
    return t;
}

} // namespace

TEST(SchemaDeployHostileNames, EveryBuilderKeepsNamesQuotedAndCommentsClosed) {
    const SchemaCompareOptions options;
    for (const QString& n : hostile) {
        SCOPED_TRACE(n.toStdString());
        for (CompareObjectType type : CompareObjectTypes::allCases) {
            const auto object = module(type, type == CompareObjectType::schema ? QString() : n, n, {});
            const QString drop = SchemaDeployer::dropStatement(object);
            expectLive(drop);
            // A name with a line break can't be commented out line by line. commentedOut then
            // returns one fixed line in place of the statement, and that line has to pass as a
            // comment too.
            for (const QString& line : SchemaDeployer::commentedOut(drop))
                expectCommentLine(line);
        }
        const TableDetail table = hostileTable(n, n);
        for (const auto& item : SchemaTableAlter::items(table, options)) {
            expectLive(item.add);
            expectLive(item.drop);
        }
        for (const ColumnDetail& c : table.columns)
            expectLive(SchemaTableAlter::columnDefinition(c));
        expectLive(SchemaTableAlter::addForeignKey(SchemaTableAlter::FKRef::of(table, table.foreignKeys[0]),
                                                   options));

        const auto seq = [&](const QString& type) {
            return module(CompareObjectType::sequence, n, n, u"CREATE SEQUENCE x AS int;"_s,
                          {{u"data_type"_s, type}});
        };
        // bigint against int takes the path that writes a warning with the DROP and CREATE
        // commented out; the equal types below take the in-place ALTER.
        for (const QString& line : SchemaDeployer::alterSequence(seq(u"bigint"_s), seq(u"int"_s)))
            expectElement(line);
        for (const QString& line : SchemaDeployer::alterSequence(seq(u"int"_s), seq(u"int"_s)))
            expectElement(line);
    }
}

TEST(SchemaDeployHostileNames, TablePlansAndRebuilds) {
    for (const QString& n : hostile) {
        SCOPED_TRACE(n.toStdString());
        const TableDetail target = hostileTable(n, n);
        // In place: narrowed, dropped, added and changed columns, changed items.
        TableDetail source = target;
        // columns[1] is O'Brien, narrowed from 50 to 10 characters; columns[2] is a]b, now NOT
        // NULL; columns[3], the name with the newline, is erased.
        source.columns[1].type = u"varchar(10)"_s;
        source.columns[2].isNullable = false;
        source.columns.erase(source.columns.begin() + 3);
        ColumnDetail added = column(n + u"2"_s, u"int"_s, false);
        source.columns.push_back(added);
        source.checks[0].definition = u"([Id]>(1))"_s;
        source.uniques[0].isClustered = true;
        SchemaCompareOptions ordered;
        // Even with column order taken into account the plan must stay in place: the surviving
        // columns keep their relative order and the new one comes last.
        ordered.ignoreColumnOrder = false;
        const SchemaTableAlter::Context context({source}, {target}, ordered);
        const auto plan = SchemaTableAlter::statements(source, target, context);
        EXPECT_FALSE(plan.rebuilt);
        for (const QString& s : plan.statements)
            expectElement(s);
        // Rebuilt live, and rebuilt behind the data-loss warning.
        TableDetail identity = target;
        // SQL Server can't add IDENTITY to an existing column with ALTER COLUMN, so this one flag
        // forces a rebuild.
        identity.columns[0].isIdentity = true;
        const auto rebuilt = SchemaTableAlter::statements(identity, target, context);
        EXPECT_TRUE(rebuilt.rebuilt);
        for (const QString& s : rebuilt.statements)
            expectElement(s);
        // Without the last column, the one with U+2028, a rebuild would throw that column's values
        // away. The plan then reports rebuilt as false, although the change still needs a rebuild.
        identity.columns.pop_back();
        const auto lossy = SchemaTableAlter::statements(identity, target, context);
        EXPECT_FALSE(lossy.rebuilt);
        for (const QString& s : lossy.statements)
            expectElement(s);
    }
}

TEST(SchemaDeployHostileNames, WholeScript) {
    std::vector<CompareObject> source, target;
    for (const QString& n : hostile) {
        const TableDetail t = hostileTable(n, n);
        TableDetail changed = t;
        changed.columns[1].type = u"varchar(10)"_s;
        changed.columns.erase(changed.columns.begin() + 2);
        source.push_back(CompareObject::fromTable(changed));
        target.push_back(CompareObject::fromTable(t));
        // The one-sided tables carry the 2 in different parts, here in the table name and below in
        // the schema name, so they pair neither with each other nor with the changed table.
        TableDetail onlySource = hostileTable(n, n + u"2"_s);
        source.push_back(CompareObject::fromTable(onlySource));
        TableDetail onlyTarget = hostileTable(n + u"2"_s, n);
        target.push_back(CompareObject::fromTable(onlyTarget));
        source.push_back(module(CompareObjectType::schema, {}, n, u"CREATE SCHEMA x;"_s, {{u"owner"_s, n}}));
        target.push_back(module(CompareObjectType::schema, {}, n, u"CREATE SCHEMA y;"_s));
        source.push_back(module(CompareObjectType::function, n, n,
                                u"CREATE FUNCTION f() RETURNS int AS BEGIN RETURN 1 END"_s,
                                {{u"type_code"_s, u"FN"_s}}));
        target.push_back(module(CompareObjectType::function, n, n,
                                u"CREATE FUNCTION f() RETURNS TABLE AS RETURN SELECT 1 AS a"_s,
                                {{u"type_code"_s, u"IF"_s}}));
        target.push_back(module(CompareObjectType::procedure, n, n, u"CREATE PROCEDURE p AS SELECT 1"_s));
        target.push_back(module(CompareObjectType::sequence, n, n, u"CREATE SEQUENCE s AS int;"_s,
                                {{u"data_type"_s, u"int"_s}}));
        source.push_back(module(CompareObjectType::sequence, n, n, u"CREATE SEQUENCE s AS bigint;"_s,
                                {{u"data_type"_s, u"bigint"_s}}));
    }
    const SchemaComparison c(source, target, {});
    for (bool includeDrops : {false, true}) {
        SchemaDeployOptions options;
        options.includeDrops = includeDrops;
        // Carries all nine names, line breaks included. Printed raw in a comment, the text after
        // the first break would fall outside it.
        options.sourceLabel = hostile.join(u' ');
        const QString script = SchemaDeployer::script(c, allKeys(c), options);
        const auto tokens = Lexer::tokenize(script);
        static const QSet<QString> names = knownNames();
        for (const Token& t : tokens) {
            const QStringView text = t.text(script);
            // A -- from a name that escaped its brackets would start a comment in mid-line, which
            // the position check below catches.
            if (t.kind == TokenKind::comment) {
                // Only line comments we wrote, each at a line start.
                EXPECT_TRUE(text.startsWith(u"--"_s)) << text.toString().toStdString();
                EXPECT_TRUE(t.range.start == 0 || script[t.range.start - 1] == u'\n')
                    << text.toString().toStdString();
            }
            if (t.kind == TokenKind::quotedIdentifier) {
                EXPECT_TRUE(names.contains(SchemaSnapshot::unquote(text))) << text.toString().toStdString();
            }
        }
        const auto batches = StatementSplitter::batches(tokens, script);
        // If a name's line break or stray quote upset the lexing, a GO could end up inside a
        // token, and the splitter would find fewer batches than there are GO lines.
        EXPECT_EQ(qsizetype(batches.size()), script.split(u'\n').count(u"GO"_s));
        EXPECT_TRUE(script.endsWith(u"\nSET NOEXEC OFF;\nGO"_s));
    }
}
