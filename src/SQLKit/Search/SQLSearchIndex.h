#pragma once

#include "SQLKit/Search/SQLSearchTypes.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvek {

// The searchable catalog of one database, or of the server's Agent jobs; built once, then read.
class SQLSearchIndex {
public:
    struct Object {
        QString schema;
        QString name;
        QString typeCode;
        SQLSearchObjectType type = SQLSearchObjectType::table;
        bool operator==(const Object&) const = default;
    };

    SQLSearchIndex(QString database, const std::vector<SQLSearchRow>& rows);
    static SQLSearchIndex jobs(const std::vector<SQLSearchRow>& rows);

    const QString& database() const { return m_database; }
    qsizetype objectCount() const { return qsizetype(m_objects.size() + m_jobs.size()); }
    // The indexed text shown in the preview of a hit.
    std::optional<QString> text(const SQLSearchHit& hit) const;
    // Every hit of the term, in four passes: names, columns, code, job steps; not ranked.
    std::vector<SQLSearchHit> search(const QString& term, const SQLSearchOptions& options,
                                     const QSet<SQLSearchObjectType>& types) const;

private:
    SQLSearchIndex() = default;
    struct Column {
        Object object;
        QString name;
        QString type;
    };
    struct Module {
        Object object;
        QString definition;
    };
    struct JobStep {
        QString job;
        QString step;
        QString command;
    };
    QString m_database;
    std::vector<Object> m_objects;
    std::vector<Column> m_columns;
    std::vector<Module> m_modules;
    std::vector<JobStep> m_jobs;
};

} // namespace orvek
