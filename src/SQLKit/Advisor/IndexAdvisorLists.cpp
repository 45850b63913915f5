#include "SQLKit/Advisor/IndexAdvisorLists.h"

#include "SQLKit/Advisor/IndexAdvisorContext.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "TextKit/NumberText.h"
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexAdvisor {

bool sameColumn(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool containsColumn(const QStringList& names, const QString& name) {
    for (const QString& n : names)
        if (sameColumn(n, name)) return true;
    return false;
}

QStringList keyNames(const std::vector<IndexKey>& keys) {
    QStringList names;
    for (const IndexKey& key : keys)
        names.append(key.name);
    return names;
}

std::vector<IndexKey> ascending(const QStringList& names) {
    std::vector<IndexKey> keys;
    for (const QString& name : names)
        keys.push_back({name, false});
    return keys;
}

QStringList unique(const QStringList& names) {
    QStringList kept;
    for (const QString& name : names)
        if (!containsColumn(kept, name)) kept.append(name);
    return kept;
}

std::vector<qint64> uniqueIDs(const std::vector<qint64>& ids) {
    std::vector<qint64> kept;
    for (const qint64 id : ids)
        if (std::find(kept.begin(), kept.end(), id) == kept.end()) kept.push_back(id);
    return kept;
}

QStringList minus(const QStringList& names, const QStringList& less) {
    QStringList kept;
    for (const QString& name : names)
        if (!containsColumn(less, name)) kept.append(name);
    return kept;
}

QStringList keyable(const QStringList& names, const QString& table, const Context& ctx) {
    const CatalogTable* entry = ctx.catalogTable(table);
    QStringList kept;
    for (const QString& name : names) {
        const CatalogColumn* column = entry ? entry->column(name) : nullptr;
        if (!column || !column->isLOB()) kept.append(name);
    }
    return kept;
}

bool isPrefix(const std::vector<IndexKey>& prefix, const std::vector<IndexKey>& keys, bool directions) {
    if (prefix.size() > keys.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (!sameColumn(prefix[i].name, keys[i].name)) return false;
        if (directions && prefix[i].descending != keys[i].descending) return false;
    }
    return true;
}

QString list(const QStringList& names) {
    QStringList written;
    for (const QString& name : names)
        written.append(ObjectScripter::quote(name));
    return written.join(u", "_s);
}

QString keyList(const std::vector<IndexKey>& keys) {
    QStringList written;
    for (const IndexKey& key : keys)
        written.append(key.scripted());
    return written.join(u", "_s);
}

QString readPhrase(const PlanNode& node, double read) {
    QString text = u"reads "_s;
    if (node.extras().tableCardinality &&
        std::fabs(read - *node.extras().tableCardinality * executions(node)) < 0.5)
        text += u"all "_s;
    const QString count = PlanFormat::count(read);
    return text + count + (count == u"1"_s ? u" row"_s : u" rows"_s);
}

TrimmedIncludes trimIncludes(const QStringList& names, const QString& table, const Context& ctx,
                             qint64 step) {
    TrimmedIncludes result;
    const CatalogTable* entry = ctx.catalogTable(table);
    QStringList wide;
    if (entry)
        for (const QString& name : names)
            if (const CatalogColumn* column = entry->column(name); column && column->isWide())
                wide.append(name);
    result.kept = names;
    if (!wide.isEmpty()) {
        result.kept = minus(names, wide);
        const bool one = wide.size() == 1;
        result.reasons.append(list(wide) + (one ? u" is"_s : u" are"_s) +
                              u" too wide to include (LOB or over "_s + NumberText::integer(wideColumnBytes) +
                              u" bytes), so "_s + (one ? u"it is"_s : u"they are"_s) +
                              u" still looked up."_s);
    }
    if (result.kept.size() > maxIncludes) {
        result.reasons.append(
            u"Step "_s + NumberText::integer(step) + u" needs "_s + NumberText::integer(result.kept.size()) +
            u" columns besides the keys; only the first "_s + NumberText::integer(maxIncludes) +
            u" are included (INCLUDE), so the rest still need a lookup."_s);
        result.kept = result.kept.mid(0, maxIncludes);
    }
    return result;
}

} // namespace orvek::IndexAdvisor
