#include "SQLKit/Completion/CompletionEngine.h"

#include "SQLKit/Completion/LabelMatch.h"
#include "SQLKit/Lexing/Keywords.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Scope/ScopeCache.h"
#include "TextKit/SQLQuote.h"
#include "TextKit/Unicode.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace orvek {

namespace {

struct NamedColumn {
    QString name;
    QString type;
};

const QStringList& sortedKeywords() {
    static const QStringList words = [] {
        QStringList out;
        for (const QString& w : Keywords::reserved())
            out << w;
        for (const QString& w : Keywords::contextual())
            if (!Keywords::reserved().contains(w)) out << w;
        std::sort(out.begin(), out.end());
        return out;
    }();
    return words;
}

const QStringList& sortedFunctions() {
    static const QStringList names = [] {
        QStringList out(Keywords::functions().begin(), Keywords::functions().end());
        std::sort(out.begin(), out.end());
        return out;
    }();
    return names;
}

bool equalIgnoringCase(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

CompletionKind kindOf(SchemaObjectKind k) {
    switch (k) {
    case SchemaObjectKind::table:
        return CompletionKind::table;
    case SchemaObjectKind::view:
        return CompletionKind::view;
    case SchemaObjectKind::procedure:
        return CompletionKind::procedure;
    case SchemaObjectKind::scalarFunction:
    case SchemaObjectKind::tableFunction:
        return CompletionKind::function;
    }
    return CompletionKind::table;
}

// The column items a statement's tables offer, before the typed word filters them: one block of
// items per alias and table (each derived table its own), and the block of each table in scope
// order. A long statement (a procedure is one) names a few tables thousands of times, so the blocks
// are few and each is filtered once per request.
struct ScopeColumns {
    // The items are shared with the lists offering them, their replaced range left empty.
    std::vector<std::shared_ptr<const std::vector<CompletionItem>>> blocks;
    std::vector<std::vector<QString>> lowerLabels; // per block: what the typed word is looked for in
    std::vector<size_t> blockOf;                   // per table in scope
};

// What follows from a statement's tables and the schema alone, made on first use.
struct ScopeDerived {
    std::optional<ScopeColumns> columns;
    std::optional<std::vector<QString>> lowerHandles; // per table in scope
    // The JOIN proposals for one alias style, their replaced range left empty.
    std::optional<std::pair<AliasConfig, std::shared_ptr<const std::vector<CompletionItem>>>> joins;
};

// What joinItems finds a table by: the object SchemaSnapshot::object finds for a name, or none.
using JoinTableLookup = std::function<const SchemaObject*(const QString&)>;

std::vector<CompletionItem> joinsFor(const std::vector<TableRef>& scope, const SchemaSnapshot& schema,
                                     TextRange replaces, const AliasConfig& aliases,
                                     const JoinTableLookup& lookup);

// The fewest tables in scope whose derived items are kept between requests.
constexpr size_t keptScopeSize = 32;

// Names looked up once per table a statement names are hashed by the standard library's unseeded
// hash: they are the script's and the catalog's own, and Qt's seeded hash of a name shorter than
// eight characters costs more than the rest of the look-up.
struct TextHash {
    size_t operator()(const QString& s) const noexcept {
        const QStringView view(s);
        return std::hash<std::u16string_view>()(std::u16string_view(view.utf16(), size_t(view.size())));
    }
};
template <typename T>
using TextMap = std::unordered_map<QString, T, TextHash>;

// The schema's objects by name, for statements naming hundreds of tables: by their ASCII lower case,
// with the few non-ASCII names (which may still match an ASCII one without regard to case) always
// compared, and each name as written once found, as its index in the objects (-1: none).
struct ObjectNames {
    bool indexed = false;
    TextMap<std::vector<qsizetype>> byName;
    std::vector<qsizetype> otherNames;
    TextMap<qsizetype> found;
};

// Whether two snapshots are equal, as operator== finds them. The keepsake's copy of the schema
// shares every string with the snapshot it was copied from, so a string is first compared by where
// its units are: the kept schema is checked on every request naming enough tables, and reading its
// tens of thousands of names a unit at a time costs as much as a request's list. The shared case is
// checked inline and the comparison of the units kept out of line, so that the walk over the
// columns is a few loads and compares each.
[[gnu::noinline]] bool equalText(const QString& a, const QString& b) {
    return a == b;
}

[[gnu::always_inline]] inline bool sameText(const QString& a, const QString& b) {
    const QString::DataPointer& x = a.data_ptr();
    const QString::DataPointer& y = b.data_ptr();
    return x.size == y.size && (x.data() == y.data() || equalText(a, b));
}

bool sameTexts(const QStringList& a, const QStringList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameText);
}

bool sameColumns(const std::vector<SchemaColumn>& a, const std::vector<SchemaColumn>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const SchemaColumn& x = a[i];
        const SchemaColumn& y = b[i];
        if (x.isNullable != y.isNullable || x.isIdentity != y.isIdentity || x.hasDefault != y.hasDefault ||
            !sameText(x.name, y.name) || !sameText(x.type, y.type))
            return false;
    }
    return true;
}

