#include "AppLogic/Results/XLSXWriter.h"

#include "AppLogic/Results/SQLDateText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace orvek {

namespace {

QString grouped(std::int64_t n) {
    const QLocale user;
    const QLocale locale = user.language() == QLocale::C ? QLocale(QLocale::English) : user;
    return locale.toString(qlonglong(n));
}

bool isHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

void appendEscape(std::string& out, unsigned value) {
    char buf[8] = {'_', 'x'};
    static constexpr char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i)
        buf[2 + i] = hex[(value >> (12 - 4 * i)) & 0xF];
    buf[6] = '_';
    out.append(buf, 7);
}

// Counts Unicode code points of UTF-8, as the library measures its text limit.
qsizetype codePoints(const std::string& s) {
    qsizetype n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The cell styles, in the order of the workbook's formats.
enum Style {
    plainStyle,
    headerStyle,
    dateStyle,
    dateTimeStyle,
    dateTimeFractionStyle,
    timeStyle,
    formulaStyle,
    bigIntegerStyle
};

struct Workbook {
    lxw_workbook* book = nullptr;
    std::array<lxw_format*, 8> formats{};
    ~Workbook() {
        if (book) workbook_close(book); // only reached on failure paths, which discard the file
    }
    lxw_error close() {
        lxw_error e = workbook_close(book);
        book = nullptr;
        return e;
    }
};

XLSXFailure fileFailure(const QString& detail) {
    XLSXFailure f;
    f.kind = XLSXFailure::Kind::file;
    f.detail = detail;
    return f;
}
XLSXFailure libraryFailure(lxw_error e) {
    if (e == LXW_ERROR_ZIP_BAD_ZIP_FILE) return {XLSXFailure::Kind::tooLarge, {}, 0, {}};
    return fileFailure(QString::fromUtf8(lxw_strerror(e)));
}

std::optional<XLSXDateKind> dateKindOf(const ResultColumn& c) {
    return XLSXDate::kind(c.typeName);
}

lxw_format* dateFormat(const Workbook& w, XLSXDateKind k) {
    switch (k) {
    case XLSXDateKind::date:
        return w.formats[dateStyle];
    case XLSXDateKind::dateTime:
        return w.formats[dateTimeStyle];
    case XLSXDateKind::dateTimeFraction:
        return w.formats[dateTimeFractionStyle];
    case XLSXDateKind::time:
        return w.formats[timeStyle];
    }
    return nullptr;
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

class SheetWriter {
public:
    SheetWriter(Workbook& w, lxw_worksheet* sheet, const std::vector<ResultColumn>& columns)
        : m_w(w)
        , m_sheet(sheet)
        , m_columns(columns) {
        for (const ResultColumn& c : columns) {
            m_kinds.push_back(dateKindOf(c));
            m_widths.push_back(utf8Length(c.name));
        }
    }

    lxw_error header() {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (lxw_error e = text(0, i, m_columns[i].name, m_w.formats[headerStyle], false)) return e;
        }
        return LXW_NO_ERROR;
    }

    lxw_error row(lxw_row_t r, const ResultRow& values) {
        const size_t n = std::min(values.size(), m_columns.size());
        for (size_t i = 0; i < n; ++i)
            if (lxw_error e = cell(r, i, values[i])) return e;
        return LXW_NO_ERROR;
    }

    void widths() {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const double width =
                double(std::clamp<qsizetype>(m_widths[i] + 2, 8, XLSXWriter::maxColumnWidth));
            worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i), width, nullptr);
        }
    }

