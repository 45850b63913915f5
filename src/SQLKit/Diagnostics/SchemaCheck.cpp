// The unknown-table and unknown-column checks behind local diagnostics.
#include "SQLKit/Diagnostics/SQLDiagnostics.h"

#include "SQLKit/Lexing/Keywords.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <span>

namespace orvek {

namespace {

using Slice = std::span<const Token>;

// A dotted name read from a slice, with its parts unquoted. A part left out between two dots is
// kept as an empty string, so `db..Orders` has three parts.
struct Name {
    QStringList parts;
    TextRange range;
    qsizetype after = 0; // the position after the name
};

// One place in a statement that names a table, view, function or table variable. `handle` is the
// word that qualifies its columns: the alias, or the last part of the name if there is none, so
// `dbo.Orders o` has the handle `o` and `dbo.Orders` the handle `Orders`.
struct Ref {
    QStringList parts;
    TextRange range;
    QString handle;
    bool hasAlias = false;
    bool isCall = false;
    bool isVariable = false; // a table variable: nothing to look up, but its alias is a handle
};

// Checks one text against one snapshot. `run` walks batches and statements; for a statement,
// `check` has `refs` collect the table references, `known` look them up and warn, and `columns`
// test qualified columns against the objects found. A name the snapshot cannot decide resolves to
// null without a warning, and null also turns off the column check for it. The indexes point into
// the snapshot and the other inputs are held by reference or as a view, so all of them must
// outlive the object.
class SchemaCheck {
public:
    SchemaCheck(const SchemaSnapshot& schema, const std::vector<Token>& tokens,
                const std::vector<Token>& code, QStringView text)
        : m_schema(schema)
        , m_tokens(tokens)
        , m_code(code)
        , m_text(text) {
        // The keys are lower-cased to make lookups case-insensitive. A bare name may exist in
        // several schemas, so `m_byName` keeps a list in snapshot order.
        for (const SchemaObject& o : schema.objects) {
            m_qualified.insert((o.schema + u'.' + o.name).toLower(), &o);
            m_byName[o.name.toLower()].push_back(&o);
        }
        if (schema.synonyms) {
            // A synonym is indexed in full and by its last part, so `[dbo].[Ord]` is found as
            // `dbo.ord` and as `ord`. Synonyms only silence the unknown-table warning; they lead
            // to no object, so columns behind them go unchecked.
            for (const QString& synonym : *schema.synonyms) {
                QStringList parts;
                for (const QString& p : SchemaSnapshot::splitName(synonym))
                    parts << SchemaSnapshot::unquote(p);
                m_synonymsQualified.insert(parts.join(u'.').toLower());
                if (!parts.isEmpty()) m_synonymNames.insert(parts.back().toLower());
            }
        }
    }

    std::vector<SQLDiagnostic> run() {
        std::vector<SQLDiagnostic> out;
        // Collected from the whole text up front, so a table counts as created in later batches
        // too, and even where it is used before its CREATE.
        const QSet<QString> created = createdNames();
        // Tells whether the current database is the one the snapshot describes. It is declared
        // outside the batch loop because USE stays in force after a batch separator.
        bool on = true;
        for (const BatchSpan& span : StatementSplitter::batchSpans(m_tokens, m_text)) {
            const Slice batch = codeIn(span.batch.range.start, span.batch.range.end, false);
            const QSet<QString> ctes = cteNames(batch);
            for (const Statement& s : StatementSplitter::statements(m_tokens, m_text, span.tokens)) {
                const Slice statement = codeIn(s.range.start, s.range.end, true);
                if (statement.empty()) continue;
                if (statement[0].kind == TokenKind::keyword && upper(statement[0]) == u"USE") {
                    // A later USE of the snapshot's database turns checking on again. A snapshot
                    // without a database name matches no USE, so the first one then ends checking
                    // for the rest of the text.
                    on = statement.size() > 1 && m_schema.database &&
                         unquote(statement[1]).compare(*m_schema.database, Qt::CaseInsensitive) == 0;
                    continue;
                }
                if (on) check(statement, ctes, created, out);
            }
        }
        return out;
    }

private:
    QString upper(const Token& t) const { return t.upper(m_text); }
    QStringView text(const Token& t) const { return t.text(m_text); }
    QString unquote(const Token& t) const { return SchemaSnapshot::unquote(t.text(m_text)); }
    bool isText(const Token& t, QStringView s) const { return t.text(m_text) == s; }
    bool isKeyword(const Token& t, QStringView word) const {
        return t.kind == TokenKind::keyword && t.is(m_text, word);
    }
    // Contextual keywords can serve as names without quotes, so they count; other keywords do not.
    bool isNameToken(const Token& t) const {
        return t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier ||
               (t.kind == TokenKind::keyword && Keywords::isContextual(text(t)));
    }

