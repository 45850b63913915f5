/*
 * Builds the T-SQL that reads a server's catalog, turns a search term into matchers, and puts
 * finished hits in order. The rows of indexQuery and jobsIndexQuery carry short column names that
 * SQLSearchIndex looks up by key, so an alias renamed here must be renamed there too. The index's
 * search then takes its predicates from nameMatcher and textMatcher. Wildcard and whole-word text
 * matching share one pattern builder with matchRanges, so what is marked in a text agrees with
 * what was found in it.
 */
#include "SQLKit/Search/SQLSearch.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "TextKit/Unicode.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek::SQLSearch {

namespace {

// What counts as part of a word: it sets the whole-word boundaries and also how far a * may reach
// in text. Only ASCII letters are listed, so an accented letter ends a word.
const QString wordClass = u"[A-Za-z0-9_@#$]"_s;

// Replaces every {db} in the text. The name is quoted first because it stands in the statement as
// an identifier, which T-SQL cannot take as a parameter.
QString inDb(QString text, const QString& database) {
    return text.replace(u"{db}"_s, ObjectScripter::quote(database));
}

} // namespace

// One result set of three kinds of row, told apart by k: o for an object, c for a column, m for a
// module's code. The first SELECT names the columns for the whole union, and its typed NULLs keep
// the branches compatible. RTRIM is needed because sys.objects pads the type to two characters.
// Joining types on user_type_id gives one row per column, where system_type_id could match several
// types.
QString indexQuery(const QString& database) {
    return inDb(
        u"SET NOCOUNT ON;\n"
        "SELECT N'o' AS k, sc.name AS s, o.name AS n, RTRIM(o.type) AS t, CAST(NULL AS sysname) AS c,\n"
        "       CAST(NULL AS nvarchar(300)) AS ct, CAST(NULL AS nvarchar(max)) AS d\n"
        "FROM {db}.sys.objects o JOIN {db}.sys.schemas sc ON sc.schema_id = o.schema_id\n"
        "WHERE o.is_ms_shipped = 0 AND o.type IN ('FN', 'FS', 'FT', 'IF', 'P', 'PC', 'TF', 'TR', 'U', 'V', "
        "'X')\n"
        "UNION ALL\n"
        "SELECT N'c', sc.name, o.name, RTRIM(o.type), col.name,\n"
        "       ty.name + CASE WHEN col.is_nullable = 1 THEN N' NULL' ELSE N' NOT NULL' END, NULL\n"
        "FROM {db}.sys.columns col JOIN {db}.sys.objects o ON o.object_id = col.object_id\n"
        "JOIN {db}.sys.schemas sc ON sc.schema_id = o.schema_id\n"
        "JOIN {db}.sys.types ty ON ty.user_type_id = col.user_type_id\n"
        "WHERE o.is_ms_shipped = 0 AND o.type IN ('U', 'V')\n"
        "UNION ALL\n"
        "SELECT N'm', sc.name, o.name, RTRIM(o.type), NULL, NULL, m.definition\n"
        "FROM {db}.sys.sql_modules m JOIN {db}.sys.objects o ON o.object_id = m.object_id\n"
        "JOIN {db}.sys.schemas sc ON sc.schema_id = o.schema_id\n"
        "WHERE o.is_ms_shipped = 0;"_s,
        database);
}

// A cheap value to compare with an earlier one: the object count, a bar, then the latest
// modify_date. The count reveals a dropped object, which may leave the latest date as it was.
// ISNULL keeps the stamp from becoming NULL when there are no objects; it is then "0|".
QString stampQuery(const QString& database) {
    return inDb(
        u"SELECT CAST(COUNT_BIG(*) AS nvarchar(20)) + N'|' + ISNULL(CONVERT(nvarchar(30), MAX(modify_date), "
        "126), N'') AS stamp FROM {db}.sys.objects WHERE is_ms_shipped = 0;"_s,
        database);
}

// One row per job step. The inner join leaves out jobs that have no steps.
const QString& jobsIndexQuery() {
    static const QString text =
        u"SET NOCOUNT ON;\n"
        "SELECT j.name AS n, st.step_name AS step, st.command AS d\n"
        "FROM msdb.dbo.sysjobsteps st JOIN msdb.dbo.sysjobs j ON j.job_id = st.job_id ORDER "
        "BY j.name, st.step_id;"_s;
    return text;
}

// Has the same form as stampQuery, but counts jobs and not their steps.
const QString& jobsStampQuery() {
    static const QString text =
        u"SELECT CAST(COUNT_BIG(*) AS nvarchar(20)) + N'|' + ISNULL(CONVERT(nvarchar(30), "
        "MAX(date_modified), 126), N'') AS stamp FROM msdb.dbo.sysjobs;"_s;
    return text;
}

// HAS_DBACCESS leaves out the databases that the current login cannot open.
const QString& databasesQuery() {
    static const QString text = u"SELECT name FROM sys.databases WHERE state = 0 AND user_access = 0 AND "
                                "HAS_DBACCESS(name) = 1 ORDER BY name;"_s;
    return text;
}

