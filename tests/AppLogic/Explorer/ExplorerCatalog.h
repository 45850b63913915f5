#pragma once
// A small catalog for the explorer's tests, answered as SQL Server's catalog views answer the
// explorer's statements: databases Sales (online) and Archive (offline), tables in three schemas,
// the columns of dbo.Orders and a view.

#include "ExplorerServer.h"

namespace orvek::testing {

// Matches a statement sent wrapped for `database` that contains `fragment` as written (apostrophes
// already doubled by the wrapping).
inline TdsRule inDatabase(const QString& database, const QString& fragment, std::vector<TdsAction> actions,
                          int uses = -1) {
    TdsRule rule;
    rule.pattern = QStringLiteral("(?s)^EXEC ") +
                   QRegularExpression::escape(u'[' + database + QStringLiteral("].sys.sp_executesql N'")) +
                   QStringLiteral(".*") + QRegularExpression::escape(fragment);
    rule.regex = true;
    rule.actions = std::move(actions);
    rule.remainingUses = uses;
    return rule;
}

inline TdsResultSet databaseRows(const std::vector<QStringList>& nameAndState) {
    std::vector<QStringList> rows;
    for (const QStringList& r : nameAndState)
        rows.push_back({r[0], r[1], QStringLiteral("5"), QStringLiteral("sa")});
    return textResult({QStringLiteral("n"), QStringLiteral("state"), QStringLiteral("database_id"), QStringLiteral("owner")},
                      rows);
}

inline TdsResultSet objectRows(const std::vector<QStringList>& schemaAndName, const QString& type) {
    std::vector<QStringList> rows;
    int id = 100;
    for (const QStringList& r : schemaAndName)
        rows.push_back({r[0], r[1], type, QString::number(id++)});
    return textResult({QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("type"), QStringLiteral("object_id")}, rows);
}

inline const QString& tablesFragment() {
    static const QString text = QStringLiteral("FROM sys.tables o JOIN sys.schemas s ON s.schema_id = o.schema_id\n"
                                               "WHERE o.is_ms_shipped = 0 AND o.is_filetable = 0");
    return text;
}

inline void addExplorerCatalog(TdsTestServer& on) {
    on.addRule(containing(QStringLiteral("WHERE source_database_id IS NULL AND name NOT IN"),
                          {databaseRows({{QStringLiteral("Sales"), QStringLiteral("ONLINE")},
                                         {QStringLiteral("Archive"), QStringLiteral("OFFLINE")}})}));
    on.addRule(containing(QStringLiteral("WHERE name IN (N'master'"),
                          {databaseRows({{QStringLiteral("master"), QStringLiteral("ONLINE")},
                                         {QStringLiteral("msdb"), QStringLiteral("ONLINE")}})}));
    on.addRule(inDatabase(QStringLiteral("Sales"), tablesFragment(),
                          {objectRows({{QStringLiteral("dbo"), QStringLiteral("Customers")},
                                       {QStringLiteral("dbo"), QStringLiteral("Orders")},
                                       {QStringLiteral("HR"), QStringLiteral("Staff")},
                                       {QStringLiteral("Sales"), QStringLiteral("Crème")}},
                                      QStringLiteral("USER_TABLE"))}));
    on.addRule(inDatabase(QStringLiteral("Sales"), QStringLiteral("FROM sys.views o"),
                          {objectRows({{QStringLiteral("dbo"), QStringLiteral("vCustomers")}}, QStringLiteral("VIEW"))}));
    on.addRule(inDatabase(
        QStringLiteral("Sales"), QStringLiteral("FROM sys.columns c WHERE c.object_id = OBJECT_ID(N''[dbo].[Orders]'')"),
        {textResult({QStringLiteral("n"), QStringLiteral("type"), QStringLiteral("max_length"), QStringLiteral("precision"),
                     QStringLiteral("scale")},
                    {{QStringLiteral("Id"), QStringLiteral("int"), QStringLiteral("4"), QStringLiteral("10"), QStringLiteral("0")},
                     {QStringLiteral("Note"), QStringLiteral("nvarchar"), QStringLiteral("200"), QStringLiteral("0"),
                      QStringLiteral("0")}})}));
}

} // namespace orvek::testing
