#include "SQLKit/ER/ERModel.h"
#include "TextKit/Unicode.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QSet<QString> lowered(const std::vector<KeyColumn>& columns) {
    QSet<QString> out;
    for (const KeyColumn& c : columns)
        out.insert(c.name.toLower());
    return out;
}

} // namespace

ERModel::ERModel(const std::vector<TableDetail>& details) {
    std::vector<std::pair<QString, size_t>> order; // id and input position
    order.reserve(details.size());
    for (size_t i = 0; i < details.size(); ++i)
        order.emplace_back(ERTable::makeId(details[i].schema, details[i].name), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return Unicode::codePointLess(a.first, b.first); });
    QSet<QString> ids;
    for (const auto& [id, i] : order) {
        if (ids.contains(id)) continue; // a second table of the same id: keep the first
        ids.insert(id);
        sourceTables.push_back(details[i]);
    }

    for (const TableDetail& t : sourceTables) {
        const QString id = ERTable::makeId(t.schema, t.name);
        const QSet<QString> primary = t.primaryKey ? lowered(t.primaryKey->columns) : QSet<QString>();
        QSet<QString> foreign;
        for (const ForeignKeyDetail& fk : t.foreignKeys)
            for (const QString& c : fk.columns)
                foreign.insert(c.toLower());
        ERTable table{id, t.schema, t.name, {}};
        for (const ColumnDetail& c : t.columns) {
            const QString lower = c.name.toLower();
            table.columns.push_back(
                ERColumn{c.name, c.type, c.isNullable, primary.contains(lower), foreign.contains(lower)});
        }
        tables.push_back(std::move(table));

        std::vector<QSet<QString>> uniqueSets;
        if (t.primaryKey) uniqueSets.push_back(primary);
        for (const KeyDetail& u : t.uniques)
            uniqueSets.push_back(lowered(u.columns));
        for (const IndexDetail& i : t.indexes)
            if (i.isUnique && !i.filter) uniqueSets.push_back(lowered(i.columns));

        for (const ForeignKeyDetail& fk : t.foreignKeys) {
            const QString parent = ERTable::makeId(fk.refSchema, fk.refTable);
            if (!ids.contains(parent)) continue;
            QSet<QString> fkColumns;
            for (const QString& c : fk.columns)
                fkColumns.insert(c.toLower());
            const bool one = std::any_of(uniqueSets.begin(), uniqueSets.end(), [&](const QSet<QString>& s) {
                return !s.isEmpty() && fkColumns.contains(s);
            });
            bool optional = false;
            for (const QString& c : fk.columns) {
                const auto column =
                    std::find_if(t.columns.begin(), t.columns.end(),
                                 [&](const ColumnDetail& d) { return d.name.toLower() == c.toLower(); });
                if (column == t.columns.end() || column->isNullable) {
                    optional = true;
                    break;
                }
            }
            relationships.push_back(ERRelationship{id + u'|' + fk.name, fk.name, id, fk.columns, parent,
                                                   fk.refColumns,
                                                   one ? ERCardinality::one : ERCardinality::many, optional});
        }
    }
    std::stable_sort(relationships.begin(), relationships.end(),
                     [](const ERRelationship& a, const ERRelationship& b) {
                         if (a.child != b.child) return Unicode::codePointLess(a.child, b.child);
                         return Unicode::codePointLess(a.name.toLower(), b.name.toLower());
                     });
    for (size_t i = 0; i < tables.size(); ++i)
        index.insert(tables[i].id, int(i));
}

std::optional<ERTable> ERModel::table(const QString& id) const {
    const auto it = index.constFind(id.toLower());
    if (it == index.constEnd()) return std::nullopt;
    return tables[size_t(*it)];
}

QSet<QString> ERModel::neighbourhood(const QString& given, int depth) const {
    const QString id = given.toLower();
    if (!index.contains(id)) return {};
    const int steps = std::clamp(depth, 1, 3);
    QSet<QString> result{id}, frontier{id};
    for (int step = 0; step < steps; ++step) {
        QSet<QString> next;
        for (const ERRelationship& r : relationships) {
            if (frontier.contains(r.child) && !result.contains(r.parent)) next.insert(r.parent);
            if (frontier.contains(r.parent) && !result.contains(r.child)) next.insert(r.child);
        }
        result.unite(next);
        frontier = std::move(next);
    }
    return result;
}

ERModel ERModel::restricted(const QSet<QString>& given) const {
    QSet<QString> ids;
    for (const QString& id : given)
        ids.insert(id.toLower());
    std::vector<TableDetail> kept;
    for (const TableDetail& t : sourceTables)
        if (ids.contains(ERTable::makeId(t.schema, t.name))) kept.push_back(t);
    return ERModel(kept);
}

} // namespace orvek
