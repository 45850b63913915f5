#pragma once
// Which tables an ER diagram shows: the neighbourhood of one table, a chosen set, or all.

#include <QSet>
#include <QString>

namespace orvek {

struct ERScope {
    enum class Case { neighbourhood, tables, all };
    Case kind = Case::all;
    QString root;      // neighbourhood: a table id (lower-cased schema.name)
    int depth = 1;     // neighbourhood: relationship steps
    QSet<QString> ids; // tables

    static ERScope neighbourhood(QString root, int depth) {
        return {Case::neighbourhood, std::move(root), depth, {}};
    }
    static ERScope tables(QSet<QString> ids) { return {Case::tables, {}, 1, std::move(ids)}; }
    static ERScope all() { return {}; }

    // Same case and equal payloads.
    bool operator==(const ERScope& o) const {
        if (kind != o.kind) return false;
        switch (kind) {
        case Case::neighbourhood:
            return root == o.root && depth == o.depth;
        case Case::tables:
            return ids == o.ids;
        case Case::all:
            break;
        }
        return true;
    }
};

} // namespace orvek
