#include "SQLKit/Plans/ShowPlan.h"

#include "SQLKit/Plans/PlanNumbers.h"
#include "SQLKit/Plans/PlanRegex.h"
#include "SQLKit/Plans/PlanXmlScanner.h"
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ShowPlan {

namespace {

// The element names the reader reacts to; every other name is `other`.
enum class El : quint8 {
    other,
    queryPlan,
    relOp,
    columnReference,
    compare,
    indexScan,
    orderByColumn,
    object,
    predicate,
    seekPredicates,
    prefix,
    startRange,
    endRange,
    rangeExpressions,
    scalarOperator,
    runTimeCountersPerThread,
    warnings,
    planAffectingConvert,
    spillToTempDb,
    memoryGrantWarning,
    sortSpillDetails,
    hashSpillDetails,
    exchangeSpillDetails,
    columnsWithNoStatistics,
    missingIndexGroup,
    missingIndex,
    columnGroup,
    column,
    outputList,
    groupBy,
    hashKeysBuild,
    hashKeysProbe,
    outerReferences,
    outerSideJoinColumns,
    innerSideJoinColumns,
    orderBy,
    definedValues,
    definedValue,
    identifier,
    createIndex,
    top,
    topExpression,
    offsetExpression,
    remote,
    extension,
};

constexpr std::array<std::pair<std::u16string_view, El>, 48> elementNames{{
    {u"QueryPlan", El::queryPlan},
    {u"RelOp", El::relOp},
    {u"ColumnReference", El::columnReference},
    {u"Compare", El::compare},
    {u"IndexScan", El::indexScan},
    {u"OrderByColumn", El::orderByColumn},
    {u"Object", El::object},
    {u"Predicate", El::predicate},
    {u"SeekPredicates", El::seekPredicates},
    {u"Prefix", El::prefix},
    {u"StartRange", El::startRange},
    {u"EndRange", El::endRange},
    {u"RangeExpressions", El::rangeExpressions},
    {u"ScalarOperator", El::scalarOperator},
    {u"RunTimeCountersPerThread", El::runTimeCountersPerThread},
    {u"Warnings", El::warnings},
    {u"PlanAffectingConvert", El::planAffectingConvert},
    {u"SpillToTempDb", El::spillToTempDb},
    {u"MemoryGrantWarning", El::memoryGrantWarning},
    {u"SortSpillDetails", El::sortSpillDetails},
    {u"HashSpillDetails", El::hashSpillDetails},
    {u"ExchangeSpillDetails", El::exchangeSpillDetails},
    {u"ColumnsWithNoStatistics", El::columnsWithNoStatistics},
    {u"MissingIndexGroup", El::missingIndexGroup},
    {u"MissingIndex", El::missingIndex},
    {u"ColumnGroup", El::columnGroup},
    {u"Column", El::column},
    {u"OutputList", El::outputList},
    {u"GroupBy", El::groupBy},
    {u"HashKeysBuild", El::hashKeysBuild},
    {u"HashKeysProbe", El::hashKeysProbe},
    {u"OuterReferences", El::outerReferences},
    {u"OuterSideJoinColumns", El::outerSideJoinColumns},
    {u"InnerSideJoinColumns", El::innerSideJoinColumns},
    {u"OrderBy", El::orderBy},
    {u"DefinedValues", El::definedValues},
    {u"DefinedValue", El::definedValue},
    {u"Identifier", El::identifier},
    {u"CreateIndex", El::createIndex},
    {u"Top", El::top},
    {u"TopExpression", El::topExpression},
    {u"OffsetExpression", El::offsetExpression},
    {u"RemoteQuery", El::remote},
    {u"RemoteScan", El::remote},
    {u"RemoteRange", El::remote},
    {u"RemoteModify", El::remote},
    {u"RemoteFetch", El::remote},
    {u"Extension", El::extension},
}};

// Names grouped by length, so that a lookup compares only the few names of the same length.
struct ElementTable {
    std::array<std::vector<std::pair<std::u16string_view, El>>, 32> byLength;
    ElementTable() {
        for (const auto& entry : elementNames)
            byLength[entry.first.size()].push_back(entry);
    }
};

El elementKind(QStringView name) {
    static const ElementTable table;
    if (size_t(name.size()) >= table.byLength.size()) return El::other;
    const std::u16string_view view(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
    for (const auto& [text, kind] : table.byLength[size_t(name.size())])
        if (text == view) return kind;
    return El::other;
}

// Attribute access by local name over the reader's list; values are views into the reader's buffer.
class Attributes {
public:
    explicit Attributes(std::span<const PlanXmlAttribute> list)
        : m_list(list) {}
    const PlanXmlAttribute* find(std::u16string_view name) const {
        for (const PlanXmlAttribute& attribute : m_list) {
            const QStringView n = attribute.name;
            if (n.size() == qsizetype(name.size()) && n == QStringView(name.data(), qsizetype(name.size())))
                return &attribute;
        }
        return nullptr;
    }
    std::optional<QStringView> view(std::u16string_view name) const {
        const PlanXmlAttribute* attribute = find(name);
        if (!attribute) return std::nullopt;
        if (!attribute->longUtf8.data()) return attribute->value;
        // A long value the scan left as written is widened only where it is read as text; the
        // view holds while these attributes are read (a QString's characters stay put as the
        // list grows).
        m_widened.push_back(attribute->text());
        return QStringView(m_widened.back());
    }
    bool has(std::u16string_view name) const { return view(name).has_value(); }
    std::optional<QString> text(std::u16string_view name) const {
        const auto v = view(name);
        if (!v) return std::nullopt;
        return v->toString();
    }
    QString text(std::u16string_view name, const QString& fallback) const {
        return text(name).value_or(fallback);
    }
    std::optional<double> number(std::u16string_view name) const {
        const auto v = view(name);
        return v ? PlanNumbers::finiteNumber(*v) : std::nullopt;
    }
    std::optional<qint64> integer(std::u16string_view name) const {
        const auto v = view(name);
        return v ? PlanNumbers::integer(*v) : std::nullopt;
    }
    bool flag(std::u16string_view name) const {
        const auto v = view(name);
        return v && (*v == u"1" || *v == u"true");
    }

private:
    std::span<const PlanXmlAttribute> m_list;
    mutable std::vector<QString> m_widened;
};

// Names recur all through a plan (the same databases, tables, aliases, columns and operators on
// operator after operator): each distinct one is stored once per parse and shared by every use.
class NameTable {
public:
    QString get(QStringView text) {
        // Long texts (expressions) seldom repeat; not worth a lookup.
        if (text.size() > 128) return text.toString();
        if (const auto it = m_names.constFind(text); it != m_names.constEnd()) return *it;
        QString stored = text.toString();
        // The key views the stored text's own buffer, which no one changes while the table holds it.
        m_names.insert(QStringView(stored), stored);
        return stored;
    }
    std::optional<QString> get(const Attributes& a, std::u16string_view name) {
        const auto v = a.view(name);
        if (!v) return std::nullopt;
        return get(*v);
    }
    // "qualifier.column", built without a temporary string.
    QString joined(QStringView qualifier, QStringView column) {
        m_scratch.assign(reinterpret_cast<const char16_t*>(qualifier.utf16()), size_t(qualifier.size()));
        m_scratch += u'.';
        m_scratch.append(reinterpret_cast<const char16_t*>(column.utf16()), size_t(column.size()));
        return get(QStringView(m_scratch.data(), qsizetype(m_scratch.size())));
    }

private:
    QHash<QStringView, QString> m_names;
    std::u16string m_scratch;
};

QString displayName(const Attributes& a, NameTable& names) {
    const auto column = a.view(u"Column");
    if (!column) return u"?"_s;
    if (const auto alias = a.view(u"Alias")) return names.joined(*alias, *column);
    if (const auto table = a.view(u"Table")) return names.joined(*table, *column);
    return names.get(*column);
}

std::optional<PlanColumn> columnRef(const Attributes& a, NameTable& names) {
    const auto name = a.view(u"Column");
    if (!name || !a.has(u"Table")) return std::nullopt;
    PlanColumn column;
    column.database = names.get(a, u"Database");
    column.schema = names.get(a, u"Schema");
    column.table = names.get(a, u"Table");
    column.alias = names.get(a, u"Alias");
    column.name = names.get(*name);
    return column;
}

QString shownScanType(const QString& scanType) {
    if (scanType == u"EQ") return u"="_s;
    if (scanType == u"NE") return u"<>"_s;
    if (scanType == u"GT") return u">"_s;
    if (scanType == u"GE") return u">="_s;
    if (scanType == u"LT") return u"<"_s;
    if (scanType == u"LE") return u"<="_s;
    if (scanType == u"IS NOT" || scanType == u"ISNOT") return u"IS NOT"_s;
    return scanType;
}

// The statement's text without the semicolons and white space around it; a text of nothing else
// stays whole. Every character trimmed is ASCII, so the same count of units goes from a UTF-16 text
// and from its UTF-8 bytes.
bool trimmedFromStatement(char16_t c) {
    return c == u';' || c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}
char16_t statementUnit(QChar c) {
    return c.unicode();
}
char16_t statementUnit(char c) {
    return char16_t(static_cast<unsigned char>(c));
}

template <typename Text>
std::pair<qsizetype, qsizetype> trimmedStatementRange(const Text& text) {
    const auto* const units = text.data();
    const qsizetype size = qsizetype(text.size());
    qsizetype start = 0, end = size;
    while (start < end && trimmedFromStatement(statementUnit(units[start])))
        ++start;
    while (end > start && trimmedFromStatement(statementUnit(units[end - 1])))
        --end;
    return start == end ? std::pair<qsizetype, qsizetype>(0, size) : std::pair(start, end);
}

// A statement's text as read: a slice of the plan's UTF-8 text where its bytes there read as the
// text (what a long script's plan holds for nearly every statement), else UTF-8 bytes of its own.
PlanStatementUtf8 statementText(const PlanXmlAttribute& attribute, const QByteArray* document) {
    const std::string_view written = attribute.writtenUtf8;
    if (document && written.data() && written.data() >= document->constData() &&
        written.data() + written.size() <= document->constData() + document->size()) {
        const auto [start, end] = trimmedStatementRange(written);
        return PlanStatementUtf8::slice(*document, qsizetype(written.data() - document->constData()) + start,
                                        end - start);
    }
    if (attribute.longUtf8.data()) {
        // Expanded straight to UTF-8 bytes the statement keeps, a slice of them: a script of many
        // megabytes is never widened, nor copied again.
        const QByteArray bytes = attribute.expandedUtf8();
        const auto [start, end] = trimmedStatementRange(bytes);
        return PlanStatementUtf8::slice(bytes, start, end - start);
    }
    const auto [start, end] = trimmedStatementRange(attribute.value);
    return PlanStatementUtf8(attribute.value.sliced(start, end - start));
}

// A statement element being read. One without StatementText becomes a statement only when a
// query plan shows up inside it; a cursor's second operation plan starts a statement of its own.
struct OpenStatement {
    std::optional<size_t> index;
    qsizetype depth;
    QString type;
    std::optional<double> cost;
    int queryPlans = 0;
};

struct OpenNode {
    PlanNode node;
    qsizetype depth;
};

struct MissingGroup {
    double impact = 0;
    std::optional<MissingIndex> index;
};

struct OpenCompare {
    qsizetype depth;
    QString op;
    std::vector<PlanColumn> columns;
    int operands = 0;
};

// Reacts to element starts and ends; one per parse.
class PlanParserDelegate {
public:
    // `document` is the UTF-8 text read, when it is one, which statements may keep slices of.
    explicit PlanParserDelegate(const QByteArray* document = nullptr)
        : m_document(document) {}

    // The share of the text read so far (0 to 1), which foretells how many statements are to come.
    std::function<double()> readShare;

    std::vector<PlanStatement> statements;
    // Per statement: no usable StatementSubTreeCost, so the root operator's cost stands in.
    std::vector<bool> costMissing;
    bool tooDeep = false;

    // False when the reader must stop.
    bool start(QStringView name, El kind, std::span<const PlanXmlAttribute> attributeList);
    void startIgnored() { m_path.push_back(El::other); }
    void end();

private:
    PlanNode* node() { return m_openNodes.empty() ? nullptr : &m_openNodes.back().node; }
    qsizetype nodeDepth() const { return m_openNodes.back().depth; }
    PlanStatement* statement() {
        for (auto it = m_openStatements.rbegin(); it != m_openStatements.rend(); ++it)
            if (it->index) return &statements[*it->index];
        return nullptr;
    }
    size_t addStatement(PlanStatementUtf8 text, const OpenStatement& open) {
        if (statements.size() == statements.capacity()) reserveStatements();
        statements.emplace_back(std::move(text), open.type, open.cost.value_or(0));
        costMissing.push_back(!open.cost);
        return statements.size() - 1;
    }
    void reserveStatements();
    void queryPlan(const Attributes& a);
    El pathAt(qsizetype index) const {
        return index >= 0 && index < qsizetype(m_path.size()) ? m_path[size_t(index)] : El::other;
    }
    void addWarning(const QString& text);
    void columnReference(const Attributes& a, qsizetype d);
    void scalarOperator(const Attributes& a, qsizetype d);
    void runTimeCounters(const Attributes& a);
    bool relOp(const Attributes& a, qsizetype d);
    void object(const Attributes& a, qsizetype d);
    void warnings(const Attributes& a, qsizetype d);
    void warningDetail(El kind, const Attributes& a);
    void missingIndex(const Attributes& a);
    void missingIndexColumn(const Attributes& a);

    const QByteArray* m_document;
    NameTable m_names;
    std::vector<El> m_path;
    std::vector<OpenStatement> m_openStatements;
    std::vector<OpenNode> m_openNodes;
    std::optional<MissingGroup> m_missingGroup;
    std::optional<QString> m_columnUsage;
    bool m_warningsOwnerIsNode = false;
    bool m_inWarnings = false;
    bool m_inNoStats = false;
    QStringList m_noStatsColumns;
    std::optional<qsizetype> m_predicateDepth;
    std::optional<qsizetype> m_seekDepth;
    QStringList m_seekColumns;
    QStringList m_seekParts;
    QString m_seekScanType;
    bool m_inRangeExpressions = false;
    bool m_orderAscending = true;
    std::vector<OpenCompare> m_compares;
    // The object an operator works on, as read once per parse and held by every operator naming
    // it: a script's plan seeks the same few tables and indexes statement after statement.
    struct ShownObject {
        OutOfLine<QString> display;
        OutOfLine<PlanObjectRef> ref;
        OutOfLine<QString> indexKind;
    };
    QHash<QString, ShownObject> m_objects;
};

// A plan of a long script holds hundreds of thousands of statements. Grown by doubling, the list
// held its old and its new buffer at once, and was left up to half empty (or copied once more to
// fit): it is grown instead to what the part read so far foretells for the whole text, and at
// least by a quarter, so a text whose statements crowd at its end still grows in few steps.
void PlanParserDelegate::reserveStatements() {
    const size_t size = statements.size();
    size_t wanted = std::max<size_t>(16, size + size / 4);
    const double read = readShare ? readShare() : 0;
    if (size >= 64 && read > 0 && read < 1)
        wanted = std::max(wanted, size_t(double(size) / read * 1.02) + 16);
    statements.reserve(wanted);
}

void PlanParserDelegate::addWarning(const QString& text) {
    if (m_warningsOwnerIsNode && node()) {
        node()->warnings.append(text);
    } else if (PlanStatement* s = statement()) {
        s->warnings.append(text);
    }
}

bool PlanParserDelegate::start(QStringView name, El kind, std::span<const PlanXmlAttribute> attributeList) {
    const qsizetype d = qsizetype(m_path.size());
    m_path.push_back(kind);
    const Attributes a(attributeList);

    if (kind == El::other && name.startsWith(u"Stmt")) {
        // Statement types repeat all through a script's plan: shared, as names are.
        const auto type = a.view(u"StatementType");
        OpenStatement open{std::nullopt, d, type ? m_names.get(*type) : QString(),
                           a.number(u"StatementSubTreeCost")};
        if (const PlanXmlAttribute* text = a.find(u"StatementText"))
            open.index = addStatement(statementText(*text, m_document), open);
        m_openStatements.push_back(std::move(open));
        return true;
    }
    switch (kind) {
    case El::queryPlan:
        queryPlan(a);
        break;
    case El::createIndex:
        if (node() && d == nodeDepth() + 1) node()->editExtras().buildsIndex = true;
        break;
    case El::top:
        if (node() && d == nodeDepth() + 1) {
            const bool percent = a.flag(u"IsPercent"), withTies = a.flag(u"WithTies");
            if (percent || withTies || node()->extras().topIsPercent || node()->extras().topWithTies) {
                node()->editExtras().topIsPercent = percent;
                node()->editExtras().topWithTies = withTies;
            }
        }
        break;
    case El::remote:
        if (node() && d == nodeDepth() + 1) {
            PlanNodeExtras& extras = node()->editExtras();
            extras.remoteSource = a.text(u"RemoteSource");
            extras.remoteObject = a.text(u"RemoteObject");
        }
        break;
    case El::extension:
        if (node() && d == nodeDepth() + 1) node()->editExtras().udxName = a.text(u"UDXName");
        break;
    case El::relOp:
        if (!relOp(a, d)) return false;
        break;
    case El::columnReference:
        columnReference(a, d);
        break;
    case El::compare:
        if (m_predicateDepth) m_compares.push_back({d, a.text(u"CompareOp", QString()), {}, 0});
        break;
    case El::indexScan:
        if (node() && d == nodeDepth() + 1 && a.flag(u"Lookup")) node()->editExtras().isLookup = true;
        break;
    case El::orderByColumn: {
        const auto ascending = a.view(u"Ascending");
        m_orderAscending = !(ascending && (*ascending == u"0" || *ascending == u"false"));
        break;
    }
    case El::object:
        object(a, d);
        break;
    case El::predicate:
        if (node() && d == nodeDepth() + 2 && !m_predicateDepth) m_predicateDepth = d;
        break;
    case El::seekPredicates:
        if (node() && d == nodeDepth() + 2 && !m_seekDepth) {
            m_seekDepth = d;
            m_seekParts.clear();
        }
        break;
    case El::prefix:
    case El::startRange:
    case El::endRange:
        if (m_seekDepth) {
            m_seekScanType = a.text(u"ScanType", QString());
            m_seekColumns.clear();
        }
        break;
    case El::rangeExpressions:
        if (m_seekDepth) m_inRangeExpressions = true;
        break;
    case El::scalarOperator:
        scalarOperator(a, d);
        break;
    case El::runTimeCountersPerThread:
        if (node() && d == nodeDepth() + 2) runTimeCounters(a);
        break;
    case El::warnings:
        warnings(a, d);
        break;
    case El::planAffectingConvert:
    case El::spillToTempDb:
    case El::memoryGrantWarning:
    case El::sortSpillDetails:
    case El::hashSpillDetails:
    case El::exchangeSpillDetails:
        if (m_inWarnings) warningDetail(kind, a);
        break;
    case El::columnsWithNoStatistics:
        if (m_inWarnings) {
            m_inNoStats = true;
            m_noStatsColumns.clear();
        }
        break;
    case El::missingIndexGroup:
        m_missingGroup = MissingGroup{a.number(u"Impact").value_or(0), std::nullopt};
        break;
    case El::missingIndex:
        if (m_missingGroup) missingIndex(a);
        break;
    case El::columnGroup:
        m_columnUsage = a.text(u"Usage");
        break;
    case El::column:
        if (m_missingGroup && m_missingGroup->index && m_columnUsage) missingIndexColumn(a);
        break;
    default:
        break;
    }
    return true;
}

// An operator opens; false when plans nest deeper than the parser follows.
bool PlanParserDelegate::relOp(const Attributes& a, qsizetype d) {
    if (m_openNodes.size() >= size_t(maxOperatorDepth)) {
        tooDeep = true;
        return false;
    }
    PlanNode n(a.integer(u"NodeId").value_or(-1), m_names.get(a, u"PhysicalOp").value_or(QString()),
               m_names.get(a, u"LogicalOp").value_or(QString()));
    n.estimatedRows = a.number(u"EstimateRows").value_or(0);
    n.estimatedCost = a.number(u"EstimatedTotalSubtreeCost").value_or(0);
    // The details are made only for an operator that gives any.
    const double rebinds = a.number(u"EstimateRebinds").value_or(0);
    const double rewinds = a.number(u"EstimateRewinds").value_or(0);
    const bool parallel = a.flag(u"Parallel");
    const double avgRowSize = a.number(u"AvgRowSize").value_or(0);
    const double estimateCPU = a.number(u"EstimateCPU").value_or(0);
    const double estimateIO = a.number(u"EstimateIO").value_or(0);
    const auto tableCardinality = a.number(u"TableCardinality");
    const auto estimatedRowsRead = a.number(u"EstimatedRowsRead");
    if (rebinds != 0 || rewinds != 0 || parallel || avgRowSize != 0 || estimateCPU != 0 || estimateIO != 0 ||
        tableCardinality || estimatedRowsRead) {
        PlanNodeExtras& extras = n.editExtras();
        extras.estimatedRebinds = rebinds;
        extras.estimatedRewinds = rewinds;
        extras.isParallel = parallel;
        extras.avgRowSize = avgRowSize;
        extras.estimateCPU = estimateCPU;
        extras.estimateIO = estimateIO;
        extras.tableCardinality = tableCardinality;
        extras.estimatedRowsRead = estimatedRowsRead;
    }
    m_openNodes.push_back({std::move(n), d});
    return true;
}

// The first object an operator names directly is the one it shows.
void PlanParserDelegate::object(const Attributes& a, qsizetype d) {
    PlanNode* n = node();
    if (!n || d != nodeDepth() + 2 || n->object) return;
    PlanObjectRef ref{m_names.get(a, u"Database"), m_names.get(a, u"Schema"), m_names.get(a, u"Table"),
                      m_names.get(a, u"Index"), m_names.get(a, u"Alias")};
    if (!ref.database && !ref.schema && !ref.table && !ref.index) return;
    std::optional<QString> indexKind = m_names.get(a, u"IndexKind");
    // Keyed by each part with its presence, so names that join to the same text stay apart.
    QString key;
    for (const std::optional<QString>* part :
         {&ref.database, &ref.schema, &ref.table, &ref.index, &ref.alias, &indexKind}) {
        key += *part ? u'+' : u'-';
        if (*part) key += **part;
        key += u'\x1f';
    }
    auto found = m_objects.constFind(key);
    if (found == m_objects.constEnd()) {
        QStringList parts;
        for (const auto* part : {&ref.database, &ref.schema, &ref.table, &ref.index})
            if (*part) parts.append(**part);
        QString display = parts.join(u'.');
        if (ref.alias) display += u' ' + *ref.alias;
        found = m_objects.insert(key, {std::move(display), std::move(ref), indexKind});
    }
    n->object = found->display;
    n->objectRef = found->ref;
    if (found->indexKind) n->editExtras().objectIndexKind = found->indexKind;
}

// Warnings belong to the operator they sit in, or to the statement's plan.
void PlanParserDelegate::warnings(const Attributes& a, qsizetype d) {
    if (node() && d == nodeDepth() + 1)
        m_warningsOwnerIsNode = true;
    else if (pathAt(d - 1) == El::queryPlan)
        m_warningsOwnerIsNode = false;
    else
        return;
    m_inWarnings = true;
    if (a.flag(u"NoJoinPredicate")) addWarning(u"No join predicate"_s);
    if (a.flag(u"UnmatchedIndexes"))
        addWarning(u"Unmatched indexes (a filtered index wasn't used because of parameterization)"_s);
}

void PlanParserDelegate::warningDetail(El kind, const Attributes& a) {
    switch (kind) {
    case El::planAffectingConvert:
        addWarning(u"Type conversion in expression ("_s + a.text(u"Expression", u"?"_s) +
                   u") may affect \u201c"_s + a.text(u"ConvertIssue", u"?"_s) +
                   u"\u201d in the plan choice"_s);
        break;
    case El::spillToTempDb: {
        QString threads;
        if (const auto count = a.integer(u"SpilledThreadCount"))
            threads = u", "_s + QString::number(*count) + (*count == 1 ? u" thread"_s : u" threads"_s);
        addWarning(u"Spilled to tempdb (level "_s + a.text(u"SpillLevel", u"?"_s) + threads + u')');
        break;
    }
    case El::memoryGrantWarning:
        addWarning(u"Memory grant: "_s + a.text(u"GrantWarningKind", u"warning"_s) + u" (requested "_s +
                   a.text(u"RequestedMemory", u"?"_s) + u" KB, granted "_s +
                   a.text(u"GrantedMemory", u"?"_s) + u" KB, used "_s + a.text(u"MaxUsedMemory", u"?"_s) +
                   u" KB)"_s);
        break;
    case El::sortSpillDetails:
    case El::hashSpillDetails:
    case El::exchangeSpillDetails: {
        const QString kindName = kind == El::sortSpillDetails   ? u"Sort"_s
                                 : kind == El::hashSpillDetails ? u"Hash"_s
                                                                : u"Exchange"_s;
        addWarning(kindName + u" spill: "_s + a.text(u"WritesToTempDb", u"?"_s) + u" writes to tempdb"_s);
        break;
    }
    default:
        break;
    }
}

void PlanParserDelegate::missingIndex(const Attributes& a) {
    MissingIndex index;
    index.impact = m_missingGroup->impact;
    index.database = a.text(u"Database", QString());
    QStringList parts;
    if (const auto schema = a.text(u"Schema")) parts.append(*schema);
    if (const auto table = a.text(u"Table")) parts.append(*table);
    index.table = parts.join(u'.');
    m_missingGroup->index = std::move(index);
}

void PlanParserDelegate::missingIndexColumn(const Attributes& a) {
    const auto columnName = a.text(u"Name");
    if (!columnName) return;
    MissingIndex& index = *m_missingGroup->index;
    if (*m_columnUsage == u"EQUALITY")
        index.equality.append(*columnName);
    else if (*m_columnUsage == u"INEQUALITY")
        index.inequality.append(*columnName);
    else if (*m_columnUsage == u"INCLUDE")
        index.include.append(*columnName);
}

void PlanParserDelegate::queryPlan(const Attributes& a) {
    if (!m_openStatements.empty()) {
        OpenStatement& open = m_openStatements.back();
        ++open.queryPlans;
        if (!open.index) {
            open.index = addStatement(PlanStatementUtf8(), open);
        } else if (open.queryPlans > 1 && statements[*open.index].nodes) {
            // A cursor's populate and fetch queries: one tree each; the statement's one cost can't
            // be split between them, so each takes its own tree's.
            costMissing[*open.index] = true;
            OpenStatement copy = open;
            copy.cost.reset();
            PlanStatementUtf8 text = statements[*open.index].textUtf8;
            open.index = addStatement(std::move(text), copy);
        }
    }
    if (PlanStatement* s = statement())
        if (const auto dop = a.integer(u"DegreeOfParallelism")) s->degreeOfParallelism = dop;
}

void PlanParserDelegate::columnReference(const Attributes& a, qsizetype d) {
    const QString name = displayName(a, m_names);
    if (m_inNoStats) {
        m_noStatsColumns.append(name);
        return;
    }
    const std::optional<PlanColumn> ref = columnRef(a, m_names);
    if (m_seekDepth) {
        if (m_inRangeExpressions) return;
        m_seekColumns.append(name);
        if (ref && node()) node()->editExtras().seekKeys.push_back({*ref, m_seekScanType});
        return;
    }
    if (m_predicateDepth && !m_compares.empty() && d == m_compares.back().depth + 3 &&
        pathAt(d - 1) == El::identifier && ref)
        m_compares.back().columns.push_back(*ref);
    PlanNode* n = node();
    if (!n) return;
    const qsizetype depth = nodeDepth();
    if (d == depth + 2 && pathAt(depth + 1) == El::outputList) {
        n->editExtras().outputColumns.append(name);
        if (ref) n->editExtras().outputColumnRefs.push_back(*ref);
    } else if (d == depth + 3) {
        const El p = pathAt(depth + 2);
        if (p == El::groupBy)
            n->editExtras().groupBy.append(name);
        else if (p == El::hashKeysBuild && n->logicalOp.contains(u"Aggregate"))
            n->editExtras().groupBy.append(name);
        else if (p == El::outerReferences)
            n->editExtras().outerReferences.append(name);
        if (ref) {
            if (p == El::hashKeysBuild || p == El::outerSideJoinColumns)
                n->editExtras().joinKeysOuter.push_back(*ref);
            else if (p == El::hashKeysProbe || p == El::innerSideJoinColumns)
                n->editExtras().joinKeysInner.push_back(*ref);
        }
    } else if (d == depth + 4 && pathAt(depth + 2) == El::orderBy && pathAt(depth + 3) == El::orderByColumn) {
        n->editExtras().orderBy.append(name + (m_orderAscending ? u" ASC"_s : u" DESC"_s));
        if (ref) n->editExtras().orderByRefs.push_back({*ref, m_orderAscending});
    }
}

void PlanParserDelegate::scalarOperator(const Attributes& a, qsizetype d) {
    if (!m_compares.empty() && d == m_compares.back().depth + 1) ++m_compares.back().operands;
    const auto scalarString = a.view(u"ScalarString");
    if (!scalarString) return;
    PlanNode* n = node();
    if (m_predicateDepth && d == *m_predicateDepth + 1 && n && !n->predicate)
        n->predicate = scalarString->toString();
    if (n && d == nodeDepth() + 3 && pathAt(d - 2) == El::top) {
        if (pathAt(d - 1) == El::topExpression && !n->extras().topExpression)
            n->editExtras().topExpression = scalarString->toString();
        else if (pathAt(d - 1) == El::offsetExpression && !n->extras().topOffset)
            n->editExtras().topOffset = scalarString->toString();
    }
    if (m_seekDepth && m_inRangeExpressions && pathAt(d - 1) == El::rangeExpressions) {
        QString column;
        if (m_seekParts.size() < m_seekColumns.size())
            column = m_seekColumns[m_seekParts.size()];
        else if (!m_seekColumns.isEmpty())
            column = m_seekColumns.constLast();
        else
            column = u"?"_s;
        m_seekParts.append(column + u' ' + shownScanType(m_seekScanType) + u' ' + scalarString->toString());
    }
    if (n) {
        const qsizetype depth = nodeDepth();
        if (d == depth + 4 && pathAt(depth + 2) == El::definedValues && pathAt(depth + 3) == El::definedValue)
            n->editExtras().definedValues.append(shortenNames(scalarString->toString()));
    }
}

void PlanParserDelegate::runTimeCounters(const Attributes& a) {
    PlanNode* n = node();
    const qint64 rows = a.integer(u"ActualRows").value_or(0);
    const qint64 executions = a.integer(u"ActualExecutions").value_or(0);
    const auto rowsRead = a.integer(u"ActualRowsRead");
    const auto elapsed = a.integer(u"ActualElapsedms");
    if (rowsRead) {
        CompactOptional<qint64>& read = n->editExtras().actualRowsRead;
        read = read ? PlanNumbers::saturatingAdd(*read, *rowsRead) : *rowsRead;
    }
    n->actualRows = n->actualRows ? PlanNumbers::saturatingAdd(*n->actualRows, rows) : rows;
    n->actualExecutions =
        n->actualExecutions ? PlanNumbers::saturatingAdd(*n->actualExecutions, executions) : executions;
    if (executions > 0) ++n->editExtras().actualThreads;
    if (elapsed) {
        CompactOptional<qint64>& slowest = n->editExtras().actualElapsedMs;
        slowest = std::max(slowest.value_or(0), *elapsed);
    }
}

void PlanParserDelegate::end() {
    const El kind = m_path.empty() ? El::other : m_path.back();
    if (!m_path.empty()) m_path.pop_back();
    const qsizetype d = qsizetype(m_path.size());

    if (!m_openStatements.empty() && m_openStatements.back().depth == d) {
        m_openStatements.pop_back();
        return;
    }
    switch (kind) {
    case El::relOp: {
        if (m_openNodes.empty() || m_openNodes.back().depth != d) break;
        PlanNode finished = std::move(m_openNodes.back().node);
        m_openNodes.pop_back();
        // Its inputs are all read: the room grown for more is given back.
        finished.children.shrink_to_fit();
        if (!m_openNodes.empty()) {
            m_openNodes.back().node.children.push_back(std::move(finished));
        } else if (PlanStatement* s = statement(); s && !s->nodes) {
            s->nodes = std::move(finished);
        }
        break;
    }
    case El::predicate:
        if (m_predicateDepth == d) {
            m_predicateDepth.reset();
            m_compares.clear();
        }
        break;
    case El::compare:
        if (!m_compares.empty() && m_compares.back().depth == d) {
            OpenCompare compare = std::move(m_compares.back());
            m_compares.pop_back();
            if (compare.columns.size() == 1 && compare.operands == 2 && node())
                node()->editExtras().predicateComparisons.push_back({compare.columns.front(), compare.op});
        }
        break;
    case El::seekPredicates:
        if (m_seekDepth == d) {
            m_seekDepth.reset();
            if (!m_seekParts.isEmpty() && node())
                node()->editExtras().seekPredicate = m_seekParts.join(u" AND "_s);
        }
        break;
    case El::rangeExpressions:
        m_inRangeExpressions = false;
        break;
    case El::warnings:
        m_inWarnings = false;
        break;
    case El::columnsWithNoStatistics:
        if (m_inNoStats) {
            m_inNoStats = false;
            addWarning(u"Columns with no statistics: "_s + m_noStatsColumns.join(u", "_s));
        }
        break;
    case El::missingIndexGroup:
        if (m_missingGroup && m_missingGroup->index) {
            if (PlanStatement* s = statement()) {
                const MissingIndex& found = *m_missingGroup->index;
                auto same = std::find_if(
                    s->missingIndexes.begin(), s->missingIndexes.end(), [&](const MissingIndex& m) {
                        return m.database == found.database && m.table == found.table &&
                               m.equality == found.equality && m.inequality == found.inequality &&
                               m.include == found.include;
                    });
                if (same != s->missingIndexes.end())
                    same->impact = std::max(same->impact, m_missingGroup->impact);
                else
                    s->missingIndexes.push_back(found);
            }
        }
        m_missingGroup.reset();
        break;
    default:
        break;
    }
}

bool isSkippedLeading(QChar c, bool bom) {
    return c.isSpace() || (bom && c == QChar(0xFEFF));
}

// Position of the root element's "<" candidate, after white space, BOM and an XML declaration;
// -1 when the declaration never ends.
qsizetype rootStart(QStringView text, qsizetype* afterDeclaration) {
    qsizetype i = 0;
    while (i < text.size() && isSkippedLeading(text[i], true))
        ++i;
    *afterDeclaration = i;
    if (text.mid(i).startsWith(u"<?xml")) {
        const qsizetype close = text.indexOf(u"?>", i);
        if (close < 0) return -1;
        i = close + 2;
        *afterDeclaration = i;
        while (i < text.size() && isSkippedLeading(text[i], false))
            ++i;
    }
    return i;
}

// The namespace the server writes its plans in.
constexpr char16_t showPlanNamespace[] = u"http://schemas.microsoft.com/sqlserver/2004/07/showplan";

// Whether `rest`, which begins with the root's "<", is a ShowPlanXML root written with a prefix
// ("<ns0:ShowPlanXML xmlns:ns0=...", as some XML tools save a plan back): it is when the prefix
// stands for the showplan namespace. Only the root itself can declare its prefix, so the start
// tag alone is read, by the full XML reader, which also expands any entity in the declaration.
bool isPrefixedShowPlanRoot(QStringView rest) {
    qsizetype nameEnd = 1;
    while (nameEnd < rest.size() && !rest[nameEnd].isSpace() && rest[nameEnd] != u'>' &&
           rest[nameEnd] != u'/')
        ++nameEnd;
    const QStringView name = rest.mid(1, nameEnd - 1);
    const qsizetype colon = name.indexOf(u':');
    if (colon <= 0 || name.mid(colon + 1) != u"ShowPlanXML") return false;
    // The tag ends at its first ">" outside a quoted value.
    char16_t quote = 0;
    qsizetype end = nameEnd;
    for (; end < rest.size(); ++end) {
        const char16_t c = rest[end].unicode();
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            break;
        }
    }
    if (end == rest.size()) return false;
    QXmlStreamReader reader(rest.left(end + 1).toString());
    reader.setNamespaceProcessing(true);
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            return reader.name() == u"ShowPlanXML" && reader.namespaceUri() == QStringView(showPlanNamespace);
        if (token == QXmlStreamReader::Invalid) return false;
    }
    return false;
}

// The statements read, with their cost shares; or why there are none. `readerError` is the
// reader's complaint, if it had one.
std::expected<std::vector<PlanStatement>, ShowPlanError> finished(PlanParserDelegate& handler,
                                                                  const QString& readerError) {
    if (handler.tooDeep)
        return std::unexpected(ShowPlanError::malformed(u"its operators nest more than "_s +
                                                        QString::number(maxOperatorDepth) + u" deep"_s));
    if (!readerError.isEmpty()) return std::unexpected(ShowPlanError::malformed(readerError));

    std::vector<PlanStatement> statements = std::move(handler.statements);
    // Fitted only when much is left over: a fit copies the list, holding both at once.
    if (statements.capacity() - statements.size() > statements.size() / 8) statements.shrink_to_fit();
    for (size_t i = 0; i < statements.size(); ++i)
        if (handler.costMissing[i] && statements[i].nodes)
            statements[i].cost = statements[i].nodes->estimatedCost;
    double total = 0;
    for (const PlanStatement& s : statements)
        total += s.cost;
    for (PlanStatement& s : statements) {
        if (total > 0)
            s.costPercent = s.cost / total * 100;
        else
            s.costPercent = statements.size() == 1 ? 100 : 0;
        if (s.nodes) s.nodes = withCostPercents(s.nodes.take(), s.cost);
    }
    return statements;
}

// The statements a direct scan reads; none when it leaves the text to the full reader.
template <typename Scanner>
std::optional<std::expected<std::vector<PlanStatement>, ShowPlanError>> scanned(Scanner& scanner,
                                                                                const QByteArray* document) {
    PlanParserDelegate handler(document);
    handler.readShare = [&scanner] { return scanner.readShare(); };
    for (bool reading = true; reading;) {
        switch (scanner.next()) {
        case PlanXmlToken::startElement: {
            const QStringView name = scanner.name();
            const El kind = elementKind(name);
            if (kind == El::other && !name.startsWith(u"Stmt")) {
                handler.startIgnored();
                break;
            }
            if (!handler.start(name, kind, scanner.attributes())) reading = false;
            break;
        }
        case PlanXmlToken::endElement:
            handler.end();
            break;
        case PlanXmlToken::endDocument:
            reading = false;
            break;
        case PlanXmlToken::unsupported:
            return std::nullopt;
        }
    }
    return finished(handler, QString());
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Where the root element of UTF-8 text starts after a mark, white space and an XML declaration,
// when that root is an unprefixed ShowPlanXML; none for any other start.
std::optional<qsizetype> plainRootStart(QByteArrayView text) {
    qsizetype i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < text.size() && isAsciiSpace(text[i]))
        ++i;
    qsizetype after = i;
    if (text.sliced(i).startsWith("<?xml")) {
        const qsizetype close = text.indexOf("?>", i);
        if (close < 0) return std::nullopt;
        i = after = close + 2;
        while (i < text.size() && isAsciiSpace(text[i]))
            ++i;
    }
    const QByteArrayView rest = text.sliced(i);
    if (!rest.startsWith("<ShowPlanXML")) return std::nullopt;
    if (rest.size() > 12 && rest[12] != '>' && rest[12] != '/' && !isAsciiSpace(rest[12]))
        return std::nullopt;
    return after;
}

// Why a text that isn't a plan's can't be read: a document type declaration before the root is
// refused for what it is (a showplan never has one, and its entities are never expanded), rather
// than reported as a missing root.
ShowPlanError notReadablePlan(QStringView text) {
    qsizetype afterDeclaration = 0;
    const qsizetype i = rootStart(text, &afterDeclaration);
    if (i >= 0 && text.mid(i).startsWith(u"<!DOCTYPE"))
        return ShowPlanError::malformed(u"document type declarations are not allowed"_s);
    return ShowPlanError::notAPlan();
}

} // namespace

