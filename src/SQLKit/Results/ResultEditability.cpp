#include "SQLKit/Results/ResultEditability.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QSet>
#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ResultEditability {

namespace {

struct Tok {
    TokenKind kind;
    QString text;
    QString upper;
};
using Toks = std::vector<Tok>;

enum class Kind { returnsRows, noRows, unclear };

const QSet<QString>& stop() {
    static const QSet<QString> words{
        u"SELECT"_s, u"FROM"_s,  u"WHERE"_s,  u"AS"_s,    u"ON"_s,       u"JOIN"_s,        u"INNER"_s,
        u"LEFT"_s,   u"RIGHT"_s, u"FULL"_s,   u"OUTER"_s, u"CROSS"_s,    u"APPLY"_s,       u"ORDER"_s,
        u"GROUP"_s,  u"BY"_s,    u"HAVING"_s, u"UNION"_s, u"EXCEPT"_s,   u"INTERSECT"_s,   u"OPTION"_s,
        u"FOR"_s,    u"WITH"_s,  u"INTO"_s,   u"TOP"_s,   u"DISTINCT"_s, u"ALL"_s,         u"AND"_s,
        u"OR"_s,     u"NOT"_s,   u"IN"_s,     u"IS"_s,    u"NULL"_s,     u"CASE"_s,        u"WHEN"_s,
        u"THEN"_s,   u"ELSE"_s,  u"END"_s,    u"PIVOT"_s, u"UNPIVOT"_s,  u"TABLESAMPLE"_s, u"OFFSET"_s,
        u"FETCH"_s};
    return words;
}

ReadOnlyReason reason(const QString& text) {
    return ReadOnlyReason{u"Read-only: "_s + text};
}

const QString unclearText = u"can't tell which statement produced these results"_s;

bool eligibleName(const Tok& t) {
    return t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier ||
           (t.kind == TokenKind::keyword && !stop().contains(t.upper));
}

bool eligibleAlias(const Tok& t) {
    return eligibleName(t) || t.kind == TokenKind::string;
}

bool is(const Toks& t, size_t i, QStringView word) {
    return i < t.size() && t[i].upper == word;
}

bool punct(const Tok& t, QStringView text) {
    return t.text == text;
}

// Parenthesis depth as the walk judges a token: "(" counts before it, ")" too.
int step(int depth, const Tok& t) {
    if (punct(t, u"(")) return depth + 1;
    if (punct(t, u")")) return depth - 1;
    return depth;
}

Kind kindOf(const Toks& t, size_t from = 0) {
    if (from >= t.size()) return Kind::noRows;
    const QString& first = t[from].upper;
    if (first == u"SELECT") {
        int depth = 0;
        for (size_t i = from; i < t.size(); ++i) {
            depth = step(depth, t[i]);
            if (depth != 0) continue;
            if (t[i].upper == u"INTO") return Kind::noRows;
            if (t[i].upper == u"FROM") return Kind::returnsRows;
            if (t[i].kind == TokenKind::variable && i + 1 < t.size() && punct(t[i + 1], u"="))
                return Kind::noRows;
        }
        return Kind::returnsRows;
    }
    if (first == u"WITH") {
        if (from + 1 >= t.size()) return Kind::unclear;
        int depth = 0;
        for (size_t i = from + 1; i < t.size(); ++i) {
            depth = step(depth, t[i]);
            if (depth == 0 && (t[i].upper == u"SELECT" || t[i].upper == u"INSERT" ||
                               t[i].upper == u"UPDATE" || t[i].upper == u"DELETE" || t[i].upper == u"MERGE"))
                return kindOf(t, i);
        }
        return Kind::unclear;
    }
    static const QSet<QString> quiet{u"SET"_s,      u"DECLARE"_s, u"USE"_s,    u"PRINT"_s,  u"COMMIT"_s,
                                     u"ROLLBACK"_s, u"SAVE"_s,    u"CREATE"_s, u"ALTER"_s,  u"DROP"_s,
                                     u"TRUNCATE"_s, u"GRANT"_s,   u"DENY"_s,   u"REVOKE"_s, u"RAISERROR"_s,
                                     u"THROW"_s,    u";"_s};
    if (quiet.contains(first)) return Kind::noRows;
    if (first == u"BEGIN") {
        if (is(t, from + 1, u"TRAN") || is(t, from + 1, u"TRANSACTION") || is(t, from + 1, u"DISTRIBUTED"))
            return Kind::noRows;
        return Kind::unclear;
    }
    if (first == u"INSERT" || first == u"UPDATE" || first == u"DELETE" || first == u"MERGE") {
        // Rows come back from an OUTPUT clause without INTO. A statement can carry two OUTPUT
        // clauses (one INTO a table, one to the client); with more than one, which of them returns
        // rows is not told safely by tokens, so the count of results is unclear.
        std::vector<size_t> outputs;
        for (size_t i = from; i < t.size(); ++i)
            if (t[i].upper == u"OUTPUT") outputs.push_back(i);
        if (outputs.empty()) return Kind::noRows;
        if (outputs.size() > 1) return Kind::unclear;
        for (size_t i = outputs.front(); i < t.size(); ++i)
            if (t[i].upper == u"INTO") return Kind::noRows;
        return Kind::unclear;
    }
    return Kind::unclear;
}

struct Name {
    QStringList parts;
    size_t end = 0;
};

std::optional<Name> nameAt(const Toks& t, size_t at) {
    if (at >= t.size() || !eligibleName(t[at])) return std::nullopt;
    Name n;
    n.parts.append(SchemaSnapshot::unquote(t[at].text));
    size_t i = at + 1;
    while (i < t.size() && punct(t[i], u".")) {
        if (i + 1 >= t.size()) return std::nullopt;
        if (punct(t[i + 1], u".")) {
            n.parts.append(QString());
            i += 1;
            continue;
        }
        const Tok& next = t[i + 1];
        if (next.text == u"*")
            n.parts.append(u"*"_s);
        else if (eligibleName(next))
            n.parts.append(SchemaSnapshot::unquote(next.text));
        else
            return std::nullopt;
        i += 2;
    }
    n.end = i;
    return n;
}

QString aliasText(const Tok& t) {
    if (t.kind == TokenKind::string) {
        const qsizetype quote = t.text.indexOf(u'\'');
        QString inner = t.text.mid(quote + 1);
        inner.chop(1);
        return inner.replace(u"''"_s, u"'"_s);
    }
    return SchemaSnapshot::unquote(t.text);
}

std::pair<SourceColumn, std::optional<QString>> column(Toks item, const QSet<QString>& qualifiers) {
    std::optional<QString> leading, trailing;
    if (item.size() > 2 && eligibleAlias(item[0]) && punct(item[1], u"=")) {
        leading = aliasText(item[0]);
        item.erase(item.begin(), item.begin() + 2);
    }
    if (item.size() == 1 && item[0].text == u"*") return {SourceColumn::star(), std::nullopt};
    if (item.size() >= 2 && item[item.size() - 2].upper == u"AS" && eligibleAlias(item.back()))
        trailing = aliasText(item.back());
    const auto name = nameAt(item, 0);
    if (!name) return {SourceColumn::expression(), leading ? leading : trailing};
    const size_t after = item.size() - name->end;
    const bool whole = after == 0;
    const bool asAlias = after == 2 && item[name->end].upper == u"AS" && eligibleAlias(item[name->end + 1]);
    if (after == 1 && eligibleAlias(item[name->end]))
        trailing = aliasText(item[name->end]);
    else if (!whole && !asAlias)
        return {SourceColumn::expression(), leading ? leading : trailing};
    const QString qualifier = name->parts.mid(0, name->parts.size() - 1).join(u'.').toLower();
    if (!qualifier.isEmpty() && !qualifiers.contains(qualifier))
        return {SourceColumn::expression(), leading ? leading : trailing};
    if (name->parts.back() == u"*") {
        if (whole) return {SourceColumn::star(), std::nullopt};
        return {SourceColumn::expression(), std::nullopt};
    }
    const QString col = name->parts.back();
    return {SourceColumn::column(col),
            leading ? leading : (trailing ? trailing : std::optional<QString>(col))};
}

std::expected<ResultSource, ReadOnlyReason> analyze(const Toks& t) {
    if (!t.empty() && t[0].upper == u"WITH")
        return std::unexpected(reason(u"uses a common table expression"_s));
    int depth = 0;
    std::optional<size_t> from;
    std::optional<size_t> clauseEnd;
    for (size_t i = 0; i < t.size(); ++i) {
        const bool paren = punct(t[i], u"(") || punct(t[i], u")");
        depth = step(depth, t[i]);
        if (depth != 0 || paren) continue;
        const QString& w = t[i].upper;
        if (w == u"UNION" || w == u"EXCEPT" || w == u"INTERSECT")
            return std::unexpected(reason(u"combines several queries"_s));
        if (w == u"DISTINCT") return std::unexpected(reason(u"uses DISTINCT"_s));
        if (w == u"GROUP" || w == u"HAVING") return std::unexpected(reason(u"groups rows"_s));
        if (w == u"JOIN" || w == u"APPLY") return std::unexpected(reason(u"joins two or more tables"_s));
        if (w == u"PIVOT" || w == u"UNPIVOT") return std::unexpected(reason(u"pivots rows"_s));
        if (w == u"FOR" && i + 1 < t.size()) {
            const QString& next = t[i + 1].upper;
            if (next == u"XML" || next == u"JSON" || next == u"BROWSE")
                return std::unexpected(reason(u"returns XML or JSON"_s));
            if (next == u"SYSTEM_TIME") return std::unexpected(reason(u"reads a table's history"_s));
        }
        if (!from && w == u"FROM")
            from = i;
        else if (from && !clauseEnd &&
                 (w == u"WHERE" || w == u"ORDER" || w == u"OPTION" || w == u"FOR" || w == u"OFFSET"))
            clauseEnd = i;
    }
    const QString noTable = u"doesn't read a table"_s;
    if (!from) return std::unexpected(reason(noTable));
    const Toks clause(t.begin() + qsizetype(*from + 1), t.begin() + qsizetype(clauseEnd.value_or(t.size())));
    if (clause.empty()) return std::unexpected(reason(noTable));
    int d = 0;
    for (const Tok& tok : clause) {
        d = step(d, tok);
        if (d == 0 && punct(tok, u",")) return std::unexpected(reason(u"reads from several tables"_s));
    }
    if (punct(clause[0], u"(")) return std::unexpected(reason(u"reads from a subquery"_s));
    if (clause[0].kind == TokenKind::variable) return std::unexpected(reason(u"reads a table variable"_s));
    if (clause[0].text.startsWith(u'#')) return std::unexpected(reason(u"reads a temporary table"_s));
    const auto name = nameAt(clause, 0);
    if (!name || name->parts.contains(u"*"_s)) return std::unexpected(reason(noTable));
    if (name->end < clause.size() && punct(clause[name->end], u"("))
        return std::unexpected(reason(u"reads a table-valued function"_s));
    if (name->parts.size() > 3) return std::unexpected(reason(u"reads a linked server"_s));

    std::optional<QString> alias;
    size_t a = name->end;
    if (is(clause, a, u"AS")) ++a;
    if (a < clause.size() && eligibleName(clause[a])) alias = SchemaSnapshot::unquote(clause[a].text);

    ResultSource source;
    const QStringList& parts = name->parts;
    source.table = parts.back();
    if (parts.size() >= 2 && !parts[parts.size() - 2].isEmpty()) source.schema = parts[parts.size() - 2];
    if (parts.size() == 3) source.database = parts[0];

    QSet<QString> qualifiers{source.table.toLower()};
    if (alias) qualifiers.insert(alias->toLower());
    if (source.schema) qualifiers.insert((*source.schema + u'.' + source.table).toLower());

    size_t start = 1;
    if (*from >= 2 && is(t, 1, u"ALL")) start = 2;
    if (start < *from && is(t, start, u"TOP")) {
        if (start + 1 < *from && punct(t[start + 1], u"(")) {
            int depthTop = 0;
            size_t i = start + 1;
            for (; i < *from; ++i) {
                depthTop = step(depthTop, t[i]);
                if (depthTop == 0) break;
            }
            start = i < *from ? i + 1 : *from;
        } else {
            start += 2;
        }
    }
    if (start < *from && is(t, start, u"PERCENT")) ++start;
    if (start + 1 < *from && is(t, start, u"WITH") && is(t, start + 1, u"TIES")) start += 2;
    start = std::min(start, *from);

    std::vector<Toks> items(1);
    int listDepth = 0;
    for (size_t i = start; i < *from; ++i) {
        listDepth = step(listDepth, t[i]);
        if (listDepth == 0 && punct(t[i], u",")) {
            items.emplace_back();
            continue;
        }
        items.back().push_back(t[i]);
    }
    for (const Toks& item : items) {
        auto [col, out] = column(item, qualifiers);
        source.columns.push_back(std::move(col));
        source.outputNames.push_back(std::move(out));
    }
    return source;
}

} // namespace

