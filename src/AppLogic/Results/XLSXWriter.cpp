#include "AppLogic/Results/XLSXWriter.h"

#include "AppLogic/Results/SQLDateText.h"
#include "AppLogic/Results/ZipBuilder.h"
#include "TextKit/Unicode.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace orvek {

namespace {

constexpr char xlsxDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr char xlsxMainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char xlsxRelationshipsNamespace[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char xlsxPackageRelationships[] = "http://schemas.openxmlformats.org/package/2006/relationships";

QString grouped(std::int64_t n) {
    const QLocale user;
    const QLocale locale = user.language() == QLocale::C ? QLocale(QLocale::English) : user;
    return locale.toString(qlonglong(n));
}

bool isXlsxHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

void appendXlsxEscape(QByteArray& out, unsigned value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    char buf[7] = {'_', 'x', 0, 0, 0, 0, '_'};
    for (int i = 0; i < 4; ++i)
        buf[2 + i] = hex[(value >> (12 - 4 * i)) & 0xF];
    out.append(buf, 7);
}

// The cell styles: indices into the styles part's cellXfs.
enum XlsxStyle {
    xlsxPlain = 0,
    xlsxHeaderStyle = 1,
    xlsxDate = 2,
    xlsxDateTime = 3,
    xlsxDateTimeFraction = 4,
    xlsxTime = 6,
    xlsxFormulaLook = 7,
    xlsxBigInteger = 8,
    // Decimal and money cells: style xlsxScaled + s shows s digits after the point ("0.00" for 2),
    // so -12.50 reads -12.50 and not -12.5. Scales run from 1 to the server's largest, 38.
    xlsxScaled = 8
};
constexpr int xlsxMaxScale = 38;
constexpr int xlsxScaledFormats = 168; // numFmtId of scale s: xlsxScaledFormats + s
// A double holds any decimal of this many significant digits and gives the same digits back.
constexpr int xlsxExactDigits = 15;

int xlsxDateStyle(XLSXDateKind kind) {
    switch (kind) {
    case XLSXDateKind::date:
        return xlsxDate;
    case XLSXDateKind::dateTime:
        return xlsxDateTime;
    case XLSXDateKind::dateTimeFraction:
        return xlsxDateTimeFraction;
    case XLSXDateKind::time:
        return xlsxTime;
    }
    return xlsxPlain;
}

bool looksLikeFormula(QStringView text) {
    for (QChar c : text) {
        if (c == u' ') continue;
        return c == u'+' || c == u'-' || c == u'=' || c == u'@';
    }
    return false;
}

qsizetype utf8Length(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                 QChar::isLowSurrogate(text[i + 1].unicode()))
            n += 4, ++i;
        else
            n += 3;
    }
    return n;
}

// The significant digits of a decimal's text (an optional "-", digits, an optional "." and digits):
// from its first non-zero digit to its last, so 0.0000000001 has one and 1000.00 has one.
int significantDigits(QLatin1StringView text) {
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i].toLatin1();
        if (c < '1' || c > '9') continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) return 0;
    const qsizetype point = text.indexOf(u'.');
    const bool spansPoint = point > first && point < last;
    return int(last - first + 1 - (spansPoint ? 1 : 0));
}

// The digits after the point.
int scaleOf(QLatin1StringView text) {
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// The digits before the point, leading zeros not counted.
qsizetype integerDigits(QLatin1StringView text) {
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    while (i < text.size() && text[i] == u'0')
        ++i;
    const qsizetype point = text.indexOf(u'.');
    return std::max<qsizetype>((point < 0 ? text.size() : point) - i, 0);
}

// A serial number as the shortest text that reads back as the same double, an integral one with a
// trailing ".0".
void appendSerial(QByteArray& out, double serial) {
    char buf[40];
    char* end = std::to_chars(buf, buf + sizeof buf, serial).ptr;
    const bool integral = std::none_of(buf, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; });
    out.append(buf, end - buf);
    if (integral) out.append(".0");
}

