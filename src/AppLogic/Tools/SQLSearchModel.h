#pragma once
// SQL search across one server: finds a term in the object names, column names and module texts of
// its databases and in the steps of its Agent jobs. Each database (and the jobs) has an index built
// on the client from one catalog read and kept with the change stamp the server gave; every search
// reads the stamps again and rebuilds only the indexes whose stamp changed. One pass runs at a time:
// a newer pass, or a cancel, retires the older one, which then publishes nothing more. Main thread
// only; the index builds run on the thread pool.

#include "SQLClient/SQLConnection.h"
#include "SQLKit/Search/SQLSearch.h"
#include "SQLKit/Search/SQLSearchIndex.h"

#include <QLocale>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class SQLSearchModel : public QObject {
    Q_OBJECT
public:
    // Runs one SQL text on the server's catalog session.
    using Query = std::function<QCoro::Task<RowsResult>(QString sql)>;

    struct Preview {
        QString text;
        std::vector<SQLSearch::MatchRange> matches; // where the searched term occurs in `text`
        bool operator==(const Preview&) const = default;
    };

    // The cache key of the Agent jobs' index: no database name can hold U+0000.
    static QString jobsKey();

    // `locale` writes the counts of the result line.
    SQLSearchModel(QString serverName, Query query, QLocale locale = QLocale(), QObject* parent = nullptr);

    const QString& serverName() const { return m_serverName; }
    const QString& term() const { return m_term; }
    void setTerm(QString value);
    const SQLSearchOptions& options() const { return m_options; }
    void setOptions(const SQLSearchOptions& value);
    const QSet<SQLSearchObjectType>& types() const { return m_types; }
    void setTypes(QSet<SQLSearchObjectType> value);
    const std::optional<QString>& database() const { return m_database; }
    void setDatabase(std::optional<QString> value);

    const QStringList& databases() const { return m_databases; }
    const std::vector<SQLSearchHit>& hits() const { return m_hits; }
    bool isSearching() const { return m_isSearching; }
    const QString& status() const { return m_status; }
    const QStringList& problems() const { return m_problems; }
    const QString& searchedTerm() const { return m_searchedTerm; }

    // Retires the running pass and starts a new one; callers may drop the returned task.
    QCoro::Task<> start();
    // Retires the running pass; the cache and the results stay.
    void cancel();
    // Forgets the databases and every index; the next pass lists and builds them again.
    void reload();
    // The full indexed text of a hit with the searched term marked; none until its index is built.
    std::optional<Preview> preview(const SQLSearchHit& hit) const;

Q_SIGNALS:
    void termChanged();
    void optionsChanged();
    void typesChanged();
    void databaseChanged();
    void databasesChanged();
    void hitsChanged();
    void isSearchingChanged();
    void statusChanged();
    void problemsChanged();

private:
    using Rows = std::expected<std::vector<SQLSearchRow>, SQLError>;
    using Build = std::function<SQLSearchIndex(std::vector<SQLSearchRow>)>;
    struct Cached {
        QString stamp;
        std::shared_ptr<const SQLSearchIndex> index;
    };
    struct Built {
        std::shared_ptr<const SQLSearchIndex> index;
    };

    QCoro::Task<> search(std::shared_ptr<bool> cancelled);
    QCoro::Task<Rows> rows(QString sql);
    QCoro::Task<std::expected<Built, SQLError>> index(QString key, QString label,
                                                      std::function<bool()> isCurrent, Build build);
    void setDatabases(QStringList value);
    void setHits(std::vector<SQLSearchHit> hits, QString searchedTerm);
    void setSearching(bool value);
    void setStatus(QString value);
    void setProblems(QStringList value);
    QString resultLine(qsizetype found, qsizetype targets, const std::optional<QString>& database) const;

    const QString m_serverName;
    const Query m_query;
    const QLocale m_locale;
    QString m_term;
    SQLSearchOptions m_options;
    QSet<SQLSearchObjectType> m_types = SQLSearchObjectTypes::allSet();
    std::optional<QString> m_database;
    QStringList m_databases;
    std::vector<SQLSearchHit> m_hits;
    bool m_isSearching = false;
    QString m_status;
    QStringList m_problems;
    QString m_searchedTerm;
    std::shared_ptr<bool> m_task; // the cancel flag of the latest pass
    quint64 m_generation = 0;
    std::map<QString, Cached> m_indexes;
};

} // namespace orvek
