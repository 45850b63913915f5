#pragma once
#include <QHashFunctions>
#include <QString>
#include <optional>

namespace orvek {

// A catalog object named in the editor, with the column under the caret when there is one.
struct ObjectReference {
    std::optional<QString> database;
    QString schema;
    QString name; // unquoted
    std::optional<QString> column;

    // "dbo.Orders"
    QString displayName() const { return schema + u'.' + name; }
    // "[dbo].[Orders]"
    QString quotedName() const;
    bool operator==(const ObjectReference&) const = default;
};

size_t qHash(const ObjectReference& r, size_t seed = 0);

// The catalog name behind the text at the caret, with aliases resolved through the tables in scope.
namespace ObjectNameAtCaret {

// The dotted name at the caret exactly as written, or none.
std::optional<QString> identifier(const QString& text, qsizetype offset);
std::optional<ObjectReference> resolve(const QString& text, qsizetype offset, const QString& defaultSchema);

} // namespace ObjectNameAtCaret
} // namespace orvek