// One worksheet, streamed: a first pass over the rows measures the column widths and bounds the
// part's size (the widths come before the cells in the part), the second writes the cells through
// the deflater as they are read. Only a small buffer of cell bytes is ever held.
class XlsxSheetWriter {
public:
    XlsxSheetWriter(const ResultSheet& sheet, ExportSink& sink)
        : m_sheet(sheet)
        , m_columns(sheet.columns)
        , m_sink(sink) {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_letters.push_back(XLSXWriter::columnLetters(std::int64_t(i)));
            m_kinds.push_back(XLSXDate::kind(m_columns[i].typeName));
            m_widths.push_back(utf8Length(m_columns[i].name));
            m_bound += textBound(m_columns[i].name.size());
        }
    }

    // False when the rows stopped coming (the export was abandoned).
    bool measure() {
        const std::int64_t count = m_sheet.rowCount();
        m_bound += 1024 + 64 * std::uint64_t(m_columns.size()) + 32 * std::uint64_t(count + 1);
        for (std::int64_t from = 0; from < count;) {
            const std::span<const ResultRow> chunk = m_sheet.rowsFrom(from);
            if (chunk.empty() || m_sink.cancelled()) return false;
            for (const ResultRow& row : chunk) {
                const size_t n = std::min(row.size(), m_columns.size());
                for (size_t i = 0; i < n; ++i)
                    measureCell(i, row[i]);
            }
            from += std::int64_t(chunk.size());
        }
        return true;
    }
    // An upper bound of the part's bytes.
    std::uint64_t bound() const { return m_bound; }

    bool write(ZipBuilder& zip) {
        const std::int64_t count = m_sheet.rowCount();
        m_out.reserve(flushAt + 64 * 1024);
        head(count);
        startRow(1);
        for (size_t i = 0; i < m_columns.size(); ++i)
            text(i, m_columns[i].name, xlsxHeaderStyle);
        m_out += "</row>";
        std::int64_t number = 2;
        for (std::int64_t from = 0; from < count;) {
            const std::span<const ResultRow> chunk = m_sheet.rowsFrom(from);
            if (chunk.empty() || m_sink.cancelled()) return false;
            for (const ResultRow& row : chunk) {
                startRow(number++);
                const size_t n = std::min(row.size(), m_columns.size());
                for (size_t i = 0; i < n; ++i)
                    cell(i, row[i]);
                m_out += "</row>";
                if (m_out.size() >= flushAt) {
                    zip.write(m_out);
                    m_out.resize(0);
                    if (zip.failure()) return false;
                }
            }
            from += std::int64_t(chunk.size());
        }
        m_out += "</sheetData></worksheet>";
        zip.write(m_out);
        return !zip.failure();
    }