// Translates the term into a pattern one character at a time; nullopt for an empty term or a
// pattern that does not compile. The caller chooses what * becomes through wildcardRun, which goes
// in unescaped. With wildcards on, anchored and a run of ".*", the term "ord*s" gives "^ord.*s$".
std::optional<Regex> regex(const QString& term, const SQLSearchOptions& options, bool anchored,
                           const QString& wildcardRun) {
    if (term.isEmpty()) return std::nullopt;
    QString pattern;
    for (qsizetype i = 0; i < term.size(); ++i) {
        const QChar c = term[i];
        // Without the wildcards option, * and ? fall through to the escaping below and match
        // themselves.
        if (options.wildcards && c == u'*')
            pattern += wildcardRun;
        else if (options.wildcards && c == u'?')
            pattern += u'.';
        else if (c.isHighSurrogate() && i + 1 < term.size()) {
            // Both halves of a surrogate pair are escaped together, as half a pair is not a
            // character; the extra step of i passes over the second half.
            pattern += Regex::escaped(QStringView(term).mid(i, 2));
            ++i;
        } else
            pattern += Regex::escaped(QStringView(&c, 1));
    }
    // Anchoring wins over wholeWord, since the ends of the name are already the boundaries. No
    // group is needed around the pattern because an alternation bar in the term has been escaped.
    if (anchored)
        pattern = u'^' + pattern + u'$';
    else if (options.wholeWord)
        pattern = u"(?<!"_s + wordClass + u')' + pattern + u"(?!"_s + wordClass + u')';
    Regex::Options ro;
    ro.caseInsensitive = !options.matchCase;
    // Keeps ^ and $ from matching at line breaks inside the text.
    ro.multiline = false;
    auto compiled = Regex::compile(pattern, ro);
    if (!compiled) return std::nullopt;
    return *compiled;
}

// For a name, whole word means the entire name: "Order" finds Order but not Order_Details. With
// wildcards too, "ord*" must cover the name from its start, so it finds Orders but not tblOrders.
// The matcher holds its own copy of the term or pattern and may outlive the arguments.
Matcher nameMatcher(const QString& term, const SQLSearchOptions& options) {
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (options.wildcards) {
        const auto r = regex(term, options, options.wholeWord, u".*"_s);
        // A term that gives no pattern yields a matcher that finds nothing, so callers need no
        // check.
        if (!r) return [](QStringView) { return false; };
        return [r = *r](QStringView name) { return r.contains(name); };
    }
    if (options.wholeWord) return [term, cs](QStringView name) { return name.compare(term, cs) == 0; };
    return [term, cs](QStringView name) { return name.contains(term, cs); };
}

// In code, whole word means no word character on either side: "Orders" is found in dbo.Orders but
// not in OrdersOld. A * spans word characters only, so "get*id" finds GetOrderId but not "get the
// id".
Matcher textMatcher(const QString& term, const SQLSearchOptions& options) {
    if (options.wildcards || options.wholeWord) {
        const auto r = regex(term, options, false, wordClass + u'*');
        if (!r) return [](QStringView) { return false; };
        return [r = *r](QStringView text) { return r.contains(text); };
    }
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return [term, cs](QStringView text) { return text.contains(term, cs); };
}

// Uses the pattern even for a plain term, because positions are needed and not just a yes or no.
// The result is empty when there is no pattern.
std::vector<MatchRange> matchRanges(const QString& term, QStringView text, const SQLSearchOptions& options) {
    std::vector<MatchRange> out;
    const auto r = regex(term, options, false, wordClass + u'*');
    if (!r) return out;
    for (const RegexMatch& m : r->allMatches(text))
        out.push_back({m.range.start, m.range.length()});
    return out;
}

// Lower scores come first: 0 to 2 for a hit on the name, 3 to 5 for one on a column, 6 for the
// rest. Within the first two groups an exact match precedes a prefix, and a prefix any other
// match. For "order", a table Order scores 0, Orders 1, OldOrder 2, and a column OrderId 4. Case
// is ignored whatever the search options were.
std::vector<SQLSearchHit> rank(std::vector<SQLSearchHit> hits, const QString& term) {
    const QString t = Unicode::trimmedWhitespaceAndLineBreaks(term).toString().toLower();
    struct Keyed {
        int score;
        qsizetype length;
        QString database, schema, name;
        size_t index;
    };
    // The lower-cased keys are made once per hit, not at each comparison, and index leads back to
    // the hit.
    std::vector<Keyed> keys;
    keys.reserve(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        const SQLSearchHit& h = hits[i];
        // Definition and job step hits keep this score and length 0, so only database, schema and
        // name order them.
        int score = 6;
        qsizetype length = 0;
        auto grade = [&](const QString& text, int base) {
            const QString lower = text.toLower();
            score = lower == t ? base : (lower.startsWith(t) ? base + 1 : base + 2);
            length = Unicode::graphemeCount(text);
        };
        if (h.matchedIn.kind == SQLSearchHit::MatchedIn::Kind::name)
            grade(h.name, 0);
        else if (h.matchedIn.kind == SQLSearchHit::MatchedIn::Kind::column)
            grade(h.matchedIn.detail, 3);
        keys.push_back({score, length, h.database.toLower(), h.schema.toLower(), h.name.toLower(), i});
    }
    // Being stable, the sort leaves hits with equal keys, such as two steps of one job, in the
    // order they came.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.score != b.score) return a.score < b.score;
        if (a.length != b.length) return a.length < b.length;
        if (const int c = a.database.compare(b.database); c != 0) return c < 0;
        if (const int c = a.schema.compare(b.schema); c != 0) return c < 0;
        return a.name.compare(b.name) < 0;
    });
    // Each index occurs once in keys, so no hit is moved from twice.
    std::vector<SQLSearchHit> out;
    out.reserve(hits.size());
    for (const Keyed& k : keys)
        out.push_back(std::move(hits[k.index]));
    return out;
}

} // namespace orvek::SQLSearch
