/*
 * Turns result cells into text for copying and export: tab-separated text, CSV, JSON, INSERT
 * statements and HTML. All but the HTML writer are templates over their rows, so the same code
 * takes rows of values and rows of pointers through deref(). Cell wording starts at numberChars()
 * and text(), and each format adds its own quoting or escaping. The UTF-8 writers append to a
 * buffer of the caller, so an export can go on batch by batch. block() turns a grid selection into
 * the rows of pointers.
 */
#include "AppLogic/Results/ResultCopy.h"

#include "Persistence/JsonString.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Markup/MarkupFormat.h"
#include "TextKit/CsvText.h"
#include "TextKit/Unicode.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace orvek {

namespace {

// The two overloads let one template read a row of values and a row of pointers alike. A pointer
// must not be null; block() keeps to that by pointing at nullValue() or emptyString() where there
// is no cell.
const SQLValue& deref(const SQLValue& v) {
    return v;
}
const SQLValue& deref(const SQLValue* v) {
    return *v;
}

// Room for the longest number text: an exact number's 38 digits with its sign, point and a zero
// before the point.
constexpr std::size_t numberRoom = 64;

// Writes the number part of the cell text into `buf` (`numberRoom` long); returns the end.
char* numberChars(const SQLValue& value, char* buf, char* end) {
    if (value.kind() == SQLValue::Kind::int_) return std::to_chars(buf, end, value.toInt()).ptr;
    // Decimals and money show the server's digits, never a double's rounding of them.
    if (const QLatin1StringView exact = value.exactText(); !exact.isEmpty()) {
        // Cut to the buffer, so digits longer than expected cannot run past its end.
        const auto n = std::min<std::size_t>(std::size_t(exact.size()), std::size_t(end - buf));
        std::memcpy(buf, exact.data(), n);
        return buf + n;
    }
    const double d = value.toDouble();
    // Whole doubles below the bound are written as integers: 100000.0 reads 100000, where to_chars
    // on the double would pick the shorter 1e+05. The bound also keeps the cast within
    // std::int64_t, and the isfinite test keeps infinities and NaN away from it.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return std::to_chars(buf, end, std::int64_t(d)).ptr; // -0.0 reads 0
    return std::to_chars(buf, end, d).ptr;
}

constexpr char hexDigits[] = "0123456789ABCDEF";

QString bytesText(const QByteArray& bytes) {
    QString out;
    // Two characters for the prefix and two per byte, so the pointer below fills the string
    // exactly. The bytes 0A FF give 0x0AFF, and an empty value gives just 0x.
    out.resize(2 + bytes.size() * 2);
    QChar* p = out.data();
    *p++ = u'0';
    *p++ = u'x';
    for (char b : bytes) {
        *p++ = QLatin1Char(hexDigits[(uchar(b) >> 4) & 0xF]);
        *p++ = QLatin1Char(hexDigits[uchar(b) & 0xF]);
    }
    return out;
}

// Appends the cell text without a temporary for numbers, NULL and bytes.
void appendText(QString& out, const SQLValue& v) {
    switch (v.kind()) {
    case SQLValue::Kind::string:
        out += v.toString();
        return;
    case SQLValue::Kind::null:
        out += QLatin1StringView("NULL");
        return;
    case SQLValue::Kind::bytes:
        out += ResultCopy::text(v);
        return;
    default: {
        char buf[numberRoom];
        char* end = numberChars(v, buf, buf + sizeof buf);
        out += QLatin1StringView(buf, end - buf);
    }
    }
}

// Each tab, CR LF pair, line feed and carriage return from `from` on as one space: a line break of
// any kind inside a value or a column name would split its row in every reader of the text.
void flattenTsv(QString& out, qsizetype from) {
    // Works in place: the write position never gets ahead of the read position, because a CR LF
    // pair is read as two characters and written as one. The text a, CR, LF, b shrinks to a,
    // space, b, and the truncate cuts off what is left over.
    QChar* const begin = out.data() + from;
    QChar* const end = out.data() + out.size();
    QChar* to = begin;
    for (const QChar* p = begin; p != end; ++p) {
        if (*p == u'\r' && p + 1 != end && p[1] == u'\n') ++p;
        *to++ = (*p == u'\t' || *p == u'\n' || *p == u'\r') ? QChar(u' ') : *p;
    }
    out.truncate(to - out.data());
}

void appendTsvCell(QString& out, const SQLValue& v) {
    const qsizetype from = out.size();
    appendText(out, v);
    // Numbers, NULL and bytes contain no tab or line break, so only strings need the pass.
    if (v.kind() == SQLValue::Kind::string) flattenTsv(out, from);
}

// Quotes a name only when it holds a comma, a quote or a line break: total stays as it is, while
// a"b becomes "a""b".
QString csvHeaderName(const QString& name) {
    if (!name.contains(u',') && !name.contains(u'"') && !name.contains(u'\n') && !name.contains(u'\r'))
        return name;
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvField(const SQLValue& v) {
    switch (v.kind()) {
    case SQLValue::Kind::string:
        return ResultCopy::csvText(v.toString());
    case SQLValue::Kind::null:
        // NULL becomes an empty field, not the word NULL, which a text cell could hold as well.
        return {};
    default:
        return ResultCopy::text(v);
    }
}

QString sqlLiteral(const SQLValue& v) {
    switch (v.kind()) {
    case SQLValue::Kind::string:
        // Only strings become quoted literals. NULL and bytes go in bare, so the server reads a
        // null and a binary value rather than the words for them.
        return ObjectScripter::unicodeLiteral(v.toString());
    default:
        return ResultCopy::text(v);
    }
}

// A first guess at a block text's length, so a large copy grows its buffer a few times, not dozens.
template <class Rows>
qsizetype reserveFor(const Rows& rows, qsizetype perCell) {
    // front() needs a first row. The count takes one cell more than the row has as slack: 1000
    // rows of 4 cells at 10 characters each reserve 50,000.
    if (rows.empty()) return 0;
    return qsizetype(rows.size()) * qsizetype(rows.front().size() + 1) * perCell;
}

template <class Rows>
QString tsvOf(const std::vector<ResultColumn>& columns, const Rows& rows, bool header) {
    QString out;
    out.reserve(reserveFor(rows, 10));
    // Line feeds go between lines and not after the last one, so pasting the text elsewhere adds
    // no empty row. With a header the first data row needs one too, hence the reset below.
    bool first = true;
    if (header) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i) out += u'\t';
            // Only the name just added is flattened; the tabs already in out separate columns and
            // must stay.
            const qsizetype from = out.size();
            out += columns[i].name;
            flattenTsv(out, from);
        }
        first = false;
    }
    for (const auto& row : rows) {
        if (!first) out += u'\n';
        first = false;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += u'\t';
            appendTsvCell(out, deref(row[i]));
        }
    }
    return out;
}