std::expected<ResultSource, ReadOnlyReason> source(const QString& batch, int resultIndex,
                                                   const ResultRunFacts& facts) {
    const ReadOnlyReason unclear = reason(unclearText);
    if (facts.errorBeforeResultInBatch)
        return std::unexpected(reason(
            u"an error came before these results, so the statement that produced them can't be told"_s));
    if (resultIndex < 0) return std::unexpected(unclear);
    const auto tokens = Lexer::tokenize(batch);
    std::optional<QString> database;
    std::int64_t counter = 0;
    for (const Batch& b : StatementSplitter::batches(tokens, batch)) {
        struct Entry {
            Toks tokens;
            Kind kind;
            std::optional<QString> databaseBefore;
        };
        std::vector<Entry> entries;
        for (const Statement& s : StatementSplitter::statements(tokens, batch, b)) {
            Toks toks;
            // Tokens are in text order: start at the first one inside the statement.
            const auto first =
                std::lower_bound(tokens.begin(), tokens.end(), s.range.start,
                                 [](const Token& t, qsizetype at) { return t.range.start < at; });
            for (auto it = first; it != tokens.end() && it->range.start < s.range.end; ++it) {
                const Token& tok = *it;
                if (tok.kind == TokenKind::whitespace || tok.kind == TokenKind::newline ||
                    tok.kind == TokenKind::batchSeparator || tok.kind == TokenKind::comment)
                    continue;
                const QString text = tok.text(batch).toString();
                toks.push_back({tok.kind, text, text.toUpper()});
            }
            const std::optional<QString> before = database;
            if (toks.size() >= 2 && toks[0].upper == u"USE") database = SchemaSnapshot::unquote(toks[1].text);
            const Kind k = kindOf(toks);
            entries.push_back({std::move(toks), k, before});
        }
        // A batch run n times (GO n) returns its result sets n times over, so ordinals repeat
        // through the batch's statements.
        std::int64_t perRun = 0;
        bool hasUnclear = false;
        for (const Entry& e : entries) {
            if (e.kind == Kind::unclear) {
                hasUnclear = true;
                break;
            }
            if (e.kind == Kind::returnsRows) ++perRun;
        }
        const std::int64_t runs = std::max<std::int64_t>(b.repeatCount, 1);
        std::int64_t wanted = resultIndex - counter;
        if (!hasUnclear && perRun > 0 && wanted >= perRun) {
            const bool inThisBatch =
                runs > std::numeric_limits<std::int64_t>::max() / perRun || wanted < perRun * runs;
            if (inThisBatch)
                wanted %= perRun; // fall through to the statement in the first run
            else {
                counter += perRun * runs;
                continue;
            }
        } else if (!hasUnclear && perRun == 0) {
            continue;
        }
        std::int64_t seen = 0;
        for (const Entry& e : entries) {
            if (e.kind == Kind::noRows) continue;
            if (e.kind == Kind::unclear) return std::unexpected(unclear);
            if (seen == wanted) {
                auto result = analyze(e.tokens);
                if (result && !result->database) {
                    // USE inside the batch before this statement counts; so does one from earlier.
                    std::optional<QString> db = e.databaseBefore;
                    if (db) result->database = db;
                }
                return result;
            }
            ++seen;
        }
        counter += seen;
    }
    return std::unexpected(unclear);
}

