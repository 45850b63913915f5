#pragma once
// Small values the SQLKit tests build again and again: cells, catalog columns and keys, compare
// options, and the data-edit fixtures read from disk. The batched build puts many test files in one
// translation unit, so a maker lives here once instead of as a file-local copy in each file.

#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataEdit/CellValue.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/SchemaCompare/SchemaCompareOptions.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace orvek::testing {

inline CellValue intCell(std::int64_t v) {
    return CellValue::ofInt(v);
}
inline CellValue doubleCell(double v) {
    return CellValue::ofDouble(v);
}
inline CellValue textCell(const QString& s) {
    return CellValue::ofText(s);
}
inline CellValue textCell(const char* s) {
    return CellValue::ofText(QString::fromUtf8(s));
}
inline const CellValue nullCell = CellValue::null();

// A catalog column; nullable unless told, as the catalog reads a column without NOT NULL.
inline ColumnDetail columnDetail(const QString& name, const QString& type, bool nullable = true) {
    ColumnDetail c;
    c.name = name;
    c.type = type;
    c.isNullable = nullable;
    return c;
}

// A key over the named columns, all ascending.
inline KeyDetail keyOver(const QStringList& names) {
    KeyDetail k;
    for (const QString& n : names)
        k.columns.push_back(KeyColumn{n, false});
    return k;
}

// A column as the schema snapshot for completion and diagnostics holds it.
inline SchemaColumn schemaColumn(const QString& name, const QString& type = QStringLiteral("int")) {
    return {name, type, false, false, false};
}

// Default compare options with one switch set.
inline SchemaCompareOptions optionsWith(bool SchemaCompareOptions::*field, bool value) {
    SchemaCompareOptions o;
    o.*field = value;
    return o;
}

// A file of tests/fixtures/dataedit, or a text naming the missing file so a comparison shows it.
inline QString dataEditFixture(const QString& name) {
    QFile f(QStringLiteral(ORVEK_FIXTURES_DIR "/dataedit/") + name);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing fixture ") + name + QStringLiteral(">");
    return QString::fromUtf8(f.readAll());
}

// An example text with its caret written as "|": the text without the mark, and where it stood.
struct Caret {
    QString text;
    qsizetype offset;
};
inline Caret caret(const QString& marked) {
    const qsizetype at = marked.indexOf(u'|');
    QString text = marked;
    text.remove(at, 1);
    return {text, at};
}

} // namespace orvek::testing