template <class Rows>
QString csvOf(const std::vector<ResultColumn>& columns, const Rows& rows) {
    QString out;
    out.reserve(reserveFor(rows, 12));
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i) out += u',';
        out += csvHeaderName(columns[i].name);
    }
    // The header line is written even when there are no rows, and each line ends in CR LF, the
    // last one included.
    out += QStringLiteral("\r\n");
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += u',';
            out += csvField(deref(row[i]));
        }
        out += QStringLiteral("\r\n");
    }
    return out;
}

void appendJsonString(QString& out, QStringView text) {
    JsonString::append(out, text);
}

// JSON as QJsonDocument's indented form writes it (four spaces a level, "key": value), but with
// every column, in column order, and straight into UTF-8 a row at a time.
void appendJsonString(QByteArray& out, QStringView text) {
    JsonString::appendUtf8(out, text);
}

void appendJsonValue(QByteArray& out, const SQLValue& v) {
    switch (v.kind()) {
    case SQLValue::Kind::int_: {
        // A 64-bit integer takes at most 20 characters with its sign, so to_chars cannot run out
        // of room.
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v.toInt()).ptr - buf);
        return;
    }
    case SQLValue::Kind::double_: {
        // Decimals and money keep the server's digits, as in the grid.
        if (const QLatin1StringView exact = v.exactText(); !exact.isEmpty()) {
            out.append(exact.data(), exact.size());
            return;
        }
        const double d = v.toDouble();
        if (!std::isfinite(d)) {
            out += "null"; // JSON has no infinities
        } else if (d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0) {
            // Up to the limit tested above, a whole double converts to std::int64_t exactly, so
            // 3.0 is written as 3.
            char buf[24];
            out.append(buf, std::to_chars(buf, buf + sizeof buf, std::int64_t(d)).ptr - buf);
        } else {
            // The shortest digits that read back as the same double, so 0.1 stays 0.1.
            out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        }
        return;
    }
    case SQLValue::Kind::string:
        return appendJsonString(out, v.toString());
    case SQLValue::Kind::bytes:
        return appendJsonString(out, ResultCopy::text(v));
    case SQLValue::Kind::null:
        out += "null";
        return;
    }
}