private:
    static constexpr qsizetype flushAt = 256 * 1024;

    // A text cell's bytes at most: its markup, and seven bytes a unit (the longest escape).
    static std::uint64_t textBound(qsizetype units) {
        return 96 + 7 * std::uint64_t(std::min<qsizetype>(units, XLSXWriter::maxCellText));
    }

    void head(std::int64_t count) {
        QByteArray& out = m_out;
        out += xlsxDeclaration;
        out += "<worksheet xmlns=\"";
        out += xlsxMainNamespace;
        out += "\" xmlns:r=\"";
        out += xlsxRelationshipsNamespace;
        out += "\"><dimension ref=\"A1";
        if (!m_columns.empty() && (m_columns.size() > 1 || count > 0)) {
            out += ':';
            out += m_letters.back();
            out += QByteArray::number(qint64(count) + 1);
        }
        out += "\"/><sheetViews><sheetView workbookViewId=\"0\">";
        if (!m_columns.empty())
            out += "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
                   "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>";
        out += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
        if (!m_columns.empty()) {
            out += "<cols>";
            for (size_t i = 0; i < m_columns.size(); ++i) {
                const QByteArray n = QByteArray::number(qint64(i) + 1);
                const qsizetype width = std::clamp<qsizetype>(m_widths[i] + 2, 8, XLSXWriter::maxColumnWidth);
                out += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + QByteArray::number(width) +
                       ".0\" customWidth=\"1\"/>";
            }
            out += "</cols>";
        }
        out += "<sheetData>";
    }

    void startRow(std::int64_t number) {
        char buf[24];
        const qsizetype length = std::to_chars(buf, buf + sizeof buf, number).ptr - buf;
        m_rowNumber = QByteArrayView(buf, length).toByteArray();
        m_out += "<row r=\"";
        m_out += m_rowNumber;
        m_out += "\">";
    }

    void start(size_t column, int style) {
        QByteArray& out = m_out;
        out += "<c r=\"";
        out += m_letters[column];
        out += m_rowNumber;
        out += '"';
        if (style != xlsxPlain) {
            char buf[8];
            out += " s=\"";
            out.append(buf, std::to_chars(buf, buf + sizeof buf, style).ptr - buf);
            out += '"';
        }
    }

    void widen(size_t column, qsizetype measure) { m_widths[column] = std::max(m_widths[column], measure); }
    // Once a column is this wide, no cell can widen it further.
    bool full(size_t column) const { return m_widths[column] + 2 >= XLSXWriter::maxColumnWidth; }

    // `style` is the cell's own; a data text that looks like a formula is kept as text instead.
    void text(size_t column, const QString& value, int style, bool formulaLook = false) {
        QStringView view = value;
        QString cut;
        // The limit is the text's own length, never its escaped form's.
        if (value.size() * 3 >= XLSXWriter::cutCellTextFrom &&
            utf8Length(value) >= XLSXWriter::cutCellTextFrom) {
            cut = XLSXWriter::truncated(value, XLSXWriter::maxCellText);
            view = cut;
        }
        if (formulaLook && looksLikeFormula(view)) style = xlsxFormulaLook;
        start(column, style);
        QByteArray& out = m_out;
        out += " t=\"inlineStr\"><is><t";
        const auto edge = [](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; };
        if (!view.isEmpty() && (edge(view.front()) || edge(view.back()))) out += " xml:space=\"preserve\"";
        out += '>';
        XLSXWriter::appendEscaped(view, out);
        out += "</t></is></c>";
    }

    void number(size_t column, QByteArrayView digits, int style) {
        start(column, style);
        QByteArray& out = m_out;
        out += "><v>";
        out += digits;
        out += "</v></c>";
    }

    // A decimal or money value: a number cell that shows the value's scale, as long as a double
    // holds its digits; past that every reader would show other digits, so the cell is text.
    void exactNumber(size_t column, QLatin1StringView digits) {
        if (significantDigits(digits) > xlsxExactDigits)
            return text(column, QString(digits), xlsxPlain, true);
        const int scale = std::min(scaleOf(digits), xlsxMaxScale);
        // Whole numbers follow the integers' rule: the "0" format once General would turn to E+.
        const int style = scale > 0                    ? xlsxScaled + scale
                          : integerDigits(digits) > 11 ? xlsxBigInteger
                                                       : xlsxPlain;
        number(column, QByteArrayView(digits.data(), digits.size()), style);
    }

    // A date column's text as the serial number of a spreadsheet date, when it reads as one.
    std::optional<double> dateSerial(size_t column, const QString& s) {
        const auto& kind = m_kinds[column];
        if (!kind || s.size() >= qsizetype(sizeof m_dateText)) return std::nullopt;
        for (qsizetype k = 0; k < s.size(); ++k) {
            if (s[k].unicode() >= 0x80) return std::nullopt;
            m_dateText[k] = char(s[k].unicode());
        }
        if (auto parsed = SQLDateText::parse(QByteArrayView(m_dateText, s.size())))
            return XLSXDate::serial(*kind, *parsed);
        return std::nullopt;
    }

    // What the cell adds to the column's measure and to the part's bound: the same cases as cell().
    void measureCell(size_t column, const SQLValue& v) {
        switch (v.kind()) {
        case SQLValue::Kind::null:
            return;
        case SQLValue::Kind::string: {
            const QString& s = v.toString();
            m_bound += textBound(s.size());
            if (full(column)) return;
            if (m_kinds[column] && dateSerial(column, s))
                return widen(column, XLSXDate::widthMeasure(*m_kinds[column]));
            // A text's UTF-8 length is at least its UTF-16 length: measure only when it could widen.
            if (!s.isEmpty()) widen(column, std::min<qsizetype>(utf8Length(s), 1000));
            return;
        }
        case SQLValue::Kind::bytes:
            m_bound += 96 + 2 + 2 * std::uint64_t(v.toBytes().size());
            if (!full(column)) widen(column, std::min<qsizetype>(2 + 2 * v.toBytes().size(), 1000));
            return;
        default:
            m_bound += 96 + 40;
            if (full(column)) return;
            m_number.resize(0);
            ResultCopy::appendUtf8(v, m_number);
            widen(column, m_number.size());
        }
    }

    void cell(size_t column, const SQLValue& v) {
        char buf[40];
        switch (v.kind()) {
        case SQLValue::Kind::null:
            return;
        case SQLValue::Kind::int_: {
            const std::int64_t i = v.toInt();
            const std::uint64_t magnitude = i < 0 ? 0 - std::uint64_t(i) : std::uint64_t(i);
            const qsizetype length = std::to_chars(buf, buf + sizeof buf, i).ptr - buf;
            if (magnitude < 100'000'000'000ULL) return number(column, QByteArrayView(buf, length), xlsxPlain);
            if (magnitude < 1'000'000'000'000'000ULL)
                return number(column, QByteArrayView(buf, length), xlsxBigInteger);
            return text(column, QString::fromLatin1(buf, length), xlsxPlain, true);
        }
        case SQLValue::Kind::double_: {
            if (const QLatin1StringView exact = v.exactText(); !exact.isEmpty())
                return exactNumber(column, exact);
            if (!std::isfinite(v.toDouble())) return text(column, ResultCopy::text(v), xlsxPlain, true);
            m_number.resize(0);
            ResultCopy::appendUtf8(v, m_number);
            return number(column, m_number, xlsxPlain);
        }
        case SQLValue::Kind::string: {
            const QString& s = v.toString();
            if (m_kinds[column])
                if (const auto serial = dateSerial(column, s)) {
                    m_number.resize(0);
                    appendSerial(m_number, *serial);
                    return number(column, m_number, xlsxDateStyle(*m_kinds[column]));
                }
            return text(column, s, xlsxPlain, true);
        }
        case SQLValue::Kind::bytes:
            return text(column, ResultCopy::text(v), xlsxPlain);
        }
    }

    const ResultSheet& m_sheet;
    const std::vector<ResultColumn>& m_columns;
    ExportSink& m_sink;
    std::vector<QByteArray> m_letters;
    std::vector<std::optional<XLSXDateKind>> m_kinds;
    std::vector<qsizetype> m_widths;
    std::uint64_t m_bound = 0;
    QByteArray m_out;
    QByteArray m_rowNumber;
    QByteArray m_number;   // a number's text
    char m_dateText[64]{}; // a date column's text as ASCII, for the date parser
};

QByteArray xlsxContentTypes(qsizetype sheetCount) {
    QByteArray out = xlsxDeclaration;
    out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    for (qsizetype n = 1; n <= sheetCount; ++n)
        out += "<Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(n) +
               ".xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    out += "</Types>";
    return out;
}

QByteArray xlsxPackageRels() {
    QByteArray out = xlsxDeclaration;
    out += QByteArray("<Relationships xmlns=\"") + xlsxPackageRelationships +
           "\"><Relationship Id=\"rId1\" Type=\"" + xlsxRelationshipsNamespace +
           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    return out;
}

QByteArray xlsxWorkbook(const QStringList& names) {
    QByteArray out = xlsxDeclaration;
    out += QByteArray("<workbook xmlns=\"") + xlsxMainNamespace + "\" xmlns:r=\"" +
           xlsxRelationshipsNamespace + "\"><bookViews><workbookView/></bookViews><sheets>";
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        out += "<sheet name=\"";
        XLSXWriter::appendEscaped(names[i], out);
        out += "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    }
    out += "</sheets></workbook>";
    return out;
}

QByteArray xlsxWorkbookRels(qsizetype sheetCount) {
    QByteArray out = xlsxDeclaration;
    out += QByteArray("<Relationships xmlns=\"") + xlsxPackageRelationships + "\">";
    for (qsizetype n = 1; n <= sheetCount; ++n) {
        const QByteArray number = QByteArray::number(n);
        out += "<Relationship Id=\"rId" + number + "\" Type=\"" + xlsxRelationshipsNamespace +
               "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
    }
    out += "<Relationship Id=\"rId" + QByteArray::number(sheetCount + 1) + "\" Type=\"" +
           xlsxRelationshipsNamespace + "/styles\" Target=\"styles.xml\"/></Relationships>";
    return out;
}

QByteArray xlsxStyles() {
    QByteArray out = xlsxDeclaration;
    out += QByteArray("<styleSheet xmlns=\"") + xlsxMainNamespace + "\">";
    out += "<numFmts count=\"" + QByteArray::number(5 + xlsxMaxScale) +
           "\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
           "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/>"
           "<numFmt numFmtId=\"166\" formatCode=\"yyyy-mm-dd hh:mm:ss.000\"/>"
           "<numFmt numFmtId=\"167\" formatCode=\"hh:mm:ss\"/>"
           "<numFmt numFmtId=\"168\" formatCode=\"hh:mm:ss.000\"/>";
    for (int scale = 1; scale <= xlsxMaxScale; ++scale)
        out += "<numFmt numFmtId=\"" + QByteArray::number(xlsxScaledFormats + scale) + "\" formatCode=\"0." +
               QByteArray(scale, '0') + "\"/>";
    out += "</numFmts>"
           "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
           "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"" +
           QByteArray::number(9 + xlsxMaxScale) + "\">";
    struct Xf {
        const char* numFmt;
        const char* font;
        const char* extra;
    };
    static constexpr Xf xfs[] = {
        {"0", "0", ""},
        {"0", "1", " applyFont=\"1\""},
        {"164", "0", " applyNumberFormat=\"1\""},
        {"165", "0", " applyNumberFormat=\"1\""},
        {"166", "0", " applyNumberFormat=\"1\""},
        {"167", "0", " applyNumberFormat=\"1\""},
        {"168", "0", " applyNumberFormat=\"1\""},
        {"0", "0", " quotePrefix=\"1\""},
        {"1", "0", " applyNumberFormat=\"1\""},
    };
    for (const Xf& xf : xfs)
        out += QByteArray("<xf numFmtId=\"") + xf.numFmt + "\" fontId=\"" + xf.font +
               "\" fillId=\"0\" borderId=\"0\" xfId=\"0\"" + xf.extra + "/>";
    for (int scale = 1; scale <= xlsxMaxScale; ++scale)
        out += "<xf numFmtId=\"" + QByteArray::number(xlsxScaledFormats + scale) +
               "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    out += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
           "</cellStyles></styleSheet>";
    return out;
}

} // namespace