bool sameSchema(const SchemaSnapshot& a, const SchemaSnapshot& b) {
    // Every member is compared below; the sizes catch most members added later.
    static_assert(sizeof(SchemaSnapshot) == 2 * sizeof(QStringList) + 2 * sizeof(std::vector<SchemaObject>) +
                                                sizeof(QString) + sizeof(std::optional<QStringList>) +
                                                sizeof(std::optional<QString>));
    static_assert(sizeof(SchemaObject) ==
                  2 * sizeof(QString) + sizeof(qsizetype) + sizeof(std::vector<SchemaColumn>));
    static_assert(sizeof(SchemaColumn) == 2 * sizeof(QString) + sizeof(qsizetype));
    static_assert(sizeof(ForeignKey) == 5 * sizeof(QString) + 2 * sizeof(QStringList));
    const auto sameObject = [](const SchemaObject& x, const SchemaObject& y) {
        return x.kind == y.kind && sameText(x.name, y.name) && sameText(x.schema, y.schema) &&
               sameColumns(x.columns, y.columns);
    };
    const auto sameKey = [](const ForeignKey& x, const ForeignKey& y) {
        return sameText(x.name, y.name) && sameText(x.fromSchema, y.fromSchema) &&
               sameText(x.fromTable, y.fromTable) && sameTexts(x.fromColumns, y.fromColumns) &&
               sameText(x.toSchema, y.toSchema) && sameText(x.toTable, y.toTable) &&
               sameTexts(x.toColumns, y.toColumns);
    };
    return sameTexts(a.databases, b.databases) && sameTexts(a.schemas, b.schemas) &&
           sameText(a.defaultSchema, b.defaultSchema) && a.synonyms.has_value() == b.synonyms.has_value() &&
           (!a.synonyms || sameTexts(*a.synonyms, *b.synonyms)) &&
           a.database.has_value() == b.database.has_value() &&
           (!a.database || sameText(*a.database, *b.database)) && a.objects.size() == b.objects.size() &&
           a.foreignKeys.size() == b.foreignKeys.size() &&
           std::equal(a.objects.begin(), a.objects.end(), b.objects.begin(), sameObject) &&
           std::equal(a.foreignKeys.begin(), a.foreignKeys.end(), b.foreignKeys.begin(), sameKey);
}

bool sameSchema(const std::optional<SchemaSnapshot>& a, const std::optional<SchemaSnapshot>& b) {
    return a.has_value() == b.has_value() && (!a || sameSchema(*a, *b));
}

// Kept in a ScopeCache between requests: what was derived for the last few statements' tables over
// one schema, used again while a request's tables and schema equal one of them. The caret moves
// back and forth between the long procedures of a script, and each one's items take milliseconds
// to derive again.
struct CompletionKeepsake : ScopeCache::Keepsake {
    struct Statement {
        std::shared_ptr<const std::vector<TableRef>> scope; // the scope cache's own list, shared
        ScopeDerived derived;
    };
    std::optional<SchemaSnapshot> schema;
    // Indexed once per schema: every statement of a long script looks its hundreds of names up.
    ObjectNames names;
    std::vector<Statement> statements; // most recently used last
};

// How many statements' derived items a keepsake holds: as many as the scope cache keeps batches
// of a script of long procedures, each one statement the caret comes back to.
constexpr size_t keptStatements = 16;

// Everything one request works with.
class Request {
public:
    Request(const QString& text, const std::optional<SchemaSnapshot>& schema,
            const std::vector<Snippet>& snippets, const AliasConfig& aliases, AnalysisResult analysis,
            std::unique_ptr<ScopeCache::Keepsake>* keep,
            std::shared_ptr<const std::vector<TableRef>> sharedScope)
        : m_text(text)
        , m_schema(schema)
        , m_snippets(snippets)
        , m_aliases(aliases)
        , m_a(std::move(analysis))
        , m_sharedScope(std::move(sharedScope))
        , m_scope(m_sharedScope ? *m_sharedScope : m_a.scope)
        , m_lowerPrefix(m_a.prefix.toLower())
        , m_keep(keep) {}

    // The proposals before ranking.
    CompletionList candidates() const {
        using K = CompletionContext::Kind;
        CompletionList list;
        auto append = [&list](std::vector<CompletionItem> more) { list.append(std::move(more)); };
        const CompletionContext& c = m_a.context;
        const std::initializer_list<SchemaObjectKind> tableLike{
            SchemaObjectKind::table, SchemaObjectKind::view, SchemaObjectKind::tableFunction};
        switch (c.kind) {
        case K::none:
            return list;
        case K::keywordOrAny:
            append(snippetItems());
            append(keywords());
            append(functions());
            break;
        case K::columnInScope:
            appendColumnsInScope(list);
            append(variables());
            append(functions());
            append(keywords());
            break;
        case K::columnOf: {
            const TableRef* r = ref(c.name);
            std::vector<NamedColumn> cols = r ? columns(*r) : std::vector<NamedColumn>{};
            if (!cols.empty()) {
                std::vector<CompletionItem> named;
                for (const NamedColumn& col : cols)
                    if (offered(col.name))
                        named.push_back(item(CompletionKind::column, col.name, col.type,
                                             CompletionEngine::quoteIfNeeded(col.name)));
                append(std::move(named));
            } else if (m_schema &&
                       std::any_of(m_schema->schemas.begin(), m_schema->schemas.end(),
                                   [&](const QString& s) { return equalIgnoringCase(s, c.name); })) {
                const qsizetype qualifier = m_a.prefixRange.start - c.name.size() - 1;
                append(objects({SchemaObjectKind::table, SchemaObjectKind::view, SchemaObjectKind::procedure,
                                SchemaObjectKind::scalarFunction, SchemaObjectKind::tableFunction},
                               c.name, CompletionEngine::afterFromOrJoin(m_text, qualifier)));
            }
            break;
        }
        case K::tableName:
            append(cteItems());
            append(objects(tableLike, std::nullopt,
                           CompletionEngine::afterFromOrJoin(m_text, m_a.prefixRange.start)));
            append(schemaItems());
            break;
        case K::joinTarget:
            appendJoins(list);
            append(cteItems());
            append(objects(tableLike, std::nullopt, true));
            break;
        case K::procedure:
            append(objects({SchemaObjectKind::procedure}, std::nullopt, false));
            break;
        case K::variable:
            append(variables());
            break;
        case K::insertColumns:
            append(insertColumns(c.name));
            break;
        case K::insertTemplate:
            append(insertTemplate(c.name));
            break;
        case K::execParams:
            append(execParams(c.name));
            break;
        case K::afterStar:
            append(starExpansion(c.range));
            break;
        }
        return list;
    }

private:
    // Whether ranking keeps an item of this label: its lower case holds the typed word's.
    bool offered(const QString& label) const {
        return m_lowerPrefix.isEmpty() || labelMatch(label, m_lowerPrefix) != LabelMatch::none;
    }