// Writes one object, and first decides whether a comma closes the one before it. The keys must
// stand in the order of the row's cells and already carry indent, quotes and colon, as jsonKeys()
// makes them. A row shorter than the keys gives only the cells it has, and cells past the last key
// are left out.
template <class Row>
void appendJsonRowOf(QByteArray& out, const std::vector<QByteArray>& keys, const Row& row, bool first) {
    out += first ? "\n    {\n" : ",\n    {\n";
    const size_t n = std::min(keys.size(), row.size());
    for (size_t i = 0; i < n; ++i) {
        if (i) out += ",\n";
        out += keys[i];
        appendJsonValue(out, deref(row[i]));
    }
    out += n ? "\n    }" : "    }";
}

template <class Rows>
QString jsonOf(const std::vector<ResultColumn>& columns, const Rows& rows) {
    // Built once for all rows, since finding distinct names compares the columns with each other.
    const std::vector<QByteArray> keys = ResultCopy::jsonKeys(columns);
    QByteArray out = "[";
    bool first = true;
    for (const auto& row : rows) {
        appendJsonRowOf(out, keys, row, first);
        first = false;
    }
    out += "\n]";
    return QString::fromUtf8(out);
}

// The name a column takes in an INSERT's column list. The server refuses an empty quoted name ([]), so
// an unnamed column (an expression without an alias) is named by its position, Column1 for the first,
// with a suffix when a named column already has that name.
QString insertColumnName(const std::vector<ResultColumn>& columns, size_t index) {
    if (!columns[index].name.isEmpty()) return columns[index].name;
    const auto taken = [&](const QString& candidate) {
        return std::any_of(columns.begin(), columns.end(), [&](const ResultColumn& c) {
            return c.name.compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    const QString base = QStringLiteral("Column") + QString::number(index + 1);
    QString name = base;
    // With another column named column2, the unnamed second column becomes Column2_2. The loop
    // ends because a finite list of columns can take only so many suffixes.
    for (int n = 2; taken(name); ++n)
        name = base + u'_' + QString::number(n);
    return name;
}

// Each column's name, distinct: an unnamed column is named as in an INSERT's column list, and a
// name met again (in any case) takes the first free suffix "_2", "_3", ... as there.
std::vector<QString> distinctColumnNames(const std::vector<ResultColumn>& columns) {
    std::vector<QString> out;
    out.reserve(columns.size());
    // Holds case-folded names, so that a lookup ignores case just as the comparison with the
    // column names does.
    QSet<QString> chosen;
    // Looks at the names still to come as well as those already given: for a, A and a_2 the second
    // column becomes A_3, so that the third can keep a_2.
    const auto taken = [&](const QString& candidate) {
        return chosen.contains(candidate.toCaseFolded()) ||
               std::any_of(columns.begin(), columns.end(), [&](const ResultColumn& c) {
                   return c.name.compare(candidate, Qt::CaseInsensitive) == 0;
               });
    };
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString base = insertColumnName(columns, i);
        QString name = base;
        // Asks only for names already given out. taken() would find the column's own name in the
        // list and put a suffix on every named column.
        if (chosen.contains(base.toCaseFolded()))
            for (int n = 2; taken(name = base + u'_' + QString::number(n)); ++n) {
            }
        chosen.insert(name.toCaseFolded());
        out.push_back(name);
    }
    return out;
}

template <class Rows>
QString insertsOf(const QString& table, const std::vector<ResultColumn>& columns, const Rows& rows) {
    // One statement is written for each row, all with the same head, so the column list is built
    // just once. The table text goes in as given and must already be quoted where it needs to be.
    QString list;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i) list += QStringLiteral(", ");
        list += ObjectScripter::quote(insertColumnName(columns, i));
    }
    const QString head =
        QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + list + QStringLiteral(") VALUES (");
    QString out;
    bool first = true;
    for (const auto& row : rows) {
        if (!first) out += u'\n';
        first = false;
        out += head;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += QStringLiteral(", ");
            out += sqlLiteral(deref(row[i]));
        }
        out += QStringLiteral(");");
    }
    return out;
}