private:
    lxw_error number(lxw_row_t r, size_t c, double v, lxw_format* f, qsizetype measure) {
        m_widths[c] = std::max(m_widths[c], measure);
        return worksheet_write_number(m_sheet, r, lxw_col_t(c), v, f);
    }

    lxw_error text(lxw_row_t r, size_t c, const QString& value, lxw_format* f, bool formulaLook) {
        QStringView view = value;
        QString cut;
        if (value.size() > XLSXWriter::maxCellText / 3 && utf8Length(value) > XLSXWriter::maxCellText) {
            cut = XLSXWriter::truncated(value, XLSXWriter::maxCellText);
            view = cut;
        }
        if (formulaLook && looksLikeFormula(view)) f = m_w.formats[formulaStyle];
        XLSXWriter::escapedUtf8(view, m_buffer);
        // The library counts code points, after our escapes: cut further until it fits.
        while (codePoints(m_buffer) > XLSXWriter::maxCellText) {
            cut = XLSXWriter::truncated(view.toString(),
                                        view.size() - (codePoints(m_buffer) - XLSXWriter::maxCellText));
            view = cut;
            XLSXWriter::escapedUtf8(view, m_buffer);
        }
        // The escaped form is never shorter than the text: measure only when it could widen the column.
        if (qsizetype(m_buffer.size()) > m_widths[c] && m_widths[c] < XLSXWriter::maxColumnWidth)
            m_widths[c] = std::max(m_widths[c], std::min<qsizetype>(utf8Length(view), 1000));
        return worksheet_write_string(m_sheet, r, lxw_col_t(c), m_buffer.c_str(), f);
    }

    lxw_error cell(lxw_row_t r, size_t c, const SQLValue& v) {
        char buf[40];
        switch (v.kind()) {
        case SQLValue::Kind::null:
            return LXW_NO_ERROR;
        case SQLValue::Kind::int_: {
            const std::int64_t i = v.toInt();
            const std::uint64_t magnitude = i < 0 ? 0 - std::uint64_t(i) : std::uint64_t(i);
            const qsizetype length = std::to_chars(buf, buf + sizeof buf, i).ptr - buf;
            if (magnitude < 100'000'000'000ULL) return number(r, c, double(i), nullptr, length);
            if (magnitude < 1'000'000'000'000'000ULL)
                return number(r, c, double(i), m_w.formats[bigIntegerStyle], length);
            return text(r, c, QString::fromLatin1(buf, length), nullptr, true);
        }
        case SQLValue::Kind::double_: {
            const double d = v.toDouble();
            if (!std::isfinite(d)) return text(r, c, ResultCopy::text(v), nullptr, true);
            m_number.clear();
            ResultCopy::appendUtf8(v, m_number);
            return number(r, c, d, nullptr, m_number.size());
        }
        case SQLValue::Kind::string: {
            if (const auto& kind = m_kinds[c]) {
                const QString& s = v.toString();
                char utf8[64];
                if (s.size() < qsizetype(sizeof utf8)) {
                    qsizetype n = 0;
                    bool ascii = true;
                    for (QChar ch : s) {
                        if (ch.unicode() >= 0x80) ascii = false;
                        utf8[n++] = char(ch.unicode());
                    }
                    if (ascii) {
                        if (auto parsed = SQLDateText::parse(QByteArrayView(utf8, n)))
                            if (auto serial = XLSXDate::serial(*kind, *parsed))
                                return number(r, c, *serial, dateFormat(m_w, *kind),
                                              XLSXDate::widthMeasure(*kind));
                    }
                }
            }
            return text(r, c, v.toString(), nullptr, true);
        }
        case SQLValue::Kind::bytes:
            return text(r, c, ResultCopy::text(v), nullptr, false);
        }
        return LXW_NO_ERROR;
    }

    Workbook& m_w;
    lxw_worksheet* m_sheet;
    const std::vector<ResultColumn>& m_columns;
    std::vector<std::optional<XLSXDateKind>> m_kinds;
    std::vector<qsizetype> m_widths;
    std::string m_buffer;
    QByteArray m_number; // a number's cell text, for its width
};

// Writes the workbook to `file`, its temporary files in `tmpdir`.
std::expected<void, XLSXFailure> writeWorkbook(const std::vector<ResultSheet>& sheets, const QString& file,
                                               const QString& tmpdir) {
    if (sheets.empty()) return std::unexpected(XLSXFailure{XLSXFailure::Kind::noSheets, {}, 0, {}});
    QStringList requested;
    for (const ResultSheet& s : sheets)
        requested << s.name;
    const QStringList names = XLSXWriter::safeSheetNames(requested);
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (std::int64_t(sheets[i].rows.size()) > XLSXWriter::maxRows)
            return std::unexpected(XLSXFailure{XLSXFailure::Kind::tooManyRows,
                                               names[qsizetype(i)],
                                               std::int64_t(sheets[i].rows.size()),
                                               {}});
        if (std::int64_t(sheets[i].columns.size()) > XLSXWriter::maxColumns)
            return std::unexpected(XLSXFailure{XLSXFailure::Kind::tooManyColumns,
                                               names[qsizetype(i)],
                                               std::int64_t(sheets[i].columns.size()),
                                               {}});
    }

    QByteArray tmp = QFile::encodeName(tmpdir);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    options.use_zip64 = LXW_FALSE; // no ZIP64: a workbook over 4 GB fails as too large
    Workbook w;
    w.book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    if (!w.book)
        return std::unexpected(fileFailure(QStringLiteral("The workbook file could not be created.")));
    for (lxw_format*& f : w.formats)
        f = workbook_add_format(w.book);
    format_set_bold(w.formats[headerStyle]);
    format_set_num_format(w.formats[dateStyle], XLSXDate::numberFormat(XLSXDateKind::date));
    format_set_num_format(w.formats[dateTimeStyle], XLSXDate::numberFormat(XLSXDateKind::dateTime));
    format_set_num_format(w.formats[dateTimeFractionStyle],
                          XLSXDate::numberFormat(XLSXDateKind::dateTimeFraction));
    format_set_num_format(w.formats[timeStyle], XLSXDate::numberFormat(XLSXDateKind::time));
    format_set_num_format_index(w.formats[formulaStyle], 49);   // "@": the cell stays text when edited
    format_set_num_format_index(w.formats[bigIntegerStyle], 1); // "0": no exponent form
    w.formats[plainStyle] = nullptr;

    for (size_t i = 0; i < sheets.size(); ++i) {
        const ResultSheet& sheet = sheets[i];
        lxw_worksheet* ws = workbook_add_worksheet(w.book, names[qsizetype(i)].toUtf8().constData());
        if (!ws) return std::unexpected(fileFailure(QStringLiteral("The worksheet could not be added.")));
        SheetWriter writer(w, ws, sheet.columns);
        if (!sheet.columns.empty()) worksheet_freeze_panes(ws, 1, 0);
        if (lxw_error e = writer.header()) return std::unexpected(libraryFailure(e));
        lxw_row_t r = 1;
        for (const ResultRow& row : sheet.rows)
            if (lxw_error e = writer.row(r++, row)) return std::unexpected(libraryFailure(e));
        writer.widths();
    }
    if (lxw_error e = w.close()) return std::unexpected(libraryFailure(e));
    // Without ZIP64 the archive's offsets are 32 bits; a file this large would be unreadable.
    if (QFileInfo(file).size() >= (qint64(1) << 32))
        return std::unexpected(XLSXFailure{XLSXFailure::Kind::tooLarge, {}, 0, {}});
    return {};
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
    }
    return {};
}