    // The code tokens that start in [from, to); with `endInside`, also ending at or before `to`.
    Slice codeIn(qsizetype from, qsizetype to, bool endInside) const {
        // The binary search relies on the code tokens being in text order. The slice returned is a
        // view into `m_code`, not a copy.
        auto first = std::lower_bound(m_code.begin(), m_code.end(), from,
                                      [](const Token& t, qsizetype at) { return t.range.start < at; });
        auto last = first;
        while (last != m_code.end() && last->range.start < to && (!endInside || last->range.end <= to))
            ++last;
        return Slice(m_code).subspan(size_t(first - m_code.begin()), size_t(last - first));
    }

    // Reads the longest dotted name that starts at `at`, or none if no name token stands there. A
    // dot that no name follows is left unread: for `o.*` the result is `o`, and `after` is the
    // index of the dot.
    std::optional<Name> name(qsizetype at, Slice s) const {
        if (at < 0 || at >= qsizetype(s.size()) || !isNameToken(s[size_t(at)])) return std::nullopt;
        Name n;
        n.parts << unquote(s[size_t(at)]);
        n.range = s[size_t(at)].range;
        qsizetype i = at + 1;
        while (i + 1 < qsizetype(s.size()) && isText(s[size_t(i)], u".")) {
            const Token& after = s[size_t(i) + 1];
            if (isNameToken(after)) {
                n.parts << unquote(after);
                n.range.end = after.range.end;
                i += 2;
            } else if (isText(after, u".")) {
                // Two dots in a row omit a part, usually the schema. Only the first dot is
                // consumed, so the next turn reads the second as the separator: `db..Orders` gives
                // `db`, an empty part and `Orders`.
                n.parts << QString();
                n.range.end = s[size_t(i)].range.end;
                i += 1;
            } else {
                break;
            }
        }
        n.after = i;
        return n;
    }

    // Reads a table reference with its alias. `callable` says whether a `(` after the name holds
    // arguments, as after FROM or JOIN; after INSERT or INTO it opens a column list, which must
    // not mark the name as a call.
    std::optional<Ref> ref(qsizetype at, Slice s, bool callable) const {
        auto n = name(at, s);
        const bool variable =
            !n && at >= 0 && at < qsizetype(s.size()) && s[size_t(at)].kind == TokenKind::variable;
        // A variable is no name token, so it is accepted here as a one-part reference and gets its
        // alias like a table: `@rows r` has the handle `r`.
        if (variable) {
            n = Name{{text(s[size_t(at)]).toString()}, s[size_t(at)].range, at + 1};
            callable = false;
        }
        if (!n) return std::nullopt;
        Ref r{n->parts, n->range, {}, false, false, variable};
        qsizetype i = n->after;
        const qsizetype size = qsizetype(s.size());
        // Skips to the matching `)` so that the alias after the arguments can be read: in `f(a,
        // (b)) x` the depth goes 1, 2, 1, 0 and `x` follows. If the call is never closed, `i` ends
        // past the slice and the bounds tests below find no alias.
        if (callable && i < size && isText(s[size_t(i)], u"(")) {
            qsizetype depth = 0;
            for (; i < size; ++i) {
                if (isText(s[size_t(i)], u"("))
                    ++depth;
                else if (isText(s[size_t(i)], u")") && --depth == 0)
                    break;
            }
            ++i;
            r.isCall = true;
        }
        std::optional<QString> alias;
        // After AS a contextual keyword may be the alias. Without AS only an identifier counts,
        // because a keyword there may begin the next part of the statement.
        if (i + 1 < size && isKeyword(s[size_t(i)], u"AS") && isNameToken(s[size_t(i) + 1]))
            alias = unquote(s[size_t(i) + 1]);
        else if (i < size && (s[size_t(i)].kind == TokenKind::identifier ||
                              s[size_t(i)].kind == TokenKind::quotedIdentifier))
            alias = unquote(s[size_t(i)]);
        r.hasAlias = alias.has_value();
        r.handle = alias ? *alias : r.parts.back();
        return r;
    }