    CompletionItem item(CompletionKind kind, QString label, QString detail, QString insert,
                        bool snippet = false) const {
        return CompletionItem{kind,   std::move(label), std::move(detail), std::move(insert), m_a.prefixRange,
                              snippet};
    }

    const TableRef* ref(const QString& alias) const {
        for (const TableRef& r : m_scope)
            if (equalIgnoringCase(r.handle(), alias)) return &r;
        for (const TableRef& r : m_scope)
            if (!r.alias && equalIgnoringCase(r.name, alias)) return &r;
        return nullptr;
    }

    std::vector<NamedColumn> columns(const TableRef& r) const {
        std::vector<NamedColumn> out;
        if (r.derivedColumns) {
            for (const QString& c : *r.derivedColumns)
                out.push_back({c, QString()});
        } else if (m_schema) {
            if (const SchemaObject* o = objectNamed(r.name))
                for (const SchemaColumn& c : o->columns)
                    out.push_back({c.name, c.type});
        }
        return out;
    }

    // The object SchemaSnapshot::object finds for the name. A statement may name hundreds of tables
    // (a long procedure is one statement), so past a few look-ups the names are indexed once, in
    // the keepsake when the statement's items are kept there, so that the next statements over the
    // same schema find their names at once.
    const SchemaObject* objectNamed(const QString& name) const {
        ObjectNames& names = *m_names;
        const auto& objects = m_schema->objects;
        if (const auto it = names.found.find(name); it != names.found.end())
            return it->second < 0 ? nullptr : &objects[size_t(it->second)];
        const SchemaObject* found = nullptr;
        if (!names.indexed && ++m_lookups <= 16) {
            if (const auto o = m_schema->object(name)) found = sameObject(*o);
        } else {
            found = indexedObject(name, names);
        }
        names.found.emplace(name, found ? qsizetype(found - objects.data()) : qsizetype(-1));
        return found;
    }

    // The snapshot's own object equal to a copy the snapshot gave.
    const SchemaObject* sameObject(const SchemaObject& copy) const {
        for (const SchemaObject& o : m_schema->objects)
            if (o.name == copy.name && o.schema == copy.schema && o.kind == copy.kind) return &o;
        return nullptr;
    }

    static bool isAscii(QStringView s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
    }

    const SchemaObject* indexedObject(const QString& name, ObjectNames& names) const {
        QStringList parts;
        for (const QString& p : SchemaSnapshot::splitName(name))
            parts.append(SchemaSnapshot::unquote(p));
        const QString objectName = parts.isEmpty() ? QString() : parts.back();
        if (objectName.isEmpty()) return nullptr;
        if (!isAscii(objectName)) {
            const auto o = m_schema->object(name);
            return o ? sameObject(*o) : nullptr;
        }
        const auto& objects = m_schema->objects;
        if (!names.indexed) {
            names.indexed = true;
            for (qsizetype i = 0; i < qsizetype(objects.size()); ++i) {
                if (isAscii(objects[size_t(i)].name))
                    names.byName[objects[size_t(i)].name.toLower()].push_back(i);
                else
                    names.otherNames.push_back(i);
            }
        }
        const auto named = names.byName.find(objectName.toLower());
        std::vector<qsizetype> candidates =
            named != names.byName.end() ? named->second : std::vector<qsizetype>{};
        for (qsizetype i : names.otherNames)
            if (objects[size_t(i)].name.compare(objectName, Qt::CaseInsensitive) == 0)
                candidates.push_back(i);
        std::sort(candidates.begin(), candidates.end());
        if (parts.size() >= 2) {
            const QString& schemaPart = parts[parts.size() - 2];
            for (qsizetype i : candidates)
                if (objects[size_t(i)].schema.compare(schemaPart, Qt::CaseInsensitive) == 0)
                    return &objects[size_t(i)];
            return nullptr;
        }
        for (qsizetype i : candidates)
            if (objects[size_t(i)].schema.compare(m_schema->defaultSchema, Qt::CaseInsensitive) == 0)
                return &objects[size_t(i)];
        return candidates.empty() ? nullptr : &objects[size_t(candidates.front())];
    }

    std::optional<SchemaObject> object(const QString& name) const {
        return m_schema ? m_schema->object(name) : std::nullopt;
    }

    std::vector<CompletionItem> keywords() const {
        std::vector<CompletionItem> out;
        for (const QString& w : sortedKeywords())
            if (offered(w)) out.push_back(item(CompletionKind::keyword, w, QString(), w));
        return out;
    }

    std::vector<CompletionItem> functions() const {
        std::vector<CompletionItem> out;
        for (const QString& f : sortedFunctions())
            if (offered(f))
                out.push_back(item(CompletionKind::function, f, QStringLiteral("function"), f + u'('));
        return out;
    }

