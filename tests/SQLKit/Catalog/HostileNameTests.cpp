// Every generated script must keep a name one name: quoted as an identifier, inside a Unicode
// literal, or single-line after "--". The check lexes each script made with a hostile name and
// with a plain one; any name that escaped its quoting changes the token structure.
#include "SQLKit/Catalog/CatalogScripter.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Maintenance/BackupScript.h"
#include "SQLKit/Maintenance/IndexMaintenance.h"
#include "SQLKit/Maintenance/RestoreScript.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using ItemKind = ExplorerItemKind;

namespace {

const QString hostileNames[] = {
    u"a'b"_s,
    u"a]b"_s,
    u"]"_s,
    u"[x]"_s,
    u"a\nb"_s,
    u"x\r\nGO\r\nDROP TABLE t;"_s,
    u"x -- y"_s,
    u"x */ y"_s,
    u"x /* y"_s,
    u"'; DROP DATABASE prod; --"_s,
    u"]; DROP LOGIN sa; --"_s,
    u"a\"b"_s,
    u"N'"_s,
    u"\u540d\u524d \U0001F600"_s,
    u"line\u2028sep\u0085nel\u000bvt"_s,
};

// Reduces a script to the kinds of its tokens and drops their text, so two scripts compare equal
// when only the spelling of names differs. "[p q]" and "[a]]b]" are each one quoted identifier. If
// the bracket were not doubled, "[a]b]" would end after "a" and leave further tokens behind.
QString tokenStructure(const QString& script) {
    QString out;
    for (const Token& t : Lexer::tokenize(script)) {
        // Blanks and line breaks carry no structure of their own. A name that breaks out of a "--"
        // comment still shows, because its text after the break lexes as new tokens.
        if (t.kind == TokenKind::whitespace || t.kind == TokenKind::newline) continue;
        out += tokenKindName(t.kind) + u' ';
    }
    return out;
}

// Puts n into the schema, table, column and constraint names at once. The second column, the
// unique key, the check, the foreign key and the index get a suffix so that they stay distinct
// from the names made of n alone.
TableDetail tableNamedAll(const QString& n) {
    TableDetail t;
    t.schema = n;
    t.name = n;
    ColumnDetail id;
    id.name = n;
    id.type = u"int"_s;
    id.isNullable = false;
    // As identity and key column, id stays out of the INSERT list and the UPDATE's SET and goes to
    // the WHERE. The second column is the one that those two templates can write.
    id.isIdentity = true;
    ColumnDetail other;
    other.name = n + u'2';
    other.type = u"nvarchar(20)"_s;
    other.defaultName = n;
    other.defaultDefinition = u"(N'x')"_s;
    t.columns = {id, other};
    t.primaryKey = KeyDetail{n, KeyDetail::Kind::primaryKey, true, {{n, true}}};
    t.uniques = {KeyDetail{n + u'u', KeyDetail::Kind::unique, false, {{n + u'2', false}}}};
    t.checks = {CheckDetail{n + u'c', u"([x]>(0))"_s}};
    // CASCADE is the delete action and NO_ACTION the update action, so the foreign key takes both
    // the path that writes a clause and the one that writes none.
    t.foreignKeys = {ForeignKeyDetail{n + u'f', {n}, n, n, {n}, u"CASCADE"_s, u"NO_ACTION"_s}};
    t.indexes = {IndexDetail{n + u'i', false, false, {{n + u'2', false}}, {n}, std::nullopt}};
    return t;
}

// Depends on the order of the enumerators: column and whatever is declared after it count as
// children. A kind added after column gets the parent fields in hostileItem without a change here.
bool isChildKind(ItemKind k) {
    return int(k) >= int(ItemKind::column);
}

// One row carries the fields of many kinds together, so the same function serves each kind. Fields
// that take a name or free text hold n. Fields such as type, protocol or port hold fixed values,
// so they cannot cause a difference between the plain and the hostile script.
ExplorerItem hostileItem(ItemKind kind, const QString& n) {
    CatalogRow d{{u"type"_s, u"SQL_LOGIN"_s},
                 {u"disabled"_s, u"0"_s},
                 {u"default_database"_s, n},
                 {u"default_language"_s, n},
                 {u"check_policy"_s, u"1"_s},
                 {u"owner"_s, n},
                 {u"default_schema"_s, n},
                 {u"credential_identity"_s, n},
                 {u"function_name"_s, n},
                 {u"data_type"_s, u"int"_s},
                 {u"description"_s, n},
                 {u"category"_s, n},
                 {u"product"_s, n},
                 {u"provider"_s, n},
                 {u"data_source"_s, n},
                 {u"location"_s, n},
                 {u"provider_string"_s, n},
                 {u"catalog"_s, n},
                 {u"endpoint_id"_s, u"65536"_s},
                 {u"protocol"_s, u"TCP"_s},
                 {u"port"_s, u"5022"_s},
                 {u"enabled"_s, u"1"_s}};
    // The row starts out as a SQL login. Users and endpoints share the "type" key but need a value
    // of their own, so it is overwritten here.
    if (kind == ItemKind::user) d[u"type"_s] = u"SQL_USER"_s;
    if (kind == ItemKind::endpoint) d[u"type"_s] = u"TSQL"_s;
    if (isChildKind(kind)) {
        d[u"parent_name"_s] = n;
        d[u"parent_schema"_s] = n;
        d[u"column_name"_s] = n;
        d[u"definition"_s] = u"((0))"_s;
    }
    return ExplorerItem{kind, n, n, n, d};
}

// Fills the text, the table, the members and the row sets whatever the kind, so a generator finds
// data in whichever of them it reads. The module text is fixed, since it is a definition and not a
// name slot.
CatalogDefinition hostileDefinition(const QString& n, const ExplorerItem& it) {
    CatalogDefinition d;
    d.text = u"CREATE VIEW v AS SELECT 1"_s;
    TableDetail t = tableNamedAll(n);
    // A child is found in its table by its own name.
    t.indexes.push_back(IndexDetail{it.name, false, false, {{n, false}}, {}, std::nullopt});
    d.table = t;
    d.members = {n};
    d.sets[u"steps"_s] = {
        {{u"step_id"_s, u"1"_s}, {u"step_name"_s, n}, {u"command"_s, n}, {u"database_name"_s, n}}};
    d.sets[u"schedules"_s] = {{{u"name"_s, n}}};
    d.sets[u"values"_s] = {{{u"value"_s, n}}};
    d.sets[u"columns"_s] = {{{u"n"_s, n}, {u"data_type"_s, u"int"_s}}};
    d.sets[u"filegroups"_s] = {{{u"n"_s, n}}};
    d.sets[u"content"_s] = {{{u"hex"_s, u"0x00"_s}}};
    return d;
}

// Every generator, fed one name in every name slot.
std::vector<std::pair<QString, std::function<QString(const QString&)>>> generators() {
    // The labels are more than failure messages: the tests below pick their expectations by them,
    // so renaming one here changes which rule applies to it.
    std::vector<std::pair<QString, std::function<QString(const QString&)>>> out;
    out.push_back(
        {u"select"_s, [](const QString& n) { return ObjectScripter::select(tableNamedAll(n), 10); }});
    out.push_back({u"insert"_s, [](const QString& n) { return ObjectScripter::insert(tableNamedAll(n)); }});
    out.push_back({u"update"_s, [](const QString& n) { return ObjectScripter::update(tableNamedAll(n)); }});
    out.push_back(
        {u"delete"_s, [](const QString& n) { return ObjectScripter::deleteRows(tableNamedAll(n)); }});
    out.push_back(
        {u"createTable"_s, [](const QString& n) { return ObjectScripter::createTable(tableNamedAll(n)); }});
    out.push_back(
        {u"exec"_s, [](const QString& n) {
             // One input and one output parameter, so that the DECLARE before the call and the
             // SELECT after it are part of the checked script.
             return ObjectScripter::exec(n, n, {{u"@a"_s, u"int"_s, false}, {u"@b"_s, u"int"_s, true}});
         }});
    out.push_back(
        {u"selectFunction"_s, [](const QString& n) {
             return ObjectScripter::selectFunction(n, n, {{u"@a"_s, u"[dbo].[x*/y]"_s, false}}, true);
         }});
    for (ItemKind kind : ExplorerItemKinds::all()) {
        const QString raw = ExplorerItemKinds::rawValue(kind);
        // The kind is captured by value because the closure runs after this loop has ended.
        out.push_back({u"create "_s + raw, [kind](const QString& n) {
                           // The item is built first and handed to hostileDefinition as well, so
                           // that the index added there carries the name that is looked up.
                           const ExplorerItem it = hostileItem(kind, n);
                           return CatalogScripter::create(it, hostileDefinition(n, it));
                       }});
        out.push_back({u"drop "_s + raw,
                       [kind](const QString& n) { return CatalogScripter::drop(hostileItem(kind, n)); }});
        out.push_back({u"dropAndCreate "_s + raw, [kind](const QString& n) {
                           const ExplorerItem it = hostileItem(kind, n);
                           return CatalogScripter::dropAndCreate(it, hostileDefinition(n, it));
                       }});
    }
    out.push_back({u"indexMaintenance"_s, [](const QString& n) {
                       // The two fragments name the same index and differ only in fragmentation,
                       // 50 and 10, so the script is made for a high and a low value in one go.
                       IndexFragment f{n, n, n, u"CLUSTERED"_s, 2, 3, 50.0, 5000, false, true};
                       IndexFragment g = f;
                       g.fragmentation = 10;
                       // A fixed time keeps the clock out of the script; between two runs only the
                       // name can differ.
                       return IndexMaintenance::script({f, g}, {}, {}, n, n,
                                                       QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
                   }});
    out.push_back({u"backup"_s, [](const QString& n) {
                       auto o = BackupOptions::make(n, BackupKind::differential, n);
                       // The optional parts are switched on so that their text is compared too.
                       o.verify = o.checksum = true;
                       return BackupScript::script(o);
                   }});
    out.push_back({u"restore"_s, [](const QString& n) {
                       auto o = RestoreOptions::make(n, 1, n, {{n, n}});
                       o.closeConnections = true;
                       // Three restore scripts are checked as one text. The line feeds between
                       // them keep a "--" comment at the end of one from swallowing the start of
                       // the next.
                       return RestoreScript::script(o) + u'\n' + RestoreScript::headerOnly(n) + u'\n' +
                              RestoreScript::fileListOnly(n, 2);
                   }});
    return out;
}

} // namespace

// The plain name gives the expected structure once per generator, and each hostile name must then
// give the same. The token kinds themselves are not pinned, so a template may change its wording
// freely as long as names do not alter its shape.
TEST(HostileNames, EveryTemplateKeepsEachNameOneName) {
    const QString plain = u"p q"_s; // needs quoting too, so both take the same road
    for (const auto& [label, generate] : generators()) {
        const QString expected = tokenStructure(generate(plain));
        for (const QString& hostile : hostileNames) {
            const QString script = generate(hostile);
            // EXPECT lets the loops go on, so one run reports each failing pair of template and
            // name, with the script that failed.
            EXPECT_EQ(tokenStructure(script), expected)
                << label.toStdString() << " with " << hostile.toStdString() << ":\n"
                << script.toStdString();
        }
    }
}

// The name here is harmless, so a line feed at the end can only come from the template itself.
TEST(HostileNames, NoScriptEndsWithALineFeed) {
    for (const auto& [label, generate] : generators()) {
        if (label == u"indexMaintenance") continue; // a tool script: its lines each end with one
        EXPECT_FALSE(generate(u"n"_s).endsWith(u'\n')) << label.toStdString();
    }
}

TEST(HostileNames, GoOnlyWhereAScriptHasSeveralBatches) {
    for (const auto& [label, generate] : generators()) {
        const QString script = generate(u"p q"_s);
        int separators = 0;
        // Counting tokens instead of searching for "GO" leaves out the letters where they are part
        // of a name, a literal or a comment.
        for (const Token& t : Lexer::tokenize(script))
            separators += t.kind == TokenKind::batchSeparator;
        // The table script is reached in two ways, by a direct call and through the catalog, and
        // both must close their batch with a single GO.
        if (label == u"createTable" || label == u"create table") {
            EXPECT_EQ(separators, 1) << label.toStdString();
            EXPECT_TRUE(script.endsWith(u"\nGO"_s)) << label.toStdString();
        } else if (label == u"indexMaintenance") {
            EXPECT_EQ(separators, 1) << "only the header's GO after USE";
        } else if (label.startsWith(u"dropAndCreate ") && !script.startsWith(u"-- Not scriptable")) {
            // The number of batches depends on the kind, so only a lower bound is set. Kinds that
            // yield the "Not scriptable" comment have nothing to separate and fall to the last
            // branch, which wants no GO.
            EXPECT_GE(separators, 1) << label.toStdString();
            EXPECT_TRUE(script.endsWith(u"\nGO"_s)) << label.toStdString();
        } else {
            EXPECT_EQ(separators, 0) << label.toStdString() << "\n" << script.toStdString();
        }
    }
}