    // Names that the text itself creates, by a CREATE or by SELECT INTO, and that the snapshot may
    // therefore lack. Only the last part is kept, lower-cased, so `CREATE TABLE sales.Tmp` also
    // covers a plain `Tmp`.
    QSet<QString> createdNames() const {
        QSet<QString> out;
        const Slice all(m_code);
        const qsizetype n = qsizetype(all.size());
        for (qsizetype i = 0; i < n; ++i) {
            const Token& t = all[size_t(i)];
            if (isKeyword(t, u"CREATE")) {
                qsizetype k = i + 1;
                if (k + 1 < n && isKeyword(all[size_t(k)], u"OR") && all[size_t(k) + 1].is(m_text, u"ALTER"))
                    k += 2;
                if (k < n) {
                    const QString kind = upper(all[size_t(k)]);
                    if (kind == u"TABLE" || kind == u"VIEW" || kind == u"SYNONYM" || kind == u"FUNCTION")
                        if (auto nm = name(k + 1, all)) out.insert(nm->parts.back().toLower());
                }
            } else if (isKeyword(t, u"INTO") && i > 0) {
                const QString before = upper(all[size_t(i) - 1]);
                // INSERT INTO and MERGE INTO write to a table that must already exist, so they
                // create nothing.
                if (before != u"INSERT" && before != u"MERGE")
                    if (auto nm = name(i + 1, all)) out.insert(nm->parts.back().toLower());
            }
        }
        return out;
    }

    // Recognises a CTE by its shape: a name after WITH or a comma, an optional column list, then
    // AS and `(`. In `WITH a (x, y) AS (` the scan passes over the list to reach AS. There `y`
    // follows a comma too, but the next token is `)` and not AS, so it is dropped. The loop starts
    // at 1 because a candidate is judged by the token before it.
    QSet<QString> cteNames(Slice s) const {
        QSet<QString> out;
        const qsizetype n = qsizetype(s.size());
        for (qsizetype i = 1; i < n; ++i) {
            const Token& before = s[size_t(i) - 1];
            if (!isText(before, u",") && !isKeyword(before, u"WITH")) continue;
            if (!isNameToken(s[size_t(i)])) continue;
            qsizetype k = i + 1;
            if (k < n && isText(s[size_t(k)], u"(")) {
                ++k;
                while (k < n && (isNameToken(s[size_t(k)]) || isText(s[size_t(k)], u",")))
                    ++k;
                if (k >= n || !isText(s[size_t(k)], u")")) continue;
                ++k;
            }
            if (k + 1 < n && s[size_t(k)].is(m_text, u"AS") && isText(s[size_t(k) + 1], u"("))
                out.insert(unquote(s[size_t(i)]).toLower());
        }
        return out;
    }

    // Tells whether the FROM at `from` belongs to a FETCH and so names a cursor, not a table. It
    // walks back over the words, signs and numbers that can stand between: in `FETCH ABSOLUTE -1
    // FROM c` it reaches FETCH and answers true, in `SELECT 1 FROM t` it stops at SELECT and
    // answers false.
    bool partOfFetch(Slice s, qsizetype from) const {
        for (qsizetype i = from - 1; i >= 0; --i) {
            const Token& t = s[size_t(i)];
            const QString u = upper(t);
            if (u == u"NEXT" || u == u"PRIOR" || u == u"FIRST" || u == u"LAST" || u == u"ABSOLUTE" ||
                u == u"RELATIVE" || t.kind == TokenKind::variable || t.kind == TokenKind::number ||
                u == u"-" || u == u"+")
                continue;
            return u == u"FETCH";
        }
        return false;
    }