    std::vector<CompletionItem> snippetItems() const {
        std::vector<CompletionItem> out;
        for (const Snippet& s : m_snippets)
            if (offered(s.id))
                out.push_back(item(CompletionKind::snippet, s.id, s.description, s.body, true));
        return out;
    }

    std::vector<CompletionItem> variables() const {
        std::vector<CompletionItem> out;
        for (const DeclaredVariable& v : m_a.variables)
            if (offered(v.name)) out.push_back(item(CompletionKind::variable, v.name, v.type, v.name));
        for (const QString& v : CompletionEngine::systemVariables())
            if (offered(v)) out.push_back(item(CompletionKind::variable, v, QStringLiteral("system"), v));
        return out;
    }

    std::vector<CompletionItem> cteItems() const {
        std::vector<CompletionItem> out;
        for (const TableRef& c : m_a.ctes)
            if (offered(c.name))
                out.push_back(item(CompletionKind::table, c.name, QStringLiteral("CTE"),
                                   CompletionEngine::quoteIfNeeded(c.name)));
        return out;
    }

    std::vector<CompletionItem> schemaItems() const {
        std::vector<CompletionItem> out;
        if (!m_schema) return out;
        for (const QString& s : m_schema->schemas)
            if (offered(s))
                out.push_back(item(CompletionKind::schema, s, QStringLiteral("schema"),
                                   CompletionEngine::quoteIfNeeded(s) + u'.'));
        return out;
    }

    // What follows from the statement's tables and the schema: kept between requests where there is
    // a keepsake to keep it in and the statement names enough tables to be worth it.
    ScopeDerived& derived() const {
        if (m_derived) return *m_derived;
        m_derived = &m_fresh;
        // A statement of a few tables is read again quicker than its keepsake is checked.
        if (!m_keep || m_scope.size() < keptScopeSize) return *m_derived;
        // Kept for the same schema only: a change starts it afresh. Another statement over the same
        // schema keeps the copy of the schema, which costs more to make than a statement's items.
        auto* kept = dynamic_cast<CompletionKeepsake*>(m_keep->get());
        if (!kept || !sameSchema(kept->schema, m_schema)) {
            auto made = std::make_unique<CompletionKeepsake>();
            made->schema = m_schema;
            kept = made.get();
            *m_keep = std::move(made);
        }
        m_names = &kept->names;
        auto& statements = kept->statements;
        // The scope cache gives a statement's list as long as it keeps the statement, so the same
        // list is the same statement; an equal one made afresh (the batch read again) is one too.
        const auto same =
            std::find_if(statements.begin(), statements.end(), [&](const CompletionKeepsake::Statement& k) {
                return k.scope.get() == &m_scope ||
                       (k.scope->size() == m_scope.size() && *k.scope == m_scope);
            });
        if (same != statements.end()) {
            std::rotate(same, same + 1, statements.end());
        } else {
            if (statements.size() >= keptStatements) statements.erase(statements.begin());
            statements.push_back(
                {m_sharedScope ? m_sharedScope : std::make_shared<const std::vector<TableRef>>(m_scope),
                 ScopeDerived()});
        }
        return *(m_derived = &statements.back().derived);
    }

    // The JOIN proposals, made once per statement's tables and alias style and shared with the list.
    void appendJoins(CompletionList& list) const {
        auto& kept = derived().joins;
        if (!kept || kept->first != m_aliases) {
            // A procedure names hundreds of temporary tables the schema does not hold: each is looked
            // for through the request's index of the schema's names, not by reading the schema.
            auto made = m_schema ? joinsFor(m_scope, *m_schema, {}, m_aliases,
                                            [this](const QString& name) { return objectNamed(name); })
                                 : std::vector<CompletionItem>{};
            kept.emplace(m_aliases, std::make_shared<const std::vector<CompletionItem>>(std::move(made)));
        }
        const auto& joins = kept->second;
        if (m_lowerPrefix.isEmpty()) {
            list.appendShared(joins, nullptr, m_a.prefixRange);
            return;
        }
        auto picks = std::make_shared<std::vector<quint32>>();
        for (size_t i = 0; i < joins->size(); ++i)
            if (offered((*joins)[i].label)) picks->push_back(quint32(i));
        list.appendShared(joins, std::move(picks), m_a.prefixRange);
    }

    // The lower-cased handles of the tables in scope but one written as the typed word itself
    // without an alias (which is being typed, not in use).
    const QSet<QString>& namesInUse() const {
        if (m_namesInUse) return *m_namesInUse;
        auto& handles = derived().lowerHandles;
        if (!handles) {
            handles.emplace();
            handles->reserve(m_scope.size());
            for (const TableRef& r : m_scope)
                handles->push_back(r.handle().toLower());
        }
        QSet<QString> names;
        for (size_t i = 0; i < m_scope.size(); ++i) {
            const TableRef& r = m_scope[i];
            if (!r.alias && equalIgnoringCase(r.name, m_a.prefix)) continue;
            names.insert((*handles)[i]);
        }
        return m_namesInUse.emplace(std::move(names));
    }

