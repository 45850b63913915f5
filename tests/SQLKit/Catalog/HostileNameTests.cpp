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

using namespace orvek;
using K = ExplorerItemKind;

namespace {

const QString hostileNames[] = {
    u"a'b"_qs,
    u"a]b"_qs,
    u"]"_qs,
    u"[x]"_qs,
    u"a\nb"_qs,
    u"x\r\nGO\r\nDROP TABLE t;"_qs,
    u"x -- y"_qs,
    u"x */ y"_qs,
    u"x /* y"_qs,
    u"'; DROP DATABASE prod; --"_qs,
    u"]; DROP LOGIN sa; --"_qs,
    u"a\"b"_qs,
    u"N'"_qs,
    u"\u540d\u524d \U0001F600"_qs,
    u"line\u2028sep\u0085nel\u000bvt"_qs,
};

QString structure(const QString& script) {
    QString out;
    for (const Token& t : Lexer::tokenize(script)) {
        if (t.kind == TokenKind::whitespace || t.kind == TokenKind::newline) continue;
        out += tokenKindName(t.kind) + u' ';
    }
    return out;
}

TableDetail table(const QString& n) {
    TableDetail t;
    t.schema = n;
    t.name = n;
    ColumnDetail id;
    id.name = n;
    id.type = u"int"_qs;
    id.isNullable = false;
    id.isIdentity = true;
    ColumnDetail other;
    other.name = n + u'2';
    other.type = u"nvarchar(20)"_qs;
    other.defaultName = n;
    other.defaultDefinition = u"(N'x')"_qs;
    t.columns = {id, other};
    t.primaryKey = KeyDetail{n, KeyDetail::Kind::primaryKey, true, {{n, true}}};
    t.uniques = {KeyDetail{n + u'u', KeyDetail::Kind::unique, false, {{n + u'2', false}}}};
    t.checks = {CheckDetail{n + u'c', u"([x]>(0))"_qs}};
    t.foreignKeys = {ForeignKeyDetail{n + u'f', {n}, n, n, {n}, u"CASCADE"_qs, u"NO_ACTION"_qs}};
    t.indexes = {IndexDetail{n + u'i', false, false, {{n + u'2', false}}, {n}, std::nullopt}};
    return t;
}

bool isChildKind(K k) {
    return int(k) >= int(K::column);
}

ExplorerItem item(K kind, const QString& n) {
    CatalogRow d{{u"type"_qs, u"SQL_LOGIN"_qs},
                 {u"disabled"_qs, u"0"_qs},
                 {u"default_database"_qs, n},
                 {u"default_language"_qs, n},
                 {u"check_policy"_qs, u"1"_qs},
                 {u"owner"_qs, n},
                 {u"default_schema"_qs, n},
                 {u"credential_identity"_qs, n},
                 {u"function_name"_qs, n},
                 {u"data_type"_qs, u"int"_qs},
                 {u"description"_qs, n},
                 {u"category"_qs, n},
                 {u"product"_qs, n},
                 {u"provider"_qs, n},
                 {u"data_source"_qs, n},
                 {u"location"_qs, n},
                 {u"provider_string"_qs, n},
                 {u"catalog"_qs, n},
                 {u"endpoint_id"_qs, u"65536"_qs},
                 {u"protocol"_qs, u"TCP"_qs},
                 {u"port"_qs, u"5022"_qs},
                 {u"enabled"_qs, u"1"_qs}};
    if (kind == K::user) d[u"type"_qs] = u"SQL_USER"_qs;
    if (kind == K::endpoint) d[u"type"_qs] = u"TSQL"_qs;
    if (isChildKind(kind)) {
        d[u"parent_name"_qs] = n;
        d[u"parent_schema"_qs] = n;
        d[u"column_name"_qs] = n;
        d[u"definition"_qs] = u"((0))"_qs;
    }
    return ExplorerItem{kind, n, n, n, d};
}

CatalogDefinition definition(const QString& n, const ExplorerItem& it) {
    CatalogDefinition d;
    d.text = u"CREATE VIEW v AS SELECT 1"_qs;
    TableDetail t = table(n);
    // A child is found in its table by its own name.
    t.indexes.push_back(IndexDetail{it.name, false, false, {{n, false}}, {}, std::nullopt});
    d.table = t;
    d.members = {n};
    d.sets[u"steps"_qs] = {
        {{u"step_id"_qs, u"1"_qs}, {u"step_name"_qs, n}, {u"command"_qs, n}, {u"database_name"_qs, n}}};
    d.sets[u"schedules"_qs] = {{{u"name"_qs, n}}};
    d.sets[u"values"_qs] = {{{u"value"_qs, n}}};
    d.sets[u"columns"_qs] = {{{u"n"_qs, n}, {u"data_type"_qs, u"int"_qs}}};
    d.sets[u"filegroups"_qs] = {{{u"n"_qs, n}}};
    d.sets[u"content"_qs] = {{{u"hex"_qs, u"0x00"_qs}}};
    return d;
}

// Every generator, fed one name in every name slot.
std::vector<std::pair<QString, std::function<QString(const QString&)>>> generators() {
    std::vector<std::pair<QString, std::function<QString(const QString&)>>> out;
    out.push_back({u"select"_qs, [](const QString& n) { return ObjectScripter::select(table(n), 10); }});
    out.push_back({u"insert"_qs, [](const QString& n) { return ObjectScripter::insert(table(n)); }});
    out.push_back({u"update"_qs, [](const QString& n) { return ObjectScripter::update(table(n)); }});
    out.push_back({u"delete"_qs, [](const QString& n) { return ObjectScripter::deleteRows(table(n)); }});
    out.push_back(
        {u"createTable"_qs, [](const QString& n) { return ObjectScripter::createTable(table(n)); }});
    out.push_back(
        {u"exec"_qs, [](const QString& n) {
             return ObjectScripter::exec(n, n, {{u"@a"_qs, u"int"_qs, false}, {u"@b"_qs, u"int"_qs, true}});
         }});
    out.push_back(
        {u"selectFunction"_qs, [](const QString& n) {
             return ObjectScripter::selectFunction(n, n, {{u"@a"_qs, u"[dbo].[x*/y]"_qs, false}}, true);
         }});
    for (K kind : ExplorerItemKinds::all()) {
        const QString raw = ExplorerItemKinds::rawValue(kind);
        out.push_back({u"create "_qs + raw, [kind](const QString& n) {
                           const ExplorerItem it = item(kind, n);
                           return CatalogScripter::create(it, definition(n, it));
                       }});
        out.push_back(
            {u"drop "_qs + raw, [kind](const QString& n) { return CatalogScripter::drop(item(kind, n)); }});
        out.push_back({u"dropAndCreate "_qs + raw, [kind](const QString& n) {
                           const ExplorerItem it = item(kind, n);
                           return CatalogScripter::dropAndCreate(it, definition(n, it));
                       }});
    }
    out.push_back({u"indexMaintenance"_qs, [](const QString& n) {
                       IndexFragment f{n, n, n, u"CLUSTERED"_qs, 2, 3, 50.0, 5000, false, true};
                       IndexFragment g = f;
                       g.fragmentation = 10;
                       return IndexMaintenance::script({f, g}, {}, {}, n, n,
                                                       QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
                   }});
    out.push_back({u"backup"_qs, [](const QString& n) {
                       auto o = BackupOptions::make(n, BackupKind::differential, n);
                       o.verify = o.checksum = true;
                       return BackupScript::script(o);
                   }});
    out.push_back({u"restore"_qs, [](const QString& n) {
                       auto o = RestoreOptions::make(n, 1, n, {{n, n}});
                       o.closeConnections = true;
                       return RestoreScript::script(o) + u'\n' + RestoreScript::headerOnly(n) + u'\n' +
                              RestoreScript::fileListOnly(n, 2);
                   }});
    return out;
}

} // namespace

TEST(HostileNames, EveryTemplateKeepsEachNameOneName) {
    const QString plain = u"p q"_qs; // needs quoting too, so both take the same road
    for (const auto& [label, generate] : generators()) {
        const QString expected = structure(generate(plain));
        for (const QString& hostile : hostileNames) {
            const QString script = generate(hostile);
            EXPECT_EQ(structure(script), expected)
                << label.toStdString() << " with " << hostile.toStdString() << ":\n"
                << script.toStdString();
        }
    }
}

TEST(HostileNames, NoScriptEndsWithALineFeed) {
    for (const auto& [label, generate] : generators()) {
        if (label == u"indexMaintenance") continue; // a tool script: its lines each end with one
        EXPECT_FALSE(generate(u"n"_qs).endsWith(u'\n')) << label.toStdString();
    }
}

TEST(HostileNames, GoOnlyWhereAScriptHasSeveralBatches) {
    for (const auto& [label, generate] : generators()) {
        const QString script = generate(u"p q"_qs);
        int separators = 0;
        for (const Token& t : Lexer::tokenize(script))
            separators += t.kind == TokenKind::batchSeparator;
        if (label == u"createTable" || label == u"create table") {
            EXPECT_EQ(separators, 1) << label.toStdString();
            EXPECT_TRUE(script.endsWith(u"\nGO"_qs)) << label.toStdString();
        } else if (label == u"indexMaintenance") {
            EXPECT_EQ(separators, 1) << "only the header's GO after USE";
        } else if (label.startsWith(u"dropAndCreate ") && !script.startsWith(u"-- Not scriptable")) {
            EXPECT_GE(separators, 1) << label.toStdString();
            EXPECT_TRUE(script.endsWith(u"\nGO"_qs)) << label.toStdString();
        } else {
            EXPECT_EQ(separators, 0) << label.toStdString() << "\n" << script.toStdString();
        }
    }
}