QString XLSXFailure::text() const {
    switch (kind) {
    case Kind::noSheets:
        return QStringLiteral("There are no result sets to export.");
    case Kind::tooManyRows:
        return u'\u201C' + sheet + QStringLiteral("\u201D has ") + grouped(count) +
               QStringLiteral(" rows; an Excel sheet holds at most ") + grouped(XLSXWriter::maxRows) +
               QStringLiteral(" rows plus the header. Export it as CSV instead.");
    case Kind::tooManyColumns:
        return u'\u201C' + sheet + QStringLiteral("\u201D has ") + grouped(count) +
               QStringLiteral(" columns; an Excel sheet holds at most ") + grouped(XLSXWriter::maxColumns) +
               u'.';
    case Kind::tooLarge:
        return QStringLiteral(
            "The workbook is larger than 4 GB, which this writer does not support. Export as CSV instead.");
    case Kind::file:
        return detail;
    case Kind::canceled:
        return QStringLiteral("The export was canceled.");
    }
    return {};
}

std::expected<void, XLSXFailure> XLSXWriter::write(const std::vector<ResultSheet>& sheets, ExportSink& sink,
                                                   ZipBuilder::Limits limits) {
    if (sheets.empty()) return std::unexpected(XLSXFailure{XLSXFailure::Kind::noSheets, {}, 0, {}});
    QStringList requested;
    for (const ResultSheet& s : sheets)
        requested << s.name;
    const QStringList names = safeSheetNames(requested);
    // Every sheet is checked before any work, so a refusal costs nothing.
    for (size_t i = 0; i < sheets.size(); ++i) {
        const ResultSheet& sheet = sheets[i];
        if (sheet.rowCount() > maxRows)
            return std::unexpected(
                XLSXFailure{XLSXFailure::Kind::tooManyRows, names[qsizetype(i)], sheet.rowCount(), {}});
        if (std::int64_t(sheet.columns.size()) > maxColumns)
            return std::unexpected(XLSXFailure{XLSXFailure::Kind::tooManyColumns,
                                               names[qsizetype(i)],
                                               std::int64_t(sheet.columns.size()),
                                               {}});
    }
    ZipBuilder zip(sink, limits);
    const auto failed = [&]() -> std::expected<void, XLSXFailure> {
        if (sink.cancelled() || !zip.failure())
            return std::unexpected(XLSXFailure{XLSXFailure::Kind::canceled, {}, 0, {}});
        if (*zip.failure() == ZipBuilder::Failure::tooLarge)
            return std::unexpected(XLSXFailure{XLSXFailure::Kind::tooLarge, {}, 0, {}});
        return std::unexpected(XLSXFailure{XLSXFailure::Kind::file, {}, 0, sink.errorText()});
    };
    zip.add("[Content_Types].xml", xlsxContentTypes(names.size()));
    zip.add("_rels/.rels", xlsxPackageRels());
    zip.add("xl/workbook.xml", xlsxWorkbook(names));
    zip.add("xl/_rels/workbook.xml.rels", xlsxWorkbookRels(names.size()));
    zip.add("xl/styles.xml", xlsxStyles());
    for (size_t i = 0; i < sheets.size(); ++i) {
        XlsxSheetWriter writer(sheets[i], sink);
        if (zip.failure() || !writer.measure()) return failed();
        zip.begin("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", writer.bound());
        if (!writer.write(zip)) return failed();
        zip.end();
    }
    if (!zip.close()) return failed();
    return {};
}