    // The column items of the tables in scope, as the statement's tables and the schema give them.
    const ScopeColumns& scopeColumns() const {
        ScopeDerived& kept = derived();
        if (kept.columns) return *kept.columns;
        // A long statement (a procedure is one) names the same tables under the same aliases many
        // times: each table's columns are read once, and each alias and table's items made once.
        // The references are grouped by name as written and then by alias, so that a name's columns
        // are looked up, a handle worked out and an alias and table's block looked for once per
        // group rather than once per reference; the block is looked for among the name's own
        // groups. The analyzer makes each way of writing a name one string that its references
        // share, so a name is looked for by where its units lie before it is looked for by its text.
        struct Named {
            size_t firstGroup = 0;
            size_t lastGroup = 0;
            int refs = 0;
            std::vector<NamedColumn> columns;
        };
        struct Group {
            const TableRef* first;
            size_t named;
            std::optional<size_t> next; // the name's next group
            std::optional<size_t> block;
            QString handle; // once it has its block
        };
        const auto sameAlias = [](const std::optional<QString>& a, const std::optional<QString>& b) {
            return a.has_value() == b.has_value() &&
                   (!a || (a->size() == b->size() && (a->constData() == b->constData() || *a == *b)));
        };
        std::vector<Named> names;
        std::vector<Group> groups;
        TextMap<size_t> namedByText;
        QHash<const QChar*, size_t> namedByUnits;
        std::vector<size_t> groupOf(m_scope.size());   // per catalog table in scope
        std::vector<std::vector<NamedColumn>> derived; // per derived table, in scope order
        for (size_t i = 0; i < m_scope.size(); ++i) {
            const TableRef& r = m_scope[i];
            if (r.derivedColumns) {
                derived.push_back(columns(r));
                continue;
            }
            size_t n;
            const auto byUnits = namedByUnits.constFind(r.name.constData());
            if (byUnits != namedByUnits.constEnd() &&
                groups[names[*byUnits].firstGroup].first->name.size() == r.name.size()) {
                n = *byUnits;
            } else if (const auto byText = namedByText.find(r.name); byText != namedByText.end()) {
                n = byText->second;
                namedByUnits.insert(r.name.constData(), n);
            } else {
                n = names.size();
                names.push_back({groups.size(), groups.size(), 0, {}});
                groups.push_back({&r, n, std::nullopt, std::nullopt, QString()});
                namedByText.emplace(r.name, n);
                namedByUnits.insert(r.name.constData(), n);
            }
            Named& named = names[n];
            ++named.refs;
            std::optional<size_t> g = named.firstGroup;
            while (g && !sameAlias(groups[*g].first->alias, r.alias))
                g = groups[*g].next;
            if (!g) {
                g = groups.size();
                groups[named.lastGroup].next = g;
                named.lastGroup = *g;
                groups.push_back({&r, n, std::nullopt, std::nullopt, QString()});
            }
            groupOf[i] = *g;
        }
        TextMap<int> counts;
        for (const auto& cols : derived)
            for (const NamedColumn& c : cols)
                ++counts[c.name.toLower()];
        for (Named& named : names) {
            named.columns = columns(*groups[named.firstGroup].first);
            for (const NamedColumn& c : named.columns)
                counts[c.name.toLower()] += named.refs;
        }

        ScopeColumns& out = kept.columns.emplace();
        out.blockOf.reserve(m_scope.size());
        size_t nextDerived = 0;
        std::optional<size_t> emptyBlock;
        for (size_t i = 0; i < m_scope.size(); ++i) {
            const TableRef& r = m_scope[i];
            Group* group = r.derivedColumns ? nullptr : &groups[groupOf[i]];
            if (group && group->block) {
                out.blockOf.push_back(*group->block);
                continue;
            }
            // A table the schema does not hold (a procedure's temporary tables are most of its
            // tables) offers nothing under any handle: all such share one empty block.
            if (group && names[group->named].columns.empty()) {
                if (!emptyBlock) {
                    emptyBlock = out.blocks.size();
                    out.blocks.push_back(std::make_shared<const std::vector<CompletionItem>>());
                    out.lowerLabels.emplace_back();
                }
                group->block = emptyBlock;
                out.blockOf.push_back(*emptyBlock);
                continue;
            }
            const QString handle = r.handle();
            const std::vector<NamedColumn>* cols;
            if (!group) {
                cols = &derived[nextDerived++];
            } else {
                // Another alias of the table giving the same handle shares its block.
                std::optional<size_t> same = names[group->named].firstGroup;
                while (same && !(groups[*same].block && groups[*same].handle == handle))
                    same = groups[*same].next;
                group->handle = handle;
                if (same) {
                    group->block = groups[*same].block;
                    out.blockOf.push_back(*group->block);
                    continue;
                }
                cols = &names[group->named].columns;
            }
            std::vector<CompletionItem> block;
            std::vector<QString> lower;
            block.reserve(cols->size());
            lower.reserve(cols->size());
            for (const NamedColumn& c : *cols) {
                QString insert = CompletionEngine::quoteIfNeeded(c.name);
                if (const auto count = counts.find(c.name.toLower());
                    count != counts.end() && count->second >= 2)
                    insert = CompletionEngine::quoteIfNeeded(handle) + u'.' + insert;
                QStringList detail;
                if (!c.type.isEmpty()) detail << c.type;
                if (!handle.isEmpty()) detail << handle;
                block.push_back(CompletionItem{
                    CompletionKind::column, c.name, detail.join(u" \u00B7 "), std::move(insert), {}, false});
                lower.push_back(c.name.toLower());
            }
            if (group) group->block = out.blocks.size();
            out.blockOf.push_back(out.blocks.size());
            out.blocks.push_back(std::make_shared<const std::vector<CompletionItem>>(std::move(block)));
            out.lowerLabels.push_back(std::move(lower));
        }
        return out;
    }