    // Collects the table references of a non-empty statement in one pass, in text order. FROM
    // opens a table list, in which a comma at the same parenthesis height leads to another table;
    // `inList` and `listHeight` track it. JOIN, APPLY and the targets of data changes are read
    // without regard to the list.
    std::vector<Ref> refs(Slice s) const {
        std::vector<Ref> out;
        const QString first = upper(s[0]);
        // In a permission statement UPDATE, DELETE and the like are permissions and FROM names a
        // principal, so they lead to no table.
        const bool permission = first == u"GRANT" || first == u"REVOKE" || first == u"DENY";
        const bool query = first == u"SELECT" || first == u"WITH";
        // One entry per open parenthesis, true if it holds a subquery. A FROM directly inside
        // another kind of parenthesis is function syntax, as in `TRIM('x' FROM s)`, and starts no
        // table list.
        std::vector<bool> stack;
        bool inList = false;
        size_t listHeight = 0;
        const qsizetype n = qsizetype(s.size());
        auto keywordAt = [&](qsizetype i) {
            return i >= 0 && s[size_t(i)].kind == TokenKind::keyword ? upper(s[size_t(i)]) : QString();
        };
        auto read = [&](qsizetype at, bool callable) {
            if (auto r = ref(at, s, callable)) out.push_back(std::move(*r));
        };
        for (qsizetype i = 0; i < n; ++i) {
            const Token& t = s[size_t(i)];
            // A backup or a restore names databases, files and devices, never tables: its FROM and
            // the commas of its options (FROM DISK = ..., MOVE ... TO ...) list none. RESTORE is
            // read as a plain word, BACKUP as a keyword; both are reserved, so neither names a table.
            if ((t.kind == TokenKind::keyword || t.kind == TokenKind::identifier) &&
                (t.is(m_text, u"RESTORE") || t.is(m_text, u"BACKUP")))
                break;
            if (t.kind == TokenKind::keyword) {
                const QString w = upper(t);
                const QString before = keywordAt(i - 1);
                if (w == u"FROM") {
                    const QString twoBefore = keywordAt(i - 2);
                    if (!permission && !partOfFetch(s, i) && (stack.empty() || stack.back()) &&
                        before != u"NEXT" && before != u"PRIOR" && before != u"FIRST" && before != u"LAST" &&
                        twoBefore != u"ABSOLUTE" && twoBefore != u"RELATIVE") {
                        // In `FROM a, f(b, c), d` the list has height 0: the commas before `f` and
                        // `d` lead to references, while the one between `b` and `c` sits at height
                        // 1 and is passed over.
                        inList = true;
                        listHeight = stack.size();
                        read(i + 1, true);
                    }
                } else if (w == u"FOR") {
                    // FOR XML, FOR JSON, FOR BROWSE, FOR UPDATE OF ... end the table list; only
                    // FOR SYSTEM_TIME belongs to the table before it.
                    const bool temporal = i + 1 < n && upper(s[size_t(i) + 1]) == u"SYSTEM_TIME";
                    if (!temporal && inList && stack.size() == listHeight) inList = false;
                } else if (w == u"JOIN" || w == u"APPLY") {
                    read(i + 1, true);
                } else if (w == u"WHERE" || w == u"GROUP" || w == u"ORDER" || w == u"HAVING" ||
                           w == u"SELECT" || w == u"SET" || w == u"ON" || w == u"UNION" || w == u"VALUES" ||
                           w == u"OPTION" || w == u"EXCEPT" || w == u"INTERSECT") {
                    // Without this the comma in `ORDER BY a, b` would make `b` a table.
                    if (inList && stack.size() == listHeight) inList = false;
                } else if (w == u"UPDATE" || w == u"DELETE" || w == u"INSERT" || w == u"MERGE") {
                    // These words also stand where no table follows: trigger events (`AFTER
                    // INSERT, UPDATE`), foreign key actions (`ON DELETE`), MERGE branches (`THEN
                    // UPDATE`) and cursors (`FOR UPDATE`). For `DELETE FROM t` nothing is read
                    // here, since FROM is no name; the FROM branch picks up `t`.
                    const bool comma = i > 0 && isText(s[size_t(i) - 1], u",");
                    if (!permission && !comma && before != u"FOR" && before != u"AFTER" && before != u"OF" &&
                        before != u"ON" && before != u"THEN" && before != u"INSTEAD")
                        read(i + 1, false);
                } else if (w == u"INTO") {
                    // SELECT ... INTO creates its target, so in a query it is no reference.
                    // Elsewhere INTO can name an existing table, as in `UPDATE ... OUTPUT ... INTO
                    // Log`.
                    if (before == u"INSERT" || before == u"MERGE" || !query) read(i + 1, false);
                }
                continue;
            }
            if (t.kind != TokenKind::punctuation) continue;
            if (isText(t, u"(")) {
                stack.push_back(i + 1 < n && (isKeyword(s[size_t(i) + 1], u"SELECT") ||
                                              isKeyword(s[size_t(i) + 1], u"WITH")));
            } else if (isText(t, u")")) {
                // Tested before the pop: a list opened directly inside this parenthesis has a
                // height equal to the current stack size, and it ends with the subquery.
                if (inList && listHeight >= stack.size()) inList = false;
                if (!stack.empty()) stack.pop_back();
            } else if (isText(t, u",")) {
                if (inList && listHeight == stack.size()) read(i + 1, true);
            }
        }
        return out;
    }

