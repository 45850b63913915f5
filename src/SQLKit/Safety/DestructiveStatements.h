#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

// A statement that destroys objects or data, as the guard names it to the user.
struct DestructiveStatement {
    struct Kind {
        enum class Case { drop, truncate, dropColumn, restoreOver };
        Case kind = Case::drop;
        // drop: the object-type word after DROP; restoreOver: DATABASE or LOG; upper-cased.
        QString type;

        static Kind drop(QString type) { return {Case::drop, std::move(type)}; }
        static Kind truncate() { return {Case::truncate, {}}; }
        static Kind dropColumn() { return {Case::dropColumn, {}}; }
        static Kind restoreOver(QString type) { return {Case::restoreOver, std::move(type)}; }
        bool operator==(const Kind&) const = default;
    };

    Kind kind;
    QStringList objects; // names as written, in order

    // "DROP TABLE a, b", "TRUNCATE TABLE a", "ALTER TABLE a DROP COLUMN",
    // "RESTORE DATABASE a WITH REPLACE".
    QString description() const;
    // The database the statement overwrites or drops (RESTORE ... WITH REPLACE, DROP DATABASE), its
    // first one when it names several, unquoted; none for other statements and for a variable.
    std::optional<QString> database() const;
    bool operator==(const DestructiveStatement&) const = default;
};

// Which statements of a text destroy objects or data, and whether it changes rows without WHERE.
namespace DestructiveStatements {

// The object types whose DROP is reported.
const QSet<QString>& droppedTypes();
// DROP, TRUNCATE TABLE, ALTER TABLE ... DROP COLUMN and RESTORE DATABASE or LOG ... WITH REPLACE
// findings in text order.
std::vector<DestructiveStatement> find(const QString& text);
// Whether an UPDATE or DELETE has no WHERE clause.
bool hasUnfilteredWrite(const QString& text);
// A temporary table or a table variable: the last name part begins with "#" or "@".
bool isTemporary(QStringView name);

} // namespace DestructiveStatements
} // namespace orvek