    // The column items of the tables in scope: the kept blocks themselves, shared with the list.
    void appendColumnsInScope(CompletionList& list) const {
        const ScopeColumns& columns = scopeColumns();
        // One part per table in scope, and a few for the keywords, functions and variables after.
        list.reserve(columns.blockOf.size() + 4);
        if (m_lowerPrefix.isEmpty()) {
            for (size_t block : columns.blockOf)
                list.appendShared(columns.blocks[block], nullptr, m_a.prefixRange);
            return;
        }
        // Ranking drops what does not hold the typed word: each block is filtered once, where it is
        // first met.
        std::vector<std::shared_ptr<const std::vector<quint32>>> kept(columns.blocks.size());
        for (size_t block : columns.blockOf) {
            auto& picks = kept[block];
            if (!picks) {
                auto made = std::make_shared<std::vector<quint32>>();
                const std::vector<QString>& lower = columns.lowerLabels[block];
                for (size_t i = 0; i < lower.size(); ++i)
                    if (lower[i].contains(m_lowerPrefix)) made->push_back(quint32(i));
                picks = std::move(made);
            }
            list.appendShared(columns.blocks[block], picks, m_a.prefixRange);
        }
    }

    std::vector<CompletionItem> objects(std::initializer_list<SchemaObjectKind> kinds,
                                        const std::optional<QString>& schemaFilter, bool aliased) const {
        std::vector<CompletionItem> out;
        if (!m_schema) return out;
        // Each proposal's alias is chosen as if against its own copy of the names in use; the alias
        // is the one name choosing adds, so taking it out again restores the set without a copy.
        const QSet<QString>& inUse = namesInUse();
        QSet<QString> used = inUse;
        for (const SchemaObject& o : m_schema->objects) {
            if (std::find(kinds.begin(), kinds.end(), o.kind) == kinds.end()) continue;
            if (schemaFilter && !equalIgnoringCase(o.schema, *schemaFilter)) continue;
            if (!offered(o.name)) continue;
            QString insert = schemaFilter || equalIgnoringCase(o.schema, m_schema->defaultSchema)
                                 ? CompletionEngine::quoteIfNeeded(o.name)
                                 : CompletionEngine::quoteIfNeeded(o.schema) + u'.' +
                                       CompletionEngine::quoteIfNeeded(o.name);
            if (aliased && m_aliases.aliasOnCompletion &&
                (o.kind == SchemaObjectKind::table || o.kind == SchemaObjectKind::view)) {
                const QString alias = TableAliasing::alias(o.name, m_aliases, used);
                if (!inUse.contains(alias)) used.remove(alias);
                insert += u' ' + alias;
            }
            out.push_back(item(kindOf(o.kind), o.name, o.schema, insert));
        }
        return out;
    }

    static std::vector<const SchemaColumn*> nonIdentity(const SchemaObject& o) {
        std::vector<const SchemaColumn*> out;
        for (const SchemaColumn& c : o.columns)
            if (!c.isIdentity) out.push_back(&c);
        return out;
    }

    std::vector<CompletionItem> insertColumns(const QString& table) const {
        std::vector<CompletionItem> out;
        const auto o = object(table);
        if (!o) return out;
        QStringList names;
        for (const SchemaColumn* c : nonIdentity(*o))
            names << CompletionEngine::quoteIfNeeded(c->name);
        out.push_back(item(CompletionKind::expansion, QStringLiteral("All columns"),
                           QString::number(names.size()) + QStringLiteral(" columns"), names.join(u", ")));
        for (const SchemaColumn& c : o->columns)
            out.push_back(
                item(CompletionKind::column, c.name, c.type, CompletionEngine::quoteIfNeeded(c.name)));
        return out;
    }

    std::vector<CompletionItem> insertTemplate(const QString& table) const {
        const auto o = object(table);
        if (!o) return {};
        QStringList names, holders;
        int n = 0;
        for (const SchemaColumn* c : nonIdentity(*o)) {
            names << CompletionEngine::quoteIfNeeded(c->name);
            holders << QStringLiteral("${") + QString::number(++n) + u':' + c->name + u'}';
        }
        const QString insert = u'(' + names.join(u", ") + QStringLiteral(")\nVALUES (") +
                               holders.join(u", ") + QStringLiteral(");");
        return {item(CompletionKind::expansion, QStringLiteral("(columns) VALUES (\u2026)"),
                     o->schema + u'.' + o->name, insert, true)};
    }

    std::vector<CompletionItem> execParams(const QString& procedure) const {
        const auto o = object(procedure);
        if (!o || o->columns.empty()) return {};
        QStringList entries;
        int n = 0;
        for (const SchemaColumn& c : o->columns)
            entries << c.name + QStringLiteral(" = ${") + QString::number(++n) + u':' + c.type + u'}';
        return {item(CompletionKind::expansion, QStringLiteral("Parameters"), o->schema + u'.' + o->name,
                     entries.join(u", "), true)};
    }

    std::vector<CompletionItem> starExpansion(TextRange star) const {
        std::vector<std::pair<QString, std::vector<NamedColumn>>> contributing;
        for (const TableRef& r : m_scope) {
            auto cols = columns(r);
            if (!cols.empty()) contributing.emplace_back(r.handle(), std::move(cols));
        }
        if (contributing.empty()) return {};
        QStringList texts;
        for (const auto& [handle, cols] : contributing)
            for (const NamedColumn& c : cols)
                texts << (contributing.size() > 1 ? CompletionEngine::quoteIfNeeded(handle) + u'.'
                                                  : QString()) +
                             CompletionEngine::quoteIfNeeded(c.name);
        CompletionItem it =
            item(CompletionKind::expansion, QStringLiteral("Expand * to columns"),
                 QString::number(texts.size()) + QStringLiteral(" columns"), texts.join(u", "));
        it.replaces = star;
        return {it};
    }