bool isShowPlanXML(QStringView text) {
    qsizetype afterDeclaration = 0;
    const qsizetype i = rootStart(text, &afterDeclaration);
    if (i < 0) return false;
    const QStringView rest = text.mid(i);
    if (!rest.startsWith(u"<ShowPlanXML")) return rest.startsWith(u'<') && isPrefixedShowPlanRoot(rest);
    if (rest.size() == 12) return true;
    const QChar next = rest[12];
    return next == u'>' || next == u'/' || next.isSpace();
}

QString shortenNames(const QString& text) {
    return PlanRegex::shortenQualifiedNames(text);
}

std::optional<double> finiteNumber(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return PlanNumbers::finiteNumber(*text);
}

std::expected<std::vector<PlanStatement>, ShowPlanError> parse(const QString& text) {
    if (auto direct = parseDirect(text)) return std::move(*direct);
    return parseWithStreamReader(text);
}

std::optional<std::expected<std::vector<PlanStatement>, ShowPlanError>> parseDirect(const QString& text) {
    if (!isShowPlanXML(text)) return std::unexpected(notReadablePlan(text));
    qsizetype afterDeclaration = 0;
    rootStart(text, &afterDeclaration);
    const QStringView rest = QStringView(text).mid(afterDeclaration);
    PlanXmlScanner scanner(std::u16string_view(rest.utf16(), size_t(rest.size())));
    return scanned(scanner, nullptr);
}