std::expected<QByteArray, XLSXFailure> XLSXWriter::data(const std::vector<ResultSheet>& sheets) {
    ExportBuffer buffer;
    if (auto written = write(sheets, buffer); !written) return std::unexpected(written.error());
    return buffer.take();
}

QStringList XLSXWriter::safeSheetNames(const QStringList& names) {
    QSet<QString> taken{QStringLiteral("history")};
    QStringList out;
    const auto trimHorizontal = [](QString s) {
        qsizetype a = 0, b = s.size();
        const auto horizontal = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
        while (a < b && horizontal(s[a]))
            ++a;
        while (b > a && horizontal(s[b - 1]))
            --b;
        return s.mid(a, b - a);
    };
    for (const QString& requested : names) {
        QString name;
        for (qsizetype i = 0; i < requested.size(); ++i) {
            const QChar c = requested[i];
            if (c.unicode() <= 31 || QStringView(u"[]:*?/\\").contains(c)) continue;
            // Half of a pair cut apart elsewhere has no character to show.
            if (c.isHighSurrogate() && (i + 1 == requested.size() || !requested[i + 1].isLowSurrogate()))
                continue;
            if (c.isLowSurrogate() && (i == 0 || !requested[i - 1].isHighSurrogate())) continue;
            name += c;
        }
        name = trimHorizontal(name);
        while (name.startsWith(u'\'') || name.endsWith(u'\'')) {
            if (name.startsWith(u'\''))
                name.remove(0, 1);
            else
                name.chop(1);
            name = trimHorizontal(name);
        }
        if (name.isEmpty()) name = QStringLiteral("Sheet");
        name = truncated(name, 31);
        QString chosen = name;
        for (int n = 2; taken.contains(chosen.toLower()); ++n) {
            const QString suffix = QStringLiteral(" (") + QString::number(n) + u')';
            chosen = truncated(name, 31 - suffix.size()) + suffix;
        }
        taken.insert(chosen.toLower());
        out << chosen;
    }
    return out;
}