    const QString& m_text;
    const std::optional<SchemaSnapshot>& m_schema;
    const std::vector<Snippet>& m_snippets;
    const AliasConfig& m_aliases;
    AnalysisResult m_a;
    // The tables in scope: the scope cache's kept list where it gives one, else the analysis's own.
    std::shared_ptr<const std::vector<TableRef>> m_sharedScope;
    const std::vector<TableRef>& m_scope;
    QString m_lowerPrefix;
    std::unique_ptr<ScopeCache::Keepsake>* m_keep;
    mutable ScopeDerived* m_derived = nullptr;
    mutable ScopeDerived m_fresh;
    mutable std::optional<QSet<QString>> m_namesInUse;
    // Look-ups of names: the request's own, or the keepsake's once derived() has chosen it.
    mutable ObjectNames m_ownNames;
    mutable ObjectNames* m_names = &m_ownNames;
    mutable int m_lookups = 0;
};

// What the list of each context reads of the analysis: a keyword list reads neither the tables nor
// the variables, a variable list the variables alone.
AnalysisNeeds needsOf(CompletionContext::Kind kind) {
    using K = CompletionContext::Kind;
    switch (kind) {
    case K::none:
    case K::keywordOrAny:
        return {false, false};
    case K::variable:
        return {false, true};
    default:
        return {};
    }
}

// `keep`: where what the statement's tables give is kept for the next requests, if anywhere;
// `sharedScope`: the tables in scope, when the analysis leaves them to the scope cache's kept list.
CompletionList listFor(const QString& text, AnalysisResult analysis,
                       const std::optional<SchemaSnapshot>& schema, const std::vector<Snippet>& snippets,
                       const AliasConfig& aliases, std::unique_ptr<ScopeCache::Keepsake>* keep = nullptr,
                       std::shared_ptr<const std::vector<TableRef>> sharedScope = nullptr) {
    const QString prefix = analysis.prefix;
    if (analysis.context.kind == CompletionContext::Kind::none) return {};
    const Request request(text, schema, snippets, aliases, std::move(analysis), keep, std::move(sharedScope));
    return request.candidates().ranked(prefix);
}

} // namespace

QString rawValue(CompletionKind kind) {
    static const char* const names[] = {"keyword",  "table",   "view", "column",    "procedure", "function",
                                        "variable", "snippet", "join", "expansion", "schema"};
    return QString::fromLatin1(names[int(kind)]);
}

std::optional<CompletionKind> completionKindFromRawValue(QStringView raw) {
    for (int k = 0; k <= int(CompletionKind::schema); ++k)
        if (rawValue(CompletionKind(k)) == raw) return CompletionKind(k);
    return std::nullopt;
}

const QStringList& CompletionEngine::systemVariables() {
    static const QStringList names{QStringLiteral("@@ROWCOUNT"),  QStringLiteral("@@IDENTITY"),
                                   QStringLiteral("@@ERROR"),     QStringLiteral("@@TRANCOUNT"),
                                   QStringLiteral("@@VERSION"),   QStringLiteral("@@SERVERNAME"),
                                   QStringLiteral("@@SPID"),      QStringLiteral("@@FETCH_STATUS"),
                                   QStringLiteral("@@DATEFIRST"), QStringLiteral("@@LANGUAGE")};
    return names;
}

std::vector<CompletionItem> CompletionEngine::items(const QString& text, qsizetype offset,
                                                    const std::optional<SchemaSnapshot>& schema,
                                                    const std::vector<Snippet>& snippets,
                                                    const AliasConfig& aliases) {
    return list(text, offset, schema, snippets, aliases).toVector();
}

std::vector<CompletionItem> CompletionEngine::items(const QString& text, const LineLexCache& lines,
                                                    qsizetype offset,
                                                    const std::optional<SchemaSnapshot>& schema,
                                                    const std::vector<Snippet>& snippets,
                                                    const AliasConfig& aliases) {
    return list(text, lines, offset, schema, snippets, aliases).toVector();
}

std::vector<CompletionItem> CompletionEngine::items(const QString& text, const LineLexCache& lines,
                                                    qsizetype offset,
                                                    const std::optional<SchemaSnapshot>& schema,
                                                    const std::vector<Snippet>& snippets,
                                                    const AliasConfig& aliases, ScopeCache& cache) {
    return list(text, lines, offset, schema, snippets, aliases, cache).toVector();
}

CompletionList CompletionEngine::list(const QString& text, qsizetype offset,
                                      const std::optional<SchemaSnapshot>& schema,
                                      const std::vector<Snippet>& snippets, const AliasConfig& aliases) {
    return list(text, LineLexCache(text), offset, schema, snippets, aliases);
}

CompletionList CompletionEngine::list(const QString& text, const LineLexCache& lines, qsizetype offset,
                                      const std::optional<SchemaSnapshot>& schema,
                                      const std::vector<Snippet>& snippets, const AliasConfig& aliases) {
    return listFor(text, ScopeAnalyzer::analyze(text, lines, offset), schema, snippets, aliases);
}

CompletionList CompletionEngine::list(const QString& text, const LineLexCache& lines, qsizetype offset,
                                      const std::optional<SchemaSnapshot>& schema,
                                      const std::vector<Snippet>& snippets, const AliasConfig& aliases,
                                      ScopeCache& cache) {
    std::shared_ptr<const std::vector<TableRef>> scope;
    AnalysisResult analysis = cache.analyze(text, lines, offset, needsOf, scope);
    return listFor(text, std::move(analysis), schema, snippets, aliases, &cache.keepsake(), std::move(scope));
}