std::expected<EditTarget, ReadOnlyReason> target(const TableDetail& detail) {
    const QString who = detail.schema + u'.' + detail.name;
    if (detail.isView) return std::unexpected(ReadOnlyReason{u"Read-only: "_s + who + u" is a view"_s});
    auto t = EditTarget::fromDetail(detail);
    if (!t)
        return std::unexpected(ReadOnlyReason{u"Read-only: "_s + who +
                                              u" has no key and no columns its rows can be matched on"_s});
    return *t;
}

std::expected<EditBinding, ReadOnlyReason>
confirm(const ResultSource& source, const QStringList& resultColumns, const TableDetail& detail) {
    auto t = target(detail);
    if (!t) return std::unexpected(t.error());
    EditTarget tgt = *t;
    const QString who = detail.schema + u'.' + detail.name;

    std::vector<std::pair<SourceColumn, std::optional<QString>>> pairs;
    for (size_t i = 0; i < source.columns.size(); ++i) {
        if (source.columns[i].kind == SourceColumn::Kind::star) {
            for (const ColumnDetail& c : detail.columns)
                pairs.emplace_back(SourceColumn::column(c.name), c.name);
        } else {
            pairs.emplace_back(source.columns[i],
                               i < source.outputNames.size() ? source.outputNames[i] : std::nullopt);
        }
    }
    const ReadOnlyReason mismatch{u"Read-only: the results' columns don't match "_s + who + u" any more"_s};
    if (qsizetype(pairs.size()) != resultColumns.size()) return std::unexpected(mismatch);
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].second &&
            resultColumns[qsizetype(i)].compare(*pairs[i].second, Qt::CaseInsensitive) != 0)
            return std::unexpected(mismatch);

    std::vector<std::optional<QString>> map;
    QSet<QString> mapped;
    for (const auto& [col, expected] : pairs) {
        std::optional<QString> entry;
        if (col.kind == SourceColumn::Kind::column) {
            const ColumnDetail* found = nullptr;
            for (const ColumnDetail& c : detail.columns)
                if (c.name == col.name) {
                    found = &c;
                    break;
                }
            if (!found)
                for (const ColumnDetail& c : detail.columns)
                    if (c.name.compare(col.name, Qt::CaseInsensitive) == 0) {
                        found = &c;
                        break;
                    }
            if (found && !mapped.contains(found->name)) {
                entry = found->name;
                mapped.insert(found->name);
            }
        }
        map.push_back(entry);
    }

    if (tgt.isKeyless) {
        QStringList kept;
        for (const QString& k : tgt.key)
            if (mapped.contains(k)) kept.append(k);
        if (kept.isEmpty())
            return std::unexpected(
                ReadOnlyReason{u"Read-only: "_s + who +
                               u" has no key, and the results show no column its rows can be matched on"_s});
        tgt.key = kept;
    } else {
        for (const QString& k : tgt.key)
            if (!mapped.contains(k))
                return std::unexpected(ReadOnlyReason{
                    u"Read-only: the results don't include the key column "_s + ObjectScripter::quote(k)});
    }
    return EditBinding{tgt, map, source.database};
}

} // namespace orvek::ResultEditability
