#include "AppLogic/Tools/SQLSearchModel.h"

#include "AppLogic/Async/OffMainThread.h"
#include "SQLClient/SQLValue.h"
#include "TextKit/Unicode.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString SQLSearchModel::jobsKey() {
    return QString(QChar(u'\0')) + u"jobs"_s;
}

SQLSearchModel::SQLSearchModel(QString serverName, Query query, QLocale locale, QObject* parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
    , m_query(std::move(query))
    , m_locale(std::move(locale)) {}

void SQLSearchModel::setTerm(QString value) {
    if (value == m_term) return;
    m_term = std::move(value);
    Q_EMIT termChanged();
}

void SQLSearchModel::setOptions(const SQLSearchOptions& value) {
    if (value == m_options) return;
    m_options = value;
    Q_EMIT optionsChanged();
}

void SQLSearchModel::setTypes(QSet<SQLSearchObjectType> value) {
    if (value == m_types) return;
    m_types = std::move(value);
    Q_EMIT typesChanged();
}

void SQLSearchModel::setDatabase(std::optional<QString> value) {
    if (value == m_database) return;
    m_database = std::move(value);
    Q_EMIT databaseChanged();
}

void SQLSearchModel::setDatabases(QStringList value) {
    if (value == m_databases) return;
    m_databases = std::move(value);
    Q_EMIT databasesChanged();
}

void SQLSearchModel::setHits(std::vector<SQLSearchHit> hits, QString searchedTerm) {
    if (hits == m_hits && searchedTerm == m_searchedTerm) return;
    m_hits = std::move(hits);
    m_searchedTerm = std::move(searchedTerm);
    Q_EMIT hitsChanged();
}

void SQLSearchModel::setSearching(bool value) {
    if (value == m_isSearching) return;
    m_isSearching = value;
    Q_EMIT isSearchingChanged();
}

void SQLSearchModel::setStatus(QString value) {
    if (value == m_status) return;
    m_status = std::move(value);
    Q_EMIT statusChanged();
}

void SQLSearchModel::setProblems(QStringList value) {
    if (value == m_problems) return;
    m_problems = std::move(value);
    Q_EMIT problemsChanged();
}

QCoro::Task<> SQLSearchModel::start() {
    if (m_task) *m_task = true;
    m_task = std::make_shared<bool>(false);
    return search(m_task);
}

void SQLSearchModel::cancel() {
    if (m_task) *m_task = true;
}

void SQLSearchModel::reload() {
    setDatabases({});
    m_indexes.clear();
}

std::optional<SQLSearchModel::Preview> SQLSearchModel::preview(const SQLSearchHit& hit) const {
    const QString key = hit.type == SQLSearchObjectType::agentJob ? jobsKey() : hit.database;
    const auto cached = m_indexes.find(key);
    if (cached == m_indexes.end()) return std::nullopt;
    std::optional<QString> text = cached->second.index->text(hit);
    if (!text) return std::nullopt;
    Preview preview;
    preview.matches = SQLSearch::matchRanges(m_searchedTerm, *text, m_options);
    preview.text = std::move(*text);
    return preview;
}

QCoro::Task<SQLSearchModel::Rows> SQLSearchModel::rows(QString sql) {
    const Query query = m_query;
    auto running = query(std::move(sql));
    RowsResult result = co_await std::move(running);
    if (!result) co_return std::unexpected(result.error());
    std::vector<SQLSearchRow> out;
    out.reserve(result->size());
    for (const SQLRow& row : *result) {
        SQLSearchRow texts;
        const qsizetype count = std::min<qsizetype>(row.columns.size(), qsizetype(row.values.size()));
        for (qsizetype i = 0; i < count; ++i)
            if (std::optional<QString> text = row.values[std::size_t(i)].stringValue())
                texts.insert(row.columns[i], std::move(*text)); // a later column of the same name wins
        out.push_back(std::move(texts));
    }
    co_return out;
}

QCoro::Task<std::expected<SQLSearchModel::Built, SQLError>>
SQLSearchModel::index(QString key, QString label, std::function<bool()> isCurrent, Build build) {
    QPointer<SQLSearchModel> self(this);
    const bool jobs = key == jobsKey();
    auto stamping = rows(jobs ? SQLSearch::jobsStampQuery() : SQLSearch::stampQuery(key));
    Rows stampRows = co_await std::move(stamping);
    if (!stampRows) co_return std::unexpected(stampRows.error());
    if (!self) co_return std::unexpected(SQLError::cancelled());
    const QString stamp = stampRows->empty() ? QString() : stampRows->front().value(u"stamp"_s);
    if (const auto cached = self->m_indexes.find(key);
        cached != self->m_indexes.end() && cached->second.stamp == stamp)
        co_return Built{cached->second.index};

    if (isCurrent()) self->setStatus(u"Indexing "_s + label + u'…');
    auto reading = self->rows(jobs ? SQLSearch::jobsIndexQuery() : SQLSearch::indexQuery(key));
    Rows indexRows = co_await std::move(reading);
    if (!indexRows) co_return std::unexpected(indexRows.error());
    auto building = offMainThread([build = std::move(build), rows = std::move(*indexRows)]() mutable {
        return std::make_shared<const SQLSearchIndex>(build(std::move(rows)));
    });
    std::shared_ptr<const SQLSearchIndex> built = co_await building;
    if (!self) co_return std::unexpected(SQLError::cancelled());
    // Stored even when the pass was retired meanwhile: the work is done and the stamp still fits.
    self->m_indexes.insert_or_assign(key, Cached{stamp, built});
    co_return Built{built};
}

QString SQLSearchModel::resultLine(qsizetype found, qsizetype targets,
                                   const std::optional<QString>& database) const {
    QString line =
        m_locale.toString(qlonglong(found)) + u" result"_s + (found == 1 ? u""_s : u"s"_s) + u" in "_s;
    if (database)
        line += *database;
    else
        line += QString::number(targets) + u" database"_s + (targets == 1 ? u""_s : u"s"_s);
    if (found > SQLSearch::resultLimit)
        line += u" (first "_s + m_locale.toString(qlonglong(SQLSearch::resultLimit)) + u" shown)"_s;
    return line;
}

namespace {

std::vector<SQLSearchHit> ranked(const std::vector<SQLSearchHit>& found, const QString& term) {
    std::vector<SQLSearchHit> hits = SQLSearch::rank(found, term);
    if (hits.size() > std::size_t(SQLSearch::resultLimit)) hits.resize(std::size_t(SQLSearch::resultLimit));
    return hits;
}

// Turns the search flag off when the pass ends, by whatever way, unless a newer pass owns it.
struct SearchingOff {
    QPointer<SQLSearchModel> model;
    const quint64* generation;
    quint64 pass;
    std::function<void()> off;
    ~SearchingOff() {
        if (model && *generation == pass) off();
    }
};

} // namespace

QCoro::Task<> SQLSearchModel::search(std::shared_ptr<bool> cancelled) {
    QPointer<SQLSearchModel> self(this);
    const quint64 pass = ++m_generation;
    const QString term = Unicode::trimmedWhitespaceAndLineBreaks(m_term).toString();
    if (term.isEmpty()) {
        setSearching(false);
        co_return;
    }
    const SQLSearchOptions options = m_options;
    const QSet<SQLSearchObjectType> types = m_types;
    const std::optional<QString> database = m_database;
    auto isCurrent = [self, pass, cancelled] { return self && self->m_generation == pass && !*cancelled; };

    setSearching(true);
    const SearchingOff searchingOff{self, &m_generation, pass, [this] { setSearching(false); }};
    setProblems({});

    if (m_databases.isEmpty()) {
        auto listing = rows(SQLSearch::databasesQuery());
        Rows listed = co_await std::move(listing);
        if (!self) co_return;
        if (!listed) {
            if (!isCurrent()) co_return;
            setProblems({u"Couldn't list the databases: "_s + listed.error().description()});
            setStatus(QString());
            co_return;
        }
        QStringList names;
        for (const SQLSearchRow& row : *listed)
            if (const auto name = row.constFind(u"name"_s); name != row.constEnd()) names << *name;
        setDatabases(std::move(names));
    }

    const QStringList targets = database ? QStringList{*database} : m_databases;
    std::vector<SQLSearchHit> found;
    QStringList problems;
    QSet<SQLSearchObjectType> objectTypes = types;
    objectTypes.remove(SQLSearchObjectType::agentJob);
    if (!objectTypes.isEmpty()) {
        const qsizetype n = targets.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (!isCurrent()) co_return;
            const QString& name = targets[i];
            auto reading = index(
                name, name + u" ("_s + QString::number(i + 1) + u" of "_s + QString::number(n) + u')',
                isCurrent, [name](std::vector<SQLSearchRow> rows) { return SQLSearchIndex(name, rows); });
            auto built = co_await std::move(reading);
            if (!isCurrent()) co_return;
            if (!built) {
                problems << name + u": "_s + built.error().description();
                continue;
            }
            std::vector<SQLSearchHit> more = built->index->search(term, options, types);
            found.insert(found.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
            setHits(ranked(found, term), term);
        }
    }

    if (types.contains(SQLSearchObjectType::agentJob) && (!database || database->toLower() == u"msdb"_s)) {
        auto reading = index(jobsKey(), u"Agent jobs"_s, isCurrent,
                             [](std::vector<SQLSearchRow> rows) { return SQLSearchIndex::jobs(rows); });
        auto built = co_await std::move(reading);
        if (!isCurrent()) co_return;
        if (built) {
            std::vector<SQLSearchHit> more =
                built->index->search(term, options, {SQLSearchObjectType::agentJob});
            found.insert(found.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
        } else {
            problems << u"Agent jobs: "_s + built.error().description();
        }
    }

    if (!isCurrent()) co_return;
    setProblems(std::move(problems));
    setHits(ranked(found, term), term);
    setStatus(resultLine(qsizetype(found.size()), targets.size(), database));
}

} // namespace orvek
