/*
 * Turns a chosen candidate into a finished suggestion. A name is worked out first, from the
 * candidate, the naming settings and the names already taken; finish then copies the candidate's
 * fields, has costs describe the price of the index, and has the script written. Catalog data
 * sharpens the result but isn't required: row counts fall back to the plan, and the size estimate
 * is dropped when its inputs are lacking. A caller naming several suggestions must pass the names
 * it has already assigned, since nothing here remembers them.
 */
#include "SQLKit/Advisor/IndexAdvisor.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Plans/IndexNaming.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "TextKit/NumberText.h"
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexAdvisor {

namespace {

using Kind = IndexSuggestion::Kind;

// True when the suggestion carries on under an existing index's name. Both name and finish use
// this test, so the name kept and the index reported as replaced agree.
bool keepsTargetName(const Candidate& c) {
    return c.target && (c.kind == Kind::widenExisting || c.rebuildsPrimaryKey);
}

// The catalog's count wins. Without it the largest cardinality among the plan's operators on this
// table is used: 900 and 1000 give 1000. With neither the result is absent, which callers must
// tell from zero rows. `table` must be a normalized key, since keyOf's result is compared with it.
std::optional<double> tableRows(const QString& table, const Context& ctx) {
    if (const CatalogTable* entry = ctx.catalogTable(table); entry && entry->rowCount)
        return double(*entry->rowCount);
    std::optional<double> largest;
    for (const PlanNode* node : ctx.nodes)
        if (node->extras().tableCardinality && ctx.keyOf(*node) == table)
            largest = std::max(largest.value_or(*node->extras().tableCardinality),
                               *node->extras().tableCardinality);
    return largest;
}

QString rowText(double rows) {
    const QString count = PlanFormat::count(rows);
    return count + (count == u"1"_s ? u" row"_s : u" rows"_s);
}

} // namespace

QString name(const Candidate& c, const Context& ctx, const IndexNamingConfig& config,
             const QSet<QString>& assigned) {
    if (keepsTargetName(c)) return c.target->name;
    const QStringList parts = MissingIndex::parts(c.table);
    // A one-part name is taken to be in dbo. With more parts the first is the schema and the last
    // the table.
    QString schema = u"dbo"_s, table = c.table;
    if (parts.size() >= 2) {
        schema = parts.constFirst();
        table = parts.constLast();
    } else if (parts.size() == 1) {
        table = parts.constFirst();
    }
    const IndexNaming::Kind kind = c.kind == Kind::createClustered ? IndexNaming::Kind::clustered
                                   : c.isUnique                    ? IndexNaming::Kind::unique
                                                                   : IndexNaming::Kind::nonclustered;
    const CatalogTable* entry = ctx.catalogTable(c.table);
    // sharedNames holds lower-case table names, hence the lowering here. It catches a clash seen
    // in the plan even when the catalog entry is missing.
    const bool qualify = (entry && entry->nameIsShared) || ctx.sharedNames.contains(table.toLower());
    const QString base = IndexNaming::name(kind, schema, table, keyNames(c.keys), config, qualify);

    QSet<QString> taken = assigned;
    if (const auto* indexes = ctx.indexes(c.table))
        for (const ExistingIndex& index : *indexes)
            taken.insert(index.name);
    // Index names seen in the plan count as taken too, which helps most when there is no catalog
    // list to consult.
    for (const QString& used : ctx.planIndexNames(c.table))
        taken.insert(used);
    return IndexNaming::unique(base, taken);
}

// Units step by 1024, with whole numbers up to KB and one decimal from MB: 1572864 is 1.5 MB.
QString bytes(double size) {
    constexpr double kilo = 1024, mega = 1024 * 1024, giga = 1024.0 * 1024 * 1024;
    if (size < kilo) return PlanFormat::count(std::round(size)) + u" B"_s;
    if (size < mega) return PlanFormat::count(std::round(size / kilo)) + u" KB"_s;
    if (size < giga) return NumberText::fixed(size / mega, 1) + u" MB"_s;
    return NumberText::fixed(size / giga, 1) + u" GB"_s;
}

// Reads the suggestion rather than the candidate for its name, table, columns and `replaces`, so
// finish must have set those before calling.
QStringList costs(const Candidate& c, const IndexSuggestion& s, const Context& ctx) {
    const QString plain = s.plainTable();
    const QString bracketed = ObjectScripter::quote(s.name);
    const QStringList columns = keyNames(s.keys) + s.includes;
    const std::optional<double> rows = tableRows(s.table, ctx);
    QStringList texts;

    switch (s.kind) {
    case Kind::createClustered:
        if (s.rebuildsPrimaryKey)
            texts.append(
                u"Drops and re-adds the primary key "_s + bracketed + u" in one transaction: "_s + plain +
                u" is rewritten and locked while it runs, and its nonclustered indexes are rebuilt."_s);
        else
            texts.append(
                u"Builds by rewriting "_s + (rows ? u"all "_s + rowText(*rows) + u" of "_s : QString()) +
                plain + u" in "_s + keyList(s.keys) +
                u" order, and rebuilds its nonclustered indexes (they then point at the clustered key "
                u"instead of row IDs)."_s);
        break;
    case Kind::widenExisting: {
        // Only columns the target lacks count as growth: a target on A including B, widened to A,
        // B and C, grows by one. Without a target every column counts.
        const QStringList added =
            c.target ? minus(columns, keyNames(c.target->keys) + c.target->includes) : columns;
        texts.append(bracketed + u" grows by "_s + NumberText::integer(added.size()) +
                     (added.size() == 1 ? u" column"_s : u" columns"_s) + u": an UPDATE of "_s + list(added) +
                     u" also writes to it, and the rebuild locks "_s + plain + u" unless ONLINE = ON."_s);
        // The script says the same next to the rebuild; the cost is a reset of what it cannot restate.
        const QStringList unknown = c.target ? c.target->storage.unknown() : IndexStorageOptions().unknown();
        if (!unknown.isEmpty())
            texts.append(u"The catalog didn't give "_s + unknown.join(u", "_s) + u" of "_s + bracketed +
                         u": the rebuild resets them to the defaults unless the script restates them."_s);
        break;
    }
    case Kind::createNonclustered:
        // Up to four columns are listed by name; from five on only their number is given, to keep
        // the sentence short.
        texts.append(u"Every INSERT and DELETE on "_s + plain +
                     u" also writes this index, and so does an UPDATE of "_s +
                     (columns.size() > 4
                          ? u"any of its "_s + NumberText::integer(columns.size()) + u" columns"_s
                          : list(columns)) +
                     u"."_s);
        break;
    }

    if (s.kind != Kind::createClustered && rows) {
        if (const CatalogTable* entry = ctx.catalogTable(s.table)) {
            double width = 0;
            bool allFound = true;
            for (const QString& name : columns) {
                const CatalogColumn* column = entry->column(name);
                // One unknown column drops the whole estimate, since a sum without it would be too
                // low.
                if (!column) {
                    allFound = false;
                    break;
                }
                width += column->averageBytes();
            }
            if (allFound) {
                // Each index row also carries a row locator: the clustered key's columns, or 8
                // bytes when no clustered key is known. With int columns of 4 bytes for both the
                // index and the clustered key, a row takes 4 + 4 + 9 = 17 bytes, so 1000 rows come
                // to 17000 bytes, shown as 17 KB.
                const QStringList clustered = ctx.clusteredKeys(s.table);
                double locator = 0;
                if (clustered.isEmpty())
                    locator = 8;
                else
                    for (const QString& name : clustered)
                        if (const CatalogColumn* column = entry->column(name))
                            locator += column->averageBytes();
                const double rowBytes = locator + width + 9;
                texts.append(u"About "_s + bytes(*rows * rowBytes) + u" ("_s + rowText(*rows) +
                             u" \u00D7 about "_s + PlanFormat::count(std::round(rowBytes)) + u" bytes)."_s);
            }
        }
    }

    // A missing list means the table's indexes are unknown; an empty list means it was checked and
    // has none.
    if (ctx.indexes(s.table))
        texts.append(s.replaces ? u"Replaces "_s + ObjectScripter::quote(*s.replaces)
                                : u"Duplicates nothing existing"_s);
    else
        texts.append(u"Not checked against the database"_s);
    return texts;
}

IndexSuggestion finish(const Candidate& c, const QString& name, const Context& ctx) {
    IndexSuggestion s;
    s.table = c.table;
    s.database = c.database ? c.database : ctx.database(c.table);
    s.kind = c.kind;
    s.name = name;
    s.keys = c.keys;
    s.includes = c.includes;
    s.filter = c.filter;
    s.isUnique = c.isUnique;
    if (keepsTargetName(c)) s.replaces = c.target->name;
    s.rebuildsPrimaryKey = c.rebuildsPrimaryKey;
    s.benefit = c.benefit();
    s.confidence = c.confidence;
    s.sources = c.sources;
    s.nodeIDs = c.nodeIDs;
    // Steps are sorted afterwards while nodeIDs keep the candidate's order, so the two lists can't
    // be paired by position. An id without a step gives 0, which sorts before positive steps.
    for (const qint64 id : c.nodeIDs)
        s.steps.push_back(ctx.step(id));
    std::sort(s.steps.begin(), s.steps.end());
    s.reasons = c.reasons;
    s.hints = c.hints;
    // The candidate's own notes follow the computed costs.
    s.costs = costs(c, s, ctx) + c.notes;
    s.script = script(s, ctx.statement().text(), c.target);
    return s;
}

} // namespace orvek::IndexAdvisor