// Static, so the pointers that block() stores stay valid after it returns, and any number of cells
// can share the one value.
const SQLValue& nullValue() {
    static const SQLValue value;
    return value;
}
const SQLValue& emptyString() {
    static const SQLValue value = SQLValue::fromString(QString());
    return value;
}

} // namespace

// The wording of a cell that the other formats build on. PendingEdits also compares values by this
// text, so a change here alters which edits count as leaving a cell as loaded.
QString ResultCopy::text(const SQLValue& value) {
    switch (value.kind()) {
    case SQLValue::Kind::string:
        return value.toString();
    case SQLValue::Kind::null:
        return QStringLiteral("NULL");
    case SQLValue::Kind::bytes:
        return bytesText(value.toBytes());
    default: {
        char buf[numberRoom];
        char* end = numberChars(value, buf, buf + sizeof buf);
        return QString::fromLatin1(buf, end - buf);
    }
    }
}

// Gives the same characters as text(), but as UTF-8 and without a temporary string for numbers,
// NULL and bytes. The two have to change together, or an exported value would read differently
// from a copied one.
void ResultCopy::appendUtf8(const SQLValue& value, QByteArray& out) {
    switch (value.kind()) {
    case SQLValue::Kind::string:
        out += value.toString().toUtf8();
        return;
    case SQLValue::Kind::null:
        out += "NULL";
        return;
    case SQLValue::Kind::bytes: {
        const QByteArray& b = value.toBytes();
        const qsizetype at = out.size();
        // Grows the buffer once by the exact length. The write pointer is taken only afterwards,
        // since resizing may move the data.
        out.resize(at + 2 + b.size() * 2);
        char* p = out.data() + at;
        *p++ = '0';
        *p++ = 'x';
        for (char c : b) {
            *p++ = hexDigits[(uchar(c) >> 4) & 0xF];
            *p++ = hexDigits[uchar(c) & 0xF];
        }
        return;
    }
    default: {
        char buf[numberRoom];
        char* end = numberChars(value, buf, buf + sizeof buf);
        out.append(buf, end - buf);
    }
    }
}

