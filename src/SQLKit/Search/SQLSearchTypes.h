#pragma once

#include "SQLKit/DataEdit/DBObjectName.h"
#include "SQLKit/Schema/JsonDecodeError.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringView>
#include <expected>
#include <optional>
#include <vector>

namespace orvek {

// The kinds of object a search can be limited to.
enum class SQLSearchObjectType { table, view, procedure, function, trigger, agentJob };

inline size_t qHash(SQLSearchObjectType t, size_t seed = 0) {
    return ::qHash(int(t), seed);
}

namespace SQLSearchObjectTypes {
const std::vector<SQLSearchObjectType>& allCases();
QSet<SQLSearchObjectType> allSet();
QString rawValue(SQLSearchObjectType type);
std::optional<SQLSearchObjectType> fromRawValue(const QString& raw);
QString title(SQLSearchObjectType type);
// A catalog type code (sys.objects.type), trimmed and upper-cased; none for other kinds.
std::optional<SQLSearchObjectType> from(QStringView code);
} // namespace SQLSearchObjectTypes

struct SQLSearchHit {
    struct MatchedIn {
        enum class Kind { column, jobStep, name, definition };
        Kind kind = Kind::name;
        QString detail; // the column or the job step name
        bool operator==(const MatchedIn&) const = default;
    };
    QString database;
    QString schema;
    QString name;
    SQLSearchObjectType type = SQLSearchObjectType::table;
    QString typeCode;
    MatchedIn matchedIn;

    QString matchDescription() const;
    QString id() const;
    DBObjectName object() const { return {database, schema, name}; }
    bool operator==(const SQLSearchHit&) const = default;
};

// The user's three search switches; all three keys are required in the JSON form.
struct SQLSearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool wildcards = false;

    QJsonObject toJson() const;
    static std::expected<SQLSearchOptions, JsonDecodeError> fromJson(const QJsonObject& object);
    bool operator==(const SQLSearchOptions&) const = default;
};

// One result row: column name to the value as text; a NULL column is absent.
using SQLSearchRow = QHash<QString, QString>;

} // namespace orvek