    // Expects one or two parts, which `known` ensures before the call. A bare name prefers the
    // default schema and falls back to the first object of that name in snapshot order, so a table
    // found only in another schema is not reported as unknown.
    const SchemaObject* resolve(const Ref& r) const {
        if (r.parts.size() == 2)
            return m_qualified.value((r.parts[0] + u'.' + r.parts[1]).toLower(), nullptr);
        const auto it = m_byName.constFind(r.parts[0].toLower());
        if (it == m_byName.cend() || it->empty()) return nullptr;
        for (const SchemaObject* o : *it)
            if (o->schema.compare(m_schema.defaultSchema, Qt::CaseInsensitive) == 0) return o;
        return it->front();
    }

    // Returns the object behind a reference, or null: silently for names that are not to be
    // judged, and with a warning added to `out` when nothing accounts for the name. Created names
    // and synonyms are tested after the lookup, so an object in the snapshot still has its columns
    // checked when the text also creates it.
    const SchemaObject* known(const Ref& r, const QSet<QString>& ctes, const QSet<QString>& created,
                              std::vector<SQLDiagnostic>& out) const {
        const qsizetype n = r.parts.size();
        if (r.isVariable) return nullptr;
        // A one-part call may be a built-in rowset function such as OPENJSON or STRING_SPLIT, so
        // it is not looked up.
        if (n == 1 && r.isCall) return nullptr;
        // Three or more parts name a database, which need not be the snapshot's.
        if (n > 2) return nullptr;
        if (std::any_of(r.parts.begin(), r.parts.end(), [](const QString& p) { return p.isEmpty(); }))
            return nullptr;
        if (r.parts.back().startsWith(u'#')) return nullptr;
        // Must come before `resolve`: a CTE hides a table of the same name, whose columns would
        // otherwise be checked in its place.
        if (n == 1 && ctes.contains(r.parts[0].toLower())) return nullptr;
        if (n == 2) {
            const QString first = r.parts[0].toLower();
            if (first == u"sys" || first == u"information_schema") return nullptr;
        }
        if (const SchemaObject* o = resolve(r)) return o;
        if (created.contains(r.parts.back().toLower())) return nullptr;
        if (m_synonymsQualified.contains(r.parts.join(u'.').toLower())) return nullptr;
        if (n == 1 && m_synonymNames.contains(r.parts[0].toLower())) return nullptr;
        // x.nodes('/a') r(c): an xml method called on a column, not a table function.
        if (r.isCall && n == 2) {
            const QString method = r.parts[1].toLower();
            if (method == u"nodes" || method == u"value" || method == u"query" || method == u"exist" ||
                method == u"modify")
                return nullptr;
        }

        QStringList candidates;
        std::vector<const SchemaObject*> objects;
        // `candidates` and `objects` grow in step, so an index into one is valid in the other.
        // Candidates take the form of the reference: `dbo.Ordrs` is compared with `dbo.Orders`,
        // not with `Orders`. Its 9 characters allow 3 edits and the distance is 1, so `dbo.Orders`
        // can be suggested, with the parts `dbo` and `Orders`.
        for (const SchemaObject& o : m_schema.objects) {
            if (o.kind != SchemaObjectKind::table && o.kind != SchemaObjectKind::view &&
                o.kind != SchemaObjectKind::tableFunction)
                continue;
            candidates << (n == 1 ? o.name : o.schema + u'.' + o.name);
            objects.push_back(&o);
        }
        SQLDiagnostic d{r.range,
                        SQLDiagnostic::Severity::warning,
                        QStringLiteral("Unknown table '") + r.parts.join(u'.') + u'\'',
                        SQLDiagnostic::Source::local,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt};
        d.suggestion = SQLDiagnostics::nearest(r.parts.join(u'.'), candidates);
        if (d.suggestion) {
            // The suggestion is one of the candidates, so `indexOf` finds it. For a bare name held
            // by two schemas the first match serves, as only the name is used.
            const qsizetype at = candidates.indexOf(*d.suggestion);
            const SchemaObject* o = objects[size_t(at)];
            d.suggestionParts = n == 1 ? QStringList{o->name} : QStringList{o->schema, o->name};
        }
        out.push_back(std::move(d));
        return nullptr;
    }