std::expected<std::vector<PlanStatement>, ShowPlanError> parseUtf8(const QByteArray& utf8) {
    // The plain start the server writes (an optional mark and declaration, then the root) is read
    // from the bytes; any other start, and anything the scan leaves to the full reader, is read
    // from the text as parse() reads it, so both give the same statements or the same fault.
    if (const auto after = plainRootStart(utf8)) {
        PlanUtf8XmlScanner scanner(std::string_view(utf8.data() + *after, size_t(utf8.size() - *after)));
        if (auto direct = scanned(scanner, &utf8)) return std::move(*direct);
    }
    return parse(QString::fromUtf8(utf8));
}

std::expected<std::vector<PlanStatement>, ShowPlanError> parseWithStreamReader(const QString& text) {
    if (!isShowPlanXML(text)) return std::unexpected(notReadablePlan(text));
    qsizetype afterDeclaration = 0;
    rootStart(text, &afterDeclaration);

    QXmlStreamReader reader(QStringView(text).mid(afterDeclaration).toUtf8());
    reader.setNamespaceProcessing(true);
    PlanParserDelegate handler;
    const double characters = double(text.size() - afterDeclaration);
    handler.readShare = [&reader, characters] { return double(reader.characterOffset()) / characters; };
    std::vector<PlanXmlAttribute> attributes;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = reader.name();
            const El kind = elementKind(name);
            // Elements the handler ignores need only their place in the path.
            if (kind == El::other && !name.startsWith(u"Stmt")) {
                handler.startIgnored();
                continue;
            }
            attributes.clear();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                attributes.push_back({attribute.name(), attribute.value(), {}, {}});
            if (!handler.start(name, kind, attributes)) break;
        } else if (token == QXmlStreamReader::EndElement) {
            handler.end();
        } else if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            // Showplans never declare entities; a document that tries is not read further.
            reader.raiseError(u"document type declarations are not allowed"_s);
        }
    }
    QString error;
    if (reader.hasError()) {
        error = reader.errorString();
        if (error.isEmpty()) error = u"unknown error"_s;
    }
    return finished(handler, error);
}

PlanNode withCostPercents(PlanNode root, double statementCost) {
    // Each operator's own cost is its subtree cost less its inputs' subtree costs. The tree is
    // walked with an explicit stack and updated in place: no copies, no recursion.
    std::vector<PlanNode*> pending{&root};
    while (!pending.empty()) {
        PlanNode* node = pending.back();
        pending.pop_back();
        double childCost = 0;
        for (const PlanNode& child : node->children)
            childCost += child.estimatedCost;
        double own = node->estimatedCost - childCost;
        if (!(own >= 0)) own = 0;
        node->operatorCostPercent = statementCost > 0 ? own / statementCost * 100 : 0;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back(&*it);
    }
    return root;
}

} // namespace orvek::ShowPlan