// Adds one bare JSON value to a string. Bytes go in as a quoted 0x text, because JSON has no
// binary type.
void ResultCopy::appendJsonValue(QString& out, const SQLValue& value) {
    switch (value.kind()) {
    case SQLValue::Kind::string:
        appendJsonString(out, value.toString());
        return;
    case SQLValue::Kind::bytes:
        appendJsonString(out, text(value));
        return;
    case SQLValue::Kind::null:
        out += QLatin1StringView("null");
        return;
    case SQLValue::Kind::double_:
        // JSON has no infinities nor NaN.
        if (!std::isfinite(value.toDouble())) {
            out += QLatin1StringView("null");
            return;
        }
        if (const QLatin1StringView exact = value.exactText(); !exact.isEmpty()) {
            out += exact; // the server's digits, which a double would round
            return;
        }
        break;
    case SQLValue::Kind::int_:
        break;
    }
    // Whole doubles get no integer form here: to_chars picks the shorter notation, 1e+05 for
    // 100000.0, which is a JSON number as well.
    char buf[numberRoom];
    const char* end = value.kind() == SQLValue::Kind::int_
                          ? std::to_chars(buf, buf + sizeof buf, value.toInt()).ptr
                          : std::to_chars(buf, buf + sizeof buf, value.toDouble()).ptr;
    out += QLatin1StringView(buf, end - buf);
}

// The first character after the outer whitespace decides which formatter is tried. When that one
// gives nothing, the text comes back as it was passed in, outer whitespace included.
QString ResultCopy::pretty(const QString& text) {
    const QStringView trimmed = Unicode::trimmedWhitespaceAndLineBreaks(text);
    if (trimmed.startsWith(u'{') || trimmed.startsWith(u'[')) {
        if (auto json = MarkupFormat::prettyJSON(trimmed)) return *json;
    }
    if (trimmed.startsWith(u'<')) {
        if (auto xml = MarkupFormat::prettyXML(trimmed)) return *xml;
    }
    return text;
}

// csvText straight into UTF-8, with no temporary text: the export writes millions of these.
void ResultCopy::appendCsvField(QByteArray& out, QStringView text) {
    const qsizetype at = out.size();
    out.resize(at + 3 * text.size() + 3); // a UTF-16 unit takes at most 3 bytes, a doubled quote 2
    char* p = out.data() + at;
    *p++ = '"';
    // The apostrophe goes inside the quotes as part of the field. Together with the two quotes it
    // accounts for the 3 extra bytes reserved above.
    if (CsvText::needsApostrophe(text)) *p++ = '\'';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        // ASCII is copied as it is, with a quote written twice: a"b becomes "a""b".
        if (c < 0x80) {
            if (c == u'"') *p++ = '"';
            *p++ = char(c);
            continue;
        }
        // A surrogate pair uses up two units and becomes one code point, D83D DE00 giving U+1F600
        // in 4 bytes, fewer than the 6 reserved for it. A surrogate on its own has no UTF-8 form
        // and is replaced by U+FFFD.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        // The branches write all bytes but the last, and the line after them adds the low six bits
        // for every length. U+00E9 gives C3 A9 and U+20AC gives E2 82 AC.
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = char(0x80 | (c & 0x3F));
    }
    *p++ = '"';
    // Drops the reserved bytes that were not needed; until here the size of out is only an upper
    // bound.
    out.resize(p - out.data());
}

QString ResultCopy::csvText(QStringView text) {
    return CsvText::field(text);
}

// The overload pairs from here on differ only in the row type they hand to the template: rows that
// own their values, or rows of pointers as block() makes them.
QString ResultCopy::tsv(const std::vector<ResultColumn>& c, const ResultRows& r, bool h) {
    return tsvOf(c, r, h);
}
QString ResultCopy::tsv(const std::vector<ResultColumn>& c, const ResultRowRefs& r, bool h) {
    return tsvOf(c, r, h);
}
QString ResultCopy::csv(const std::vector<ResultColumn>& c, const ResultRows& r) {
    return csvOf(c, r);
}
QString ResultCopy::csv(const std::vector<ResultColumn>& c, const ResultRowRefs& r) {
    return csvOf(c, r);
}
// Makes the part of each line that stands before the value, so a row writer only copies it: a
// column id gives eight spaces, "id", a colon and a space. The names are made distinct because
// many JSON readers keep just one of two equal keys in an object.
std::vector<QByteArray> ResultCopy::jsonKeys(const std::vector<ResultColumn>& columns) {
    std::vector<QByteArray> out;
    for (const QString& name : distinctColumnNames(columns)) {
        QByteArray key = "        ";
        appendJsonString(key, name);
        key += ": ";
        out.push_back(std::move(key));
    }
    return out;
}

