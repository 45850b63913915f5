#include "SQLKit/Snippets/Snippets.h"

#include <QStringList>

namespace orvek {

namespace {

using namespace Qt::Literals::StringLiterals;

Snippet builtInSnippet(const QString& id, const QString& description, const QStringList& lines) {
    return Snippet{id, lines.join(u'\n'), description, true};
}

std::vector<Snippet> makeBuiltIn() {
    return {
        builtInSnippet(u"ssf"_s, u"SELECT * FROM"_s, {u"SELECT * FROM $CURSOR$"_s}),
        builtInSnippet(u"s100"_s, u"SELECT TOP (100) * FROM"_s, {u"SELECT TOP (100) * FROM $CURSOR$"_s}),
        builtInSnippet(u"scf"_s, u"SELECT COUNT(*) FROM"_s, {u"SELECT COUNT(*) FROM $CURSOR$"_s}),
        builtInSnippet(u"ii"_s, u"INSERT INTO \u2026 VALUES"_s,
                       {u"INSERT INTO ${1:table} (${2:columns})"_s, u"VALUES (${3:values});"_s}),
        builtInSnippet(u"uu"_s, u"UPDATE \u2026 SET \u2026 WHERE"_s,
                       {u"UPDATE ${1:table}"_s, u"SET ${2:column} = ${3:value}"_s, u"WHERE $CURSOR$;"_s}),
        builtInSnippet(u"df"_s, u"DELETE FROM \u2026 WHERE"_s,
                       {u"DELETE FROM ${1:table}"_s, u"WHERE $CURSOR$;"_s}),
        builtInSnippet(u"cte"_s, u"Common table expression"_s,
                       {u"WITH ${1:cte} AS ("_s, u"    $CURSOR$"_s, u")"_s, u"SELECT * FROM ${1:cte};"_s}),
        builtInSnippet(u"bt"_s, u"Transaction that rolls back (safe to try)"_s,
                       {u"BEGIN TRANSACTION;"_s, QString(), u"$SELECTEDTEXT$$CURSOR$"_s, QString(),
                        u"ROLLBACK TRANSACTION; -- COMMIT TRANSACTION;"_s}),
        builtInSnippet(
            u"ifex"_s, u"IF EXISTS \u2026 BEGIN \u2026 END"_s,
            {u"IF EXISTS (SELECT 1 FROM ${1:table} WHERE $CURSOR$)"_s, u"BEGIN"_s, QString(), u"END"_s}),
        builtInSnippet(u"ct"_s, u"CREATE TABLE"_s,
                       {u"CREATE TABLE ${1:dbo.Table} ("_s, u"    Id int IDENTITY(1,1) PRIMARY KEY,"_s,
                        u"    $CURSOR$"_s, u");"_s}),
        builtInSnippet(u"ex"_s, u"EXEC"_s, {u"EXEC $CURSOR$"_s}),
        builtInSnippet(u"tc"_s, u"TRY \u2026 CATCH"_s,
                       {u"BEGIN TRY"_s, u"    $SELECTEDTEXT$$CURSOR$"_s, u"END TRY"_s, u"BEGIN CATCH"_s,
                        u"    THROW;"_s, u"END CATCH"_s}),
        builtInSnippet(u"sp"_s, u"CREATE OR ALTER PROCEDURE"_s,
                       {u"CREATE OR ALTER PROCEDURE ${1:dbo.ProcName}"_s, u"    @${2:param} int"_s, u"AS"_s,
                        u"BEGIN"_s, u"    SET NOCOUNT ON;"_s, u"    $CURSOR$"_s, u"END"_s}),
        builtInSnippet(u"fn"_s, u"Inline table-valued function"_s,
                       {u"CREATE OR ALTER FUNCTION ${1:dbo.FnName} (@${2:param} int)"_s, u"RETURNS TABLE"_s,
                        u"AS"_s, u"RETURN ("_s, u"    $CURSOR$"_s, u");"_s}),
        builtInSnippet(u"w"_s, u"WHERE"_s, {u"WHERE $CURSOR$"_s}),
        builtInSnippet(u"ob"_s, u"ORDER BY"_s, {u"ORDER BY $CURSOR$"_s}),
        builtInSnippet(u"gb"_s, u"GROUP BY"_s, {u"GROUP BY $CURSOR$"_s}),
        builtInSnippet(u"lj"_s, u"LEFT JOIN"_s, {u"LEFT JOIN $CURSOR$"_s}),
        builtInSnippet(u"ij"_s, u"INNER JOIN"_s, {u"INNER JOIN $CURSOR$"_s}),
    };
}

std::expected<QString, JsonDecodeError> requiredString(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::unexpected(JsonDecodeError{u"The key \"%1\" is missing."_s.arg(key)});
    if (!v.isString())
        return std::unexpected(JsonDecodeError{u"The value of \"%1\" is not a string."_s.arg(key)});
    return v.toString();
}

} // namespace

QJsonObject Snippet::toJson() const {
    return QJsonObject{
        {u"id"_s, id}, {u"body"_s, body}, {u"description"_s, description}, {u"isBuiltIn"_s, isBuiltIn}};
}

std::expected<Snippet, JsonDecodeError> Snippet::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(JsonDecodeError{u"The snippet is not a JSON object."_s});
    const QJsonObject o = value.toObject();
    Snippet s;
    for (auto [key, field] : {std::pair{u"id"_s, &s.id}, std::pair{u"body"_s, &s.body},
                              std::pair{u"description"_s, &s.description}}) {
        auto text = requiredString(o, key);
        if (!text) return std::unexpected(text.error());
        *field = *text;
    }
    const QJsonValue builtIn = o.value(u"isBuiltIn"_s);
    if (builtIn.isUndefined() || builtIn.isNull())
        return std::unexpected(JsonDecodeError{u"The key \"isBuiltIn\" is missing."_s});
    if (!builtIn.isBool())
        return std::unexpected(JsonDecodeError{u"The value of \"isBuiltIn\" is not a boolean."_s});
    s.isBuiltIn = builtIn.toBool();
    return s;
}

const std::vector<Snippet>& Snippets::builtIn() {
    static const std::vector<Snippet> list = makeBuiltIn();
    return list;
}

} // namespace orvek
