/*
 * Reads single result rows by column name and folds them into the keys, indexes and foreign keys
 * of a TableDetail. An index goes through from on its first row, add on each of its rows, that
 * first one included, and finish once at the end. Foreign keys need no accumulator, because the
 * detail itself is searched for the key that a row continues. Both ways append in arrival order,
 * so the statement's ORDER BY decides the column order.
 */
#include "AppLogic/Catalog/CatalogRows.h"

#include <algorithm>
#include <charconv>

namespace orvek::CatalogRows {

using namespace Qt::Literals::StringLiterals;

bool flag(const SQLRow& row, QStringView column) {
    return row.value(column).intValue() == 1;
}

std::optional<QString> text(const SQLRow& row, QStringView column) {
    return row.value(column).stringValue();
}

std::optional<std::int64_t> integer(const SQLRow& row, QStringView column) {
    return row.value(column).intValue();
}

QString decimal(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminator,
    // so the length is passed on explicitly.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

QString trimmedBlanks(QString text) {
    qsizetype from = 0, to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}

IndexAccumulator IndexAccumulator::from(const SQLRow& row) {
    IndexAccumulator a;
    a.name = text(row, u"name").value_or(QString());
    a.pk = flag(row, u"pk");
    a.uq = flag(row, u"uq");
    a.unique = flag(row, u"isunique");
    // In sys.indexes type 1 is a clustered index and type 2 a nonclustered one.
    a.clustered = integer(row, u"itype") == 1;
    a.filter = text(row, u"filter");
    return a;
}

void IndexAccumulator::add(const SQLRow& row, const QString& column) {
    if (flag(row, u"included"))
        included.append(column);
    else
        keys.push_back(KeyColumn{column, flag(row, u"descending")});
}

void IndexAccumulator::finish(TableDetail& detail) const {
    // Only a plain index keeps its included columns and filter; for the two kinds of key they are
    // dropped.
    if (pk)
        detail.primaryKey = KeyDetail{name, KeyDetail::Kind::primaryKey, clustered, keys};
    else if (uq)
        detail.uniques.push_back(KeyDetail{name, KeyDetail::Kind::unique, clustered, keys});
    else
        detail.indexes.push_back(IndexDetail{name, unique, clustered, keys, included, filter});
}

void addForeignKeyColumn(const SQLRow& row, TableDetail& detail) {
    const auto name = text(row, u"name");
    if (!name) return;
    const QString from = text(row, u"fc").value_or(QString());
    const QString to = text(row, u"rc").value_or(QString());
    auto it = std::find_if(detail.foreignKeys.begin(), detail.foreignKeys.end(),
                           [&](const ForeignKeyDetail& k) { return k.name == *name; });
    // Columns pair up by position: rows a to x and b to y give {a, b} and {x, y}. The referenced
    // table and the actions come from the first row alone.
    if (it != detail.foreignKeys.end()) {
        it->columns.append(from);
        it->refColumns.append(to);
        return;
    }
    detail.foreignKeys.push_back(ForeignKeyDetail{*name,
                                                  {from},
                                                  text(row, u"rs").value_or(u"dbo"_s),
                                                  text(row, u"rt").value_or(QString()),
                                                  {to},
                                                  text(row, u"ondelete").value_or(u"NO_ACTION"_s),
                                                  text(row, u"onupdate").value_or(u"NO_ACTION"_s)});
}

} // namespace orvek::CatalogRows