QString CompletionEngine::quoteIfNeeded(QStringView name) {
    auto first = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'#';
    };
    auto rest = [&](char16_t c) { return first(c) || (c >= u'0' && c <= u'9') || c == u'@' || c == u'$'; };
    bool plain = !name.isEmpty() && first(name[0].unicode());
    for (qsizetype i = 1; plain && i < name.size(); ++i)
        plain = rest(name[i].unicode());
    // Reserved or contextual, in one look-up.
    if (plain && !Keywords::isKeyword(name)) return name.toString();
    return SQLQuote::identifier(name);
}

bool CompletionEngine::afterFromOrJoin(QStringView text, qsizetype offset) {
    qsizetype i = std::clamp<qsizetype>(offset, 0, text.size());
    while (i > 0 && Unicode::isWhitespaceOrLineBreak(text[i - 1].unicode()))
        --i;
    const qsizetype end = i;
    while (i > 0 && !text[i - 1].isSurrogate() && text[i - 1].isLetter())
        --i;
    if (i == end) return false;
    const QString word = text.mid(i, end - i).toString().toUpper();
    return word == u"FROM" || word == u"JOIN";
}

std::vector<CompletionItem> CompletionEngine::rank(std::vector<CompletionItem> items, QStringView prefix) {
    if (prefix.isEmpty()) return items;
    const QString p = prefix.toString().toLower();
    std::vector<std::pair<int, CompletionItem>> scored;
    scored.reserve(items.size());
    for (CompletionItem& it : items) {
        const LabelMatch match = labelMatch(it.label, p);
        if (match == LabelMatch::none) continue;
        scored.emplace_back(int(match), std::move(it));
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CompletionItem> out;
    out.reserve(scored.size());
    for (auto& s : scored)
        out.push_back(std::move(s.second));
    return out;
}

std::vector<CompletionItem> CompletionEngine::joinItems(const std::vector<TableRef>& scope,
                                                        const std::optional<SchemaSnapshot>& schema,
                                                        TextRange replaces, const AliasConfig& aliases) {
    if (!schema) return {};
    std::optional<SchemaObject> found;
    return joinsFor(scope, *schema, replaces, aliases, [&](const QString& name) -> const SchemaObject* {
        found = schema->object(name);
        return found ? &*found : nullptr;
    });
}

namespace {

std::vector<CompletionItem> joinsFor(const std::vector<TableRef>& scope, const SchemaSnapshot& schema,
                                     TextRange replaces, const AliasConfig& aliases,
                                     const JoinTableLookup& lookup) {
    using CompletionEngine::quoteIfNeeded;
    std::vector<CompletionItem> out;
    QSet<QString> used;
    for (const TableRef& r : scope)
        used.insert(r.handle().toLower());
    // A long statement names the same tables many times: each name's object and foreign keys are
    // found once. Per key: its index and whether the table is the key's referencing side.
    struct Links {
        bool found = false;
        std::vector<std::pair<size_t, bool>> keys;
    };
    // By the standard library's unseeded hash, as the names looked up once per table elsewhere: a
    // procedure names thousands of tables, mostly as short names.
    TextMap<Links> linksByName;
    TableAliasing::AliasMemo memo; // `used` only grows here
    for (const TableRef& r : scope) {
        if (r.isCTE) continue;
        auto known = linksByName.find(r.name);
        if (known == linksByName.end()) {
            Links links;
            if (const SchemaObject* o = lookup(r.name)) {
                links.found = true;
                for (size_t k = 0; k < schema.foreignKeys.size(); ++k) {
                    const ForeignKey& fk = schema.foreignKeys[k];
                    if (equalIgnoringCase(o->name, fk.fromTable) &&
                        equalIgnoringCase(o->schema, fk.fromSchema))
                        links.keys.emplace_back(k, true);
                    else if (equalIgnoringCase(o->name, fk.toTable) &&
                             equalIgnoringCase(o->schema, fk.toSchema))
                        links.keys.emplace_back(k, false);
                }
            }
            known = linksByName.emplace(r.name, std::move(links)).first;
        }
        if (!known->second.found) continue;
        const QString handle = quoteIfNeeded(r.handle());
        for (const auto& [k, referencing] : known->second.keys) {
            const ForeignKey& fk = schema.foreignKeys[k];
            QString otherSchema, otherTable;
            const QStringList* otherColumns;
            const QStringList* ownColumns;
            if (referencing) {
                otherSchema = fk.toSchema;
                otherTable = fk.toTable;
                otherColumns = &fk.toColumns;
                ownColumns = &fk.fromColumns;
            } else {
                otherSchema = fk.fromSchema;
                otherTable = fk.fromTable;
                otherColumns = &fk.fromColumns;
                ownColumns = &fk.toColumns;
            }
            const QString alias = TableAliasing::alias(otherTable, aliases, used, memo);
            QStringList pairs;
            const qsizetype n = std::min(otherColumns->size(), ownColumns->size());
            for (qsizetype i = 0; i < n; ++i)
                pairs << alias + u'.' + quoteIfNeeded(otherColumns->at(i)) + QStringLiteral(" = ") + handle +
                             u'.' + quoteIfNeeded(ownColumns->at(i));
            const QString on = u' ' + alias + QStringLiteral(" ON ") + pairs.join(QStringLiteral(" AND "));
            out.push_back(CompletionItem{CompletionKind::join, otherTable + on, fk.name,
                                         quoteIfNeeded(otherSchema) + u'.' + quoteIfNeeded(otherTable) + on,
                                         replaces, false});
        }
    }
    return out;
}

} // namespace

} // namespace orvek