std::expected<void, XLSXFailure> XLSXWriter::write(const std::vector<ResultSheet>& sheets,
                                                   const QString& path) {
    const QFileInfo target(path);
    // Beside the target, so the rename stays on one file system and no memory-backed folder fills up.
    QTemporaryDir dir(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                      QStringLiteral("-XXXXXX"));
    if (!dir.isValid()) return std::unexpected(fileFailure(dir.errorString()));
    const QString file = dir.filePath(QStringLiteral("workbook.xlsx"));
    if (auto written = writeWorkbook(sheets, file, dir.path()); !written) return written;
    if (std::rename(QFile::encodeName(file).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return std::unexpected(fileFailure(QString::fromLocal8Bit(std::strerror(errno))));
    return {};
}

std::expected<QByteArray, XLSXFailure> XLSXWriter::data(const std::vector<ResultSheet>& sheets,
                                                        const QString& folder) {
    QTemporaryDir dir((folder.isEmpty() ? QDir::tempPath() : folder) + QStringLiteral("/orvek-xlsx-XXXXXX"));
    if (!dir.isValid()) return std::unexpected(fileFailure(dir.errorString()));
    const QString file = dir.filePath(QStringLiteral("workbook.xlsx"));
    if (auto written = writeWorkbook(sheets, file, dir.path()); !written)
        return std::unexpected(written.error());
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return std::unexpected(fileFailure(in.errorString()));
    return in.readAll();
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
        for (QChar c : requested) {
            if (c.unicode() <= 31 || QStringView(u"[]:*?/\\").contains(c)) continue;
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
    qsizetype end = std::max<qsizetype>(limit, 0);
    if (end > 0 && text[end - 1].isHighSurrogate()) --end; // never split a surrogate pair
    return text.left(end);
}

void XLSXWriter::escapedUtf8(QStringView text, std::string& out) {
    out.clear();
    out.reserve(size_t(text.size()) + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            if (c < 0x20 && c != u'\t' && c != u'\n') {
                appendEscape(out, c);
            } else if (c == u'_' && i + 6 < n && text[i + 1] == u'x' && isHex(text[i + 2].unicode()) &&
                       isHex(text[i + 3].unicode()) && isHex(text[i + 4].unicode()) &&
                       isHex(text[i + 5].unicode()) && text[i + 6] == u'_') {
                appendEscape(out, u'_'); // the pattern's own underscore, so it reads as itself
            } else {
                out += char(c);
            }
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c == 0xFFFE || c == 0xFFFF) {
            appendEscape(out, unsigned(c));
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