// For writing an array piece by piece. The caller adds the opening and closing brackets, as
// jsonOf() does, and passes first as true for the first row alone; otherwise the commas between
// the objects come out wrong.
void ResultCopy::appendJsonRowUtf8(QByteArray& out, const std::vector<QByteArray>& keys, const ResultRow& row,
                                   bool first) {
    appendJsonRowOf(out, keys, row, first);
}

QString ResultCopy::json(const std::vector<ResultColumn>& c, const ResultRows& r) {
    return jsonOf(c, r);
}
QString ResultCopy::json(const std::vector<ResultColumn>& c, const ResultRowRefs& r) {
    return jsonOf(c, r);
}
QString ResultCopy::inserts(const QString& t, const std::vector<ResultColumn>& c, const ResultRows& r) {
    return insertsOf(t, c, r);
}
QString ResultCopy::inserts(const QString& t, const std::vector<ResultColumn>& c, const ResultRowRefs& r) {
    return insertsOf(t, c, r);
}

void ResultCopy::appendCsvUtf8(const std::vector<ResultColumn>& columns, std::span<const ResultRow> rows,
                               QByteArray& out) {
    appendCsvHeaderUtf8(columns, out);
    // Calling front() on an empty span is undefined, hence the test. The size is only a guess to
    // save reallocations, and the buffer still grows when the rows need more.
    if (!rows.empty()) out.reserve(out.size() + qsizetype(rows.size() * (rows.front().size() + 1) * 18));
    appendCsvRowsUtf8(rows, out);
}

// Ends its line like the row writer does, so a caller can write the header once and then add any
// number of batches with appendCsvRowsUtf8().
void ResultCopy::appendCsvHeaderUtf8(const std::vector<ResultColumn>& columns, QByteArray& out) {
    QString header;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i) header += u',';
        header += csvHeaderName(columns[i].name);
    }
    out += header.toUtf8();
    out += "\r\n";
}

void ResultCopy::appendCsvRowsUtf8(std::span<const ResultRow> rows, QByteArray& out) {
    for (const ResultRow& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += ',';
            const SQLValue& v = row[i];
            switch (v.kind()) {
            case SQLValue::Kind::string:
                appendCsvField(out, v.toString());
                break;
            // A null leaves the field empty and without quotes, while an empty string is written
            // with them, so the two can still be told apart in the output.
            case SQLValue::Kind::null:
                break;
            default:
                appendUtf8(v, out);
            }
        }
        out += "\r\n";
    }
}

// Gives one line for each row. A row too short for the column leaves an empty line, so the lines
// still match the rows. When no row reaches the column, the result is empty rather than a run of
// line breaks.
QString ResultCopy::column(std::int64_t index, const ResultRows& rows) {
    if (index < 0) return {};
    const auto reaches = [&](const ResultRow& r) { return std::int64_t(r.size()) > index; };
    if (std::none_of(rows.begin(), rows.end(), reaches)) return {};
    QString out;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) out += u'\n';
        if (!reaches(rows[i])) continue;
        QString t = text(rows[i][size_t(index)]);
        t.replace(u'\t', u' ');
        // Has to come before the single characters, or a CR LF pair would turn into two spaces.
        t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        t.replace(u'\n', u' ');
        t.replace(u'\r', u' ');
        out += t;
    }
    return out;
}

namespace {
// HTML-escapes into `out` without a temporary per cell.
void appendHtml(QString& out, QStringView text) {
    // Copies the stretches between special characters whole. start marks the first character not
    // yet written, and the line after the loop adds the tail, which is the entire text when
    // nothing needed escaping.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* entity = c == u'<'   ? "&lt;"
                             : c == u'>' ? "&gt;"
                             : c == u'&' ? "&amp;"
                             : c == u'"' ? "&quot;"
                                         : nullptr;
        if (!entity) continue;
        out += text.mid(start, i - start);
        out += QLatin1StringView(entity);
        start = i + 1;
    }
    out += text.mid(start);
}
} // namespace