    // Looks up the references of one statement, then checks its qualified columns. Aliases are
    // collected in a pass of their own because one can be used before it is declared: in `UPDATE o
    // SET ... FROM dbo.Orders o` the first `o` is not a table and is skipped.
    void check(Slice s, const QSet<QString>& ctes, const QSet<QString>& created,
               std::vector<SQLDiagnostic>& out) const {
        std::vector<Ref> found = refs(s);
        QSet<QString> aliases;
        for (const Ref& r : found)
            if (r.hasAlias) aliases.insert(r.handle.toLower());
        // An object per handle; a handle bound to two different objects (or an unknown one) has none.
        QHash<QString, const SchemaObject*> handles;
        for (const Ref& r : found) {
            if (!r.hasAlias && r.parts.size() == 1 && aliases.contains(r.parts[0].toLower())) continue;
            const SchemaObject* o = known(r, ctes, created, out);
            const QString key = r.handle.toLower();
            // Handles are kept per statement, not per subquery. If two subqueries use `t` for
            // different tables, the entry becomes null and stays null, so `t.x` is not tested
            // against the wrong one.
            const auto it = handles.find(key);
            if (it == handles.end())
                handles.insert(key, o);
            else if (!(o && *it && **it == *o))
                *it = nullptr;
        }
        if (std::any_of(s.begin(), s.end(), [&](const Token& t) { return isText(t, u"."); }))
            columns(s, handles, out);
    }

    // Tests pairs of the form `handle.column`; a column without a qualifier is not checked.
    void columns(Slice s, const QHash<QString, const SchemaObject*>& handles,
                 std::vector<SQLDiagnostic>& out) const {
        const qsizetype n = qsizetype(s.size());
        for (qsizetype i = 0; i + 2 < n; ++i) {
            if (!isText(s[size_t(i) + 1], u".") || !isNameToken(s[size_t(i)]) ||
                !isNameToken(s[size_t(i) + 2]))
                continue;
            // A dot before or after the pair makes it a piece of a longer name such as
            // `dbo.Orders.Id`, and a `(` after it makes it a function or method call.
            if (i > 0 && isText(s[size_t(i) - 1], u".")) continue;
            if (i + 3 < n && (isText(s[size_t(i) + 3], u".") || isText(s[size_t(i) + 3], u"("))) continue;
            const SchemaObject* o = handles.value(unquote(s[size_t(i)]).toLower(), nullptr);
            // Null stands for a word that is no handle, or for one that is unresolved or
            // ambiguous. An object listed without columns is skipped too, or every column used on
            // it would be reported.
            if (!o || o->columns.empty()) continue;
            if (o->kind != SchemaObjectKind::table && o->kind != SchemaObjectKind::view &&
                o->kind != SchemaObjectKind::tableFunction)
                continue;
            const QString column = unquote(s[size_t(i) + 2]);
            QStringList names;
            bool found = false;
            for (const SchemaColumn& c : o->columns) {
                names << c.name;
                if (c.name.compare(column, Qt::CaseInsensitive) == 0) found = true;
            }
            if (found) continue;
            // Marks the column alone, so a replacement leaves the qualifier in place. For `o.Totl`
            // and a column `Total`, 4 characters allow 2 edits and the distance is 1, so `Total`
            // can be suggested.
            SQLDiagnostic d{s[size_t(i) + 2].range,
                            SQLDiagnostic::Severity::warning,
                            QStringLiteral("Unknown column '") + column + QStringLiteral("' in '") +
                                o->schema + u'.' + o->name + u'\'',
                            SQLDiagnostic::Source::local,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt};
            d.suggestion = SQLDiagnostics::nearest(column, names);
            if (d.suggestion) d.suggestionParts = QStringList{*d.suggestion};
            out.push_back(std::move(d));
        }
    }

    const SchemaSnapshot& m_schema;
    const std::vector<Token>& m_tokens;
    const std::vector<Token>& m_code;
    QStringView m_text;
    // Maps a lower-cased `schema.name` to the object in the snapshot's own list; the pointers hold
    // only while that list is unchanged.
    QHash<QString, const SchemaObject*> m_qualified;
    QHash<QString, std::vector<const SchemaObject*>> m_byName;
    // Lower-cased full names, unquoted and joined by dots to match the form in which `known` looks
    // up a reference.
    QSet<QString> m_synonymsQualified;
    QSet<QString> m_synonymNames;
};

} // namespace

std::vector<SQLDiagnostic> SQLDiagnostics::schemaCheck(const SchemaSnapshot& schema,
                                                       const std::vector<Token>& tokens,
                                                       const std::vector<Token>& code, QStringView text) {
    // The checker lives only for this call; the diagnostics returned hold their own strings and no
    // pointers into the snapshot.
    return SchemaCheck(schema, tokens, code, text).run();
}

} // namespace orvek