QByteArray XLSXWriter::columnLetters(std::int64_t index) {
    QByteArray out;
    for (std::int64_t n = index + 1; n > 0; n = (n - 1) / 26)
        out.prepend(char('A' + (n - 1) % 26));
    return out;
}

QString XLSXWriter::truncated(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    const qsizetype within = std::max<qsizetype>(limit, 0);
    // On a character's boundary: an emoji with its modifier, a flag's two letters or a letter with
    // its accents stays whole or goes whole.
    qsizetype end = Unicode::graphemeBoundaryAtOrBefore(text, within);
    if (end == 0 && within > 0) {
        // One character longer than the limit: cut it, but never between a surrogate pair's halves.
        end = within;
        if (text[end - 1].isHighSurrogate()) --end;
    }
    return text.left(end);
}

void XLSXWriter::appendEscaped(QStringView text, QByteArray& out) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case u'\r':
                out += "&#13;";
                break;
            case u'"':
                out += "&quot;";
                break;
            case u'&':
                out += "&amp;";
                break;
            case u'<':
                out += "&lt;";
                break;
            case u'>':
                out += "&gt;";
                break;
            case u'\t':
            case u'\n':
                out += char(c);
                break;
            default:
                if (c < 0x20) {
                    appendXlsxEscape(out, c);
                } else if (c == u'_' && i + 6 < n && text[i + 1] == u'x' &&
                           isXlsxHexDigit(text[i + 2].unicode()) && isXlsxHexDigit(text[i + 3].unicode()) &&
                           isXlsxHexDigit(text[i + 4].unicode()) && isXlsxHexDigit(text[i + 5].unicode()) &&
                           text[i + 6] == u'_') {
                    appendXlsxEscape(out, u'_'); // the pattern's own underscore, so it reads as itself
                } else {
                    out += char(c);
                }
            }
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c == 0xFFFE || c == 0xFFFF) {
            appendXlsxEscape(out, unsigned(c));
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

} // namespace orvek
