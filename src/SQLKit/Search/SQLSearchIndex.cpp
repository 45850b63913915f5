/*
 * Sorts catalog rows into objects, columns, modules and job steps, then searches those lists in
 * memory without going back to the server. An index is filled either by the constructor, for one
 * database, or by jobs(), for Agent jobs, so the lists of the other sort stay empty. search()
 * makes hits that hold names and not positions, and text() finds the indexed text again by
 * comparing those names exactly.
 */
#include "SQLKit/Search/SQLSearchIndex.h"

#include "SQLKit/Search/SQLSearch.h"
#include "TextKit/Unicode.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// A row lacking schema, name or type is skipped, as is one whose type code is not known. The k
// value picks the list; a row without k, or with a value other than c or m, counts as an object.
SQLSearchIndex::SQLSearchIndex(QString database, const std::vector<SQLSearchRow>& rows)
    : m_database(std::move(database)) {
    for (const SQLSearchRow& row : rows) {
        const auto s = row.constFind(u"s"_s), n = row.constFind(u"n"_s), t = row.constFind(u"t"_s);
        if (s == row.constEnd() || n == row.constEnd() || t == row.constEnd()) continue;
        // The trimmed code is stored and later copied into each hit, so the trimming matters
        // beyond the lookup of the type.
        const QString code = Unicode::trimmedWhitespace(*t).toString();
        const auto type = SQLSearchObjectTypes::from(code);
        if (!type) continue;
        const Object object{*s, *n, code, *type};
        const auto k = row.constFind(u"k"_s);
        if (k != row.constEnd() && *k == u"c") {
            const auto c = row.constFind(u"c"_s);
            // A column must have a name, while a missing type is only left empty.
            if (c == row.constEnd()) continue;
            m_columns.push_back({object, *c, row.value(u"ct"_s)});
        } else if (k != row.constEnd() && *k == u"m") {
            const auto d = row.constFind(u"d"_s);
            if (d == row.constEnd()) continue;
            m_modules.push_back({object, *d});
        } else {
            m_objects.push_back(object);
        }
    }
}

// Only the job name is required; a missing step name or command becomes an empty string.
SQLSearchIndex SQLSearchIndex::jobs(const std::vector<SQLSearchRow>& rows) {
    SQLSearchIndex index;
    index.m_database = u"msdb"_s;
    for (const SQLSearchRow& row : rows) {
        const auto n = row.constFind(u"n"_s);
        if (n == row.constEnd()) continue;
        index.m_jobs.push_back({*n, row.value(u"step"_s), row.value(u"d"_s)});
    }
    return index;
}

// Gives a job step its command, a table its column list, and anything else its code, or its
// columns when no code was indexed. nullopt means nothing was found.
std::optional<QString> SQLSearchIndex::text(const SQLSearchHit& hit) const {
    if (hit.type == SQLSearchObjectType::agentJob) {
        if (hit.matchedIn.kind != SQLSearchHit::MatchedIn::Kind::jobStep) return std::nullopt;
        for (const JobStep& j : m_jobs)
            if (j.job == hit.name && j.step == hit.matchedIn.detail) return j.command;
        return std::nullopt;
    }
    // The first line is schema.name, followed by one indented line per column with its name and
    // type, in the order the rows arrived.
    auto listing = [&]() -> std::optional<QString> {
        QStringList lines;
        for (const Column& c : m_columns)
            if (c.object.schema == hit.schema && c.object.name == hit.name)
                lines.append(u"  "_s + c.name + u"  "_s + c.type);
        if (lines.isEmpty()) return std::nullopt;
        return hit.schema + u'.' + hit.name + u'\n' + lines.join(u'\n');
    };
    if (hit.type == SQLSearchObjectType::table) return listing();
    for (const Module& m : m_modules)
        if (m.object.schema == hit.schema && m.object.name == hit.name) return m.definition;
    return listing();
}

// One object can give several hits: one for its name, one for each matching column and one for its
// code. An empty set of types finds nothing.
std::vector<SQLSearchHit> SQLSearchIndex::search(const QString& rawTerm, const SQLSearchOptions& options,
                                                 const QSet<SQLSearchObjectType>& types) const {
    std::vector<SQLSearchHit> hits;
    const QString term = Unicode::trimmedWhitespaceAndLineBreaks(rawTerm).toString();
    // Without this check an empty term would match every name, since any string contains the empty
    // one.
    if (term.isEmpty() || types.isEmpty()) return hits;
    // Both matchers are made once, before the passes, so a pattern is compiled once and not per
    // row.
    const auto names = SQLSearch::nameMatcher(term, options);
    const auto code = SQLSearch::textMatcher(term, options);
    using In = SQLSearchHit::MatchedIn;
    auto hit = [&](const Object& o, In in) {
        return SQLSearchHit{m_database, o.schema, o.name, o.type, o.typeCode, std::move(in)};
    };
    for (const Object& o : m_objects)
        if (types.contains(o.type) && names(o.name)) hits.push_back(hit(o, In{In::Kind::name, {}}));
    for (const Column& c : m_columns)
        if (types.contains(c.object.type) && names(c.name))
            hits.push_back(hit(c.object, In{In::Kind::column, c.name}));
    for (const Module& m : m_modules)
        if (types.contains(m.object.type) && code(m.definition))
            hits.push_back(hit(m.object, In{In::Kind::definition, {}}));
    // A match in the job's name gives a hit for each of its steps, because the name is tested
    // again with every step.
    if (types.contains(SQLSearchObjectType::agentJob))
        for (const JobStep& j : m_jobs)
            if (names(j.job) || code(j.command))
                hits.push_back(SQLSearchHit{u"msdb"_s, QString(), j.job, SQLSearchObjectType::agentJob,
                                            QString(), In{In::Kind::jobStep, j.step}});
    return hits;
}

} // namespace orvek