QString ResultCopy::html(const std::vector<ResultColumn>& columns, const ResultRowRefs& rows, bool header) {
    QString out;
    out.reserve(reserveFor(rows, 24));
    out += QLatin1StringView("<table>");
    if (header) {
        out += QLatin1StringView("<tr>");
        for (const ResultColumn& c : columns) {
            out += QLatin1StringView("<th>");
            appendHtml(out, c.name);
            out += QLatin1StringView("</th>");
        }
        out += QLatin1StringView("</tr>");
    }
    for (const auto& row : rows) {
        out += QLatin1StringView("<tr>");
        for (const SQLValue* v : row) {
            out += QLatin1StringView("<td>");
            if (v->kind() == SQLValue::Kind::string)
                appendHtml(out, v->toString());
            else
                appendText(out, *v); // numbers, bytes and NULL hold nothing to escape
            out += QLatin1StringView("</td>");
        }
        out += QLatin1StringView("</tr>");
    }
    out += QLatin1StringView("</table>");
    return out;
}

// Resolves a selection to pointers and copies no cell values, so the rows that row() returns must
// stay alive and in place for as long as the block is used. The selection counts columns as
// displayed; modelColumn turns each into its position within a row. An empty selection gives an
// empty block.
ResultBlock ResultCopy::block(const GridCellSelection& selection, const std::vector<ResultColumn>& columns,
                              const std::function<const ResultRow*(std::int64_t)>& row,
                              const std::function<std::int64_t(std::int64_t)>& modelColumn) {
    ResultBlock out;
    if (selection.isEmpty()) return out;
    const std::vector<std::int64_t> displayColumns = selection.columns();
    std::vector<std::int64_t> model(displayColumns.size());
    for (size_t i = 0; i < displayColumns.size(); ++i) {
        model[i] = modelColumn(displayColumns[i]);
        if (model[i] >= 0 && model[i] < std::int64_t(columns.size()))
            out.columns.push_back(columns[size_t(model[i])]);
    }
    // Gaps read as an empty string; the visit fills in every selected cell once, row-major.
    out.rows.assign(size_t(selection.blockRowCount()),
                    std::vector<const SQLValue*>(displayColumns.size(), &emptyString()));
    std::int64_t lastRow = -1;
    const ResultRow* current = nullptr;
    selection.visitBlock(displayColumns, [&](size_t line, size_t i, GridCell cell) {
        // The cells come row by row, so remembering the last row asks row() once for each row
        // instead of once for each cell.
        if (cell.row != lastRow) {
            current = row(cell.row);
            lastRow = cell.row;
        }
        // A selected cell with no value behind it, because the row is missing or too short, reads
        // as NULL. A cell in a gap of the selection is not visited and keeps the empty string.
        const std::int64_t m = model[i];
        out.rows[line][i] =
            current && m >= 0 && m < std::int64_t(current->size()) ? &(*current)[size_t(m)] : &nullValue();
    });
    return out;
}

ResultBlock ResultCopy::block(const GridCellSelection& selection, const std::vector<ResultColumn>& columns,
                              const ResultRows& rows,
                              const std::function<std::int64_t(std::int64_t)>& modelColumn) {
    return block(
        selection, columns,
        [&](std::int64_t r) -> const ResultRow* {
            // An index outside the rows gives nullptr, which the overload above turns into NULL
            // cells instead of reading past the end.
            return r >= 0 && r < std::int64_t(rows.size()) ? &rows[size_t(r)] : nullptr;
        },
        modelColumn);
}

} // namespace orvek

namespace orvek {
// Takes a stretch of adjacent rows without copying them. jsonOf() sits in this file's unnamed
// namespace, so a function that uses it has to be defined here.
QString ResultCopy::json(const std::vector<ResultColumn>& c, std::span<const ResultRow> r) {
    return jsonOf(c, r);
}
} // namespace orvek
