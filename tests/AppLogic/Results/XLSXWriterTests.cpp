/*
 * Checks the spreadsheet writer and the export built on it by unzipping what they produce and
 * looking at the XML inside. Most tests build sheets from short value makers, pass them through
 * one helper that writes and unzips, and then look up single cells by reference along with the
 * style each points to. The file tests run the asynchronous write to its end on the event loop and
 * inspect the file and its directory. Expected XML is compared as text, so a change in attribute
 * order or number spelling fails here even where a spreadsheet would read the same thing.
 */
#include "AppLogic/Results/ResultExport.h"
#include "AppLogic/Results/XLSXWriter.h"
#include "ResultTestValues.h"
#include "ZipReader.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cfloat>
#include <cstdlib>
#include <sys/stat.h>

#include <qcoro/qcorotask.h>

using namespace orvek;
using namespace orvek::testing;

namespace {

// An unzipped workbook, keyed by the path of each part. The lookups are plain pattern matches, not
// an XML parser, and give an empty string for a part or cell that is absent, so a test expecting a
// gap can check for emptiness.
struct Book {
    QMap<QString, QByteArray> parts;
    QString sheet(int n) const {
        return QString::fromUtf8(parts.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)));
    }
    QString workbook() const { return QString::fromUtf8(parts.value(QStringLiteral("xl/workbook.xml"))); }
    QString styles() const { return QString::fromUtf8(parts.value(QStringLiteral("xl/styles.xml"))); }
    // The cell element with reference `ref`, or empty.
    QString cell(int n, const QString& ref) const {
        // The closing quote after the reference keeps A1 from matching A10. The dot has to match
        // line breaks because cell texts may hold them, and the lazy match ends at the first
        // closing tag.
        const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(ref),
                                    QRegularExpression::DotMatchesEverythingOption);
        return re.match(sheet(n)).captured(0);
    }
    // The cellXfs entry a cell's style refers to.
    QString xfOf(int n, const QString& ref) const {
        const auto style = QRegularExpression(QStringLiteral(" s=\"(\\d+)\"")).match(cell(n, ref));
        // A cell without a style attribute uses entry 0, the default format.
        const int index = style.hasMatch() ? style.captured(1).toInt() : 0;
        // The search is narrowed to cellXfs first, because the styles part also holds an xf entry
        // for the cell style, which would shift the index by one. The dot does not match line
        // breaks here, so the list must be written on one line.
        const QString xfs =
            QRegularExpression(QStringLiteral("<cellXfs[^>]*>(.*?)</cellXfs>")).match(styles()).captured(1);
        auto it = QRegularExpression(QStringLiteral("<xf [^>]*>")).globalMatch(xfs);
        for (int i = 0; it.hasNext(); ++i) {
            const QString xf = it.next().captured(0);
            if (i == index) return xf;
        }
        return {};
    }
    // The number format code a cell shows its value with: "General" for the built-in 0, "0" for 1,
    // else the styles part's own.
    QString formatOf(int n, const QString& ref) const {
        const QString id =
            QRegularExpression(QStringLiteral("numFmtId=\"(\\d+)\"")).match(xfOf(n, ref)).captured(1);
        // Formats 0 and 1 are built into the file format and have no numFmt element to look up.
        if (id == u"0") return QStringLiteral("General");
        if (id == u"1") return QStringLiteral("0");
        return QRegularExpression(QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"([^\"]*)\"/>").arg(id))
            .match(styles())
            .captured(1);
    }
};

Book read(const std::vector<ResultSheet>& sheets) {
    auto bytes = XLSXWriter::data(sheets);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function must
    // return a book. After a failure the test goes on with empty bytes.
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().text().toStdString());
    return {orvek::testing::unzip(bytes.value_or(QByteArray()))};
}

// Runs a task to its end on the event loop and hands back its result.
template <class T>
T finish(QCoro::Task<T> task) {
    std::optional<T> out;
    bool done = false;
    // The lambda captures nothing: its arguments are kept in the coroutine itself, while captures
    // would belong to the lambda object. The two pointers refer to locals of this function, which
    // stay alive because it waits for the flag. The result is stored before the flag is set, so it
    // is there once the wait ends.
    auto run = [](QCoro::Task<T> t, std::optional<T>* out, bool* done) -> QCoro::Task<> {
        *out = co_await std::move(t);
        *done = true;
    };
    auto runner = run(std::move(task), &out, &done);
    orvek::test::waitUntil([&] { return done; });
    return std::move(*out);
}

std::vector<ResultColumn> typedColumns(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<ResultColumn> out;
    for (auto [name, type] : list)
        out.push_back({QString::fromUtf8(name), QString::fromUtf8(type)});
    return out;
}
} // namespace

TEST(XLSXWriter, SheetNamesAreMadeValidAndDistinct) {
    const QString long40 = QString(40, u'x');
    const QString name31 = QString(31, u'n');
    // Names clash regardless of case, so "data" becomes "data (2)". "History" is a name Excel
    // reserves and gets a number even when alone. A name made of forbidden characters falls back
    // to "Sheet". The second 31-letter name is cut to 27 letters so that " (2)" still fits in 31.
    // The last literal is split because "\x01b" would be read as one character.
    const QStringList got = XLSXWriter::safeSheetNames({Q("Data"), Q("data"), Q("History"), long40,
                                                        Q("[]:*?/\\"), name31, name31, Q(" 'quoted' "),
                                                        Q("a\x01"
                                                          "b")});
    EXPECT_EQ(got, (QStringList{Q("Data"), Q("data (2)"), Q("History (2)"), QString(31, u'x'), Q("Sheet"),
                                name31, QString(27, u'n') + Q(" (2)"), Q("quoted"), Q("ab")}));
    // Column numbers start at 0 and the letters have no zero digit, so Z at 25 is followed by AA
    // at 26. XFD is the last of 16,384 columns.
    EXPECT_EQ(XLSXWriter::columnLetters(0), "A");
    EXPECT_EQ(XLSXWriter::columnLetters(25), "Z");
    EXPECT_EQ(XLSXWriter::columnLetters(26), "AA");
    EXPECT_EQ(XLSXWriter::columnLetters(16383), "XFD");
    EXPECT_EQ(XLSXWriter::truncated(Q("ab\xF0\x9F\x98\x80"), 3), Q("ab")) << "a surrogate pair stays whole";
}

TEST(XLSXWriter, SheetNamesAreCutOnWholeCharacters) {
    // Each name is 29 letters and one character of several units, cut at 31: the character goes whole
    // rather than leaving half a pair ("\uFFFD" in the workbook) or a changed emoji behind.
    const QString head(29, u'a');
    struct Case {
        const char* last;
        const char* kept;
    };
    // Lengths count UTF-16 units. The thumbs up would make 29 + 4 = 33, and a cut at 31 would keep
    // the hand but lose its skin tone, so all of it goes. The smiling face takes 2 and just fits.
    // Of the three accented letters, one unit each, two fit.
    const Case cases[] = {
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", ""},         // thumbs up with a skin tone: 4 units
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", ""},         // a flag: two regional letters
        {"e\xCC\x81\xCC\x82\xCC\x83", ""},                // a letter with three accents
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},         // one pair fits: 31 units
        {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}, // single units, cut at the limit
    };
    for (const Case& c : cases) {
        const QString name = head + Q(c.last);
        EXPECT_EQ(XLSXWriter::safeSheetNames({name}), QStringList{head + Q(c.kept)}) << c.last;
    }
    // A name that arrives with half a pair cut off elsewhere loses the half, not the workbook's text.
    const QString cut = (head + Q("b\xF0\x9F\x98\x80")).left(31);
    // The name was 29 + 1 + 2 units long, so taking 31 left the first half of the pair at its end.
    // Dropping it leaves 30.
    EXPECT_EQ(XLSXWriter::safeSheetNames({cut}), QStringList{head + Q("b")});
    // Runs the same name through the whole writer. The bytes searched for are U+FFFD in UTF-8,
    // which is what half a pair turns into when encoded.
    const auto book = orvek::testing::unzip(XLSXWriter::data({{head + Q(cases[0].last), {}, {}}}).value());
    EXPECT_FALSE(book.value(Q("xl/workbook.xml")).contains("\xEF\xBF\xBD")) << "no replacement character";
}

TEST(XLSXWriter, CellsByValue) {
    const auto cols = typedColumns(
        {{"n", "bigint"}, {"t", "nvarchar"}, {"d", "date"}, {"ts", "datetime2"}, {"tm", "time"}});
    // The header takes sheet row 1, so the first entry here is row 2 and cell A3 belongs to the
    // second. The rows differ in length on purpose, both shorter and longer than the five columns.
    const ResultRows rows = {
        {I(99'999'999'999), S("=SUM(A1)"), S("2024-01-15"), S("2024-01-15 10:30:00"), S("12:00:00.5")},
        {I(100'000'000'000), S("  -5"), S("1899-12-31"), S("not a date"), N},
        {I(1'000'000'000'000'000), S("\tlead"), N, S("x"), S("y")},
        {I(-1'000'000'000'000'000), D(2.0), S("z")},
        {D(0.5), SQLValue::fromBytes(QByteArray("\x01\xff", 2)), N, N, N, S("beyond the columns")},
        {},
    };
    const Book book = read({{Q("Data"), cols, rows}});
    const QString sheet = book.sheet(1);
    ASSERT_FALSE(sheet.isEmpty());
    // Header: bold text cells, frozen below.
    EXPECT_TRUE(book.cell(1, Q("A1")).contains(Q("<t>n</t>")));
    EXPECT_TRUE(book.xfOf(1, Q("A1")).contains(Q("fontId=\"1\"")));
    EXPECT_TRUE(book.styles().contains(Q("<b/>")));
    EXPECT_TRUE(sheet.contains(
        Q("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>")));
    // Integers: plain, "0" format, text from 10^15.
    EXPECT_EQ(book.cell(1, Q("A2")), Q("<c r=\"A2\"><v>99999999999</v></c>"));
    // From twelve digits on, the General format would show an exponent, so 10^11 gets the "0"
    // format while 99,999,999,999 above stays plain.
    EXPECT_TRUE(book.xfOf(1, Q("A3")).contains(Q("numFmtId=\"1\""))) << book.cell(1, Q("A3")).toStdString();
    EXPECT_TRUE(book.cell(1, Q("A4")).contains(Q("<t>1000000000000000</t>")));
    EXPECT_TRUE(book.xfOf(1, Q("A4")).contains(Q("numFmtId=\"0\"")));
    EXPECT_TRUE(book.cell(1, Q("A5")).contains(Q("<t>-1000000000000000</t>")));
    EXPECT_TRUE(book.xfOf(1, Q("A5")).contains(Q("quotePrefix=\"1\"")))
        << "a negative one looks like a formula";
    EXPECT_EQ(book.cell(1, Q("A6")), Q("<c r=\"A6\"><v>0.5</v></c>"));
    // Texts: formula look kept as text, only spaces skipped; a leading tab is preserved.
    EXPECT_TRUE(book.cell(1, Q("B2")).contains(Q("<t>=SUM(A1)</t>")));
    EXPECT_TRUE(book.xfOf(1, Q("B2")).contains(Q("quotePrefix=\"1\"")));
    EXPECT_TRUE(book.xfOf(1, Q("B3")).contains(Q("quotePrefix=\"1\"")));
    EXPECT_TRUE(book.cell(1, Q("B4")).contains(Q("<t xml:space=\"preserve\">\tlead</t>")));
    EXPECT_TRUE(book.xfOf(1, Q("B4")).contains(Q("numFmtId=\"0\"")));
    // The value decides here, not the column: a double in a text column is written as a number.
    EXPECT_EQ(book.cell(1, Q("B5")), Q("<c r=\"B5\"><v>2</v></c>"));
    EXPECT_TRUE(book.cell(1, Q("B6")).contains(Q("<t>0x01FF</t>")));
    // Dates: serials with their formats; unrecognised and pre-1900 dates stay text.
    EXPECT_TRUE(book.cell(1, Q("C2")).contains(Q("<v>45306.0</v>")));
    EXPECT_TRUE(book.xfOf(1, Q("C2")).contains(Q("applyNumberFormat")));
    EXPECT_TRUE(book.styles().contains(Q("formatCode=\"yyyy-mm-dd\"")));
    EXPECT_TRUE(book.styles().contains(Q("formatCode=\"yyyy-mm-dd hh:mm:ss.000\"")));
    EXPECT_TRUE(book.styles().contains(Q("formatCode=\"hh:mm:ss.000\"")));
    EXPECT_TRUE(book.cell(1, Q("D2")).contains(Q("<v>45306.4375</v>")));
    // Half a second past noon is 43,200.5 / 86,400. The closing tag is left out of the match, so
    // the last digits of the double stay open.
    EXPECT_TRUE(book.cell(1, Q("E2")).contains(Q("<v>0.50000578703703")));
    EXPECT_TRUE(book.cell(1, Q("C3")).contains(Q("<t>1899-12-31</t>")));
    EXPECT_TRUE(book.cell(1, Q("D3")).contains(Q("<t>not a date</t>")));
    // NULLs leave gaps; values beyond the columns are not written; an empty row is fine.
    EXPECT_TRUE(book.cell(1, Q("E3")).isEmpty());
    EXPECT_TRUE(book.cell(1, Q("D4")).contains(Q("<t>x</t>")));
    EXPECT_FALSE(sheet.contains(Q("beyond the columns")));
}

TEST(XLSXWriter, CellsReadBackAsTheValuesWritten) {
    // Each value in its own row of a one-column sheet, and the cell element it must become.
    const QString breaks = [] {
        // The text is 2,143 lines of 14 units, 30,002 in all, which is below the cell limit of
        // 32,767. Written as "&#13;", each carriage return grows to five characters and the XML
        // reaches 38,574, so this case fails if the limit is applied after escaping.
        QString t;
        while (t.size() < 30'000)
            t += Q("line of text\r\n");
        return t;
    }();
    QString escapedBreaks = breaks;
    escapedBreaks.replace(Q("\r"), Q("&#13;"));
    struct Case {
        const char* type;
        SQLValue value;
        QString cell; // the whole <c> element in row 2
    };
    // Doubles are written with the fewest digits that read back the same. A carriage return needs
    // its character reference because an XML reader turns a raw one into a line feed, and one at
    // the end of a text also needs xml:space. Other control characters take the _x0001_ form. The
    // last datetime2 is cut to 23:59:59.999, so it stays within its day and does not round up to
    // the next one.
    const Case cases[] = {
        {"float", D(0.1 + 0.2), Q("<c r=\"A2\"><v>0.30000000000000004</v></c>")},
        {"float", D(DBL_MAX), Q("<c r=\"A2\"><v>1.7976931348623157e+308</v></c>")},
        {"float", D(-DBL_MAX), Q("<c r=\"A2\"><v>-1.7976931348623157e+308</v></c>")},
        {"float", D(123456.789), Q("<c r=\"A2\"><v>123456.789</v></c>")},
        {"nvarchar", S(""), Q("<c r=\"A2\" t=\"inlineStr\"><is><t></t></is></c>")},
        {"nvarchar", S("a\r\nb\x01"), Q("<c r=\"A2\" t=\"inlineStr\"><is><t>a&#13;\nb_x0001_</t></is></c>")},
        {"nvarchar", S("x\r"),
         Q("<c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">x&#13;</t></is></c>")},
        {"nvarchar", S(breaks),
         Q("<c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">") + escapedBreaks +
             Q("</t></is></c>")},
        {"nvarchar", S(QString(32'767, u'q')),
         Q("<c r=\"A2\" t=\"inlineStr\"><is><t>") + QString(32'767, u'q') + Q("</t></is></c>")},
        {"nvarchar", S(QString(32'768, u'q')),
         Q("<c r=\"A2\" t=\"inlineStr\"><is><t>") + QString(32'767, u'q') + Q("</t></is></c>")},
        {"datetime2", S("9999-12-31 23:59:59.9999999"),
         Q("<c r=\"A2\" s=\"4\"><v>2958465.9999999884</v></c>")},
        {"date", S("2024-01-15"), Q("<c r=\"A2\" s=\"2\"><v>45306.0</v></c>")},
        {"time", S("00:00:00"), Q("<c r=\"A2\" s=\"6\"><v>0.0</v></c>")},
    };
    for (const Case& c : cases) {
        const Book book = read({{Q("S"), typedColumns({{"v", c.type}}), ResultRows{{c.value}}}});
        EXPECT_EQ(book.cell(1, Q("A2")), c.cell)
            << c.type << " " << ResultCopy::text(c.value).left(40).toStdString();
    }
    // A number's text reads back as the very double that was written.
    for (double d : {0.1 + 0.2, DBL_MAX, -DBL_MAX, DBL_MIN, 2958465.0 + (86'399 + 0.999) / 86'400, 1.0 / 3}) {
        const Book book = read({{Q("S"), typedColumns({{"v", "float"}}), ResultRows{{D(d)}}}});
        const QString v = QRegularExpression(Q("<v>(.*)</v>")).match(book.cell(1, Q("A2"))).captured(1);
        // Compared exactly, because EXPECT_DOUBLE_EQ would accept a neighbouring double and hide a
        // lost digit.
        EXPECT_EQ(std::strtod(v.toLatin1().constData(), nullptr), d) << v.toStdString();
    }
    // A row of an empty text and a NULL keeps the empty text's cell; the NULL leaves a gap.
    const Book row = read({{Q("S"), typedColumns({{"a", "nvarchar"}, {"b", "nvarchar"}, {"c", "int"}}),
                            ResultRows{{S(""), N, I(1)}, {N, S("")}}}});
    EXPECT_TRUE(row.sheet(1).contains(
        Q("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t></t></is></c><c r=\"C2\"><v>1</v></c></row>"
          "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t></t></is></c></row>")))
        << row.sheet(1).toStdString();
}

TEST(XLSXWriter, DecimalsKeepTheirDigitsAndTheirScale) {
    // Decimal and money values as the server sends them: a number cell while a double gives the
    // same digits back (15 significant digits), shown at the value's scale; past that, text with
    // the exact digits.
    struct Case {
        const char* type;
        const char* digits;
        bool number;        // a number cell (else a text cell of the digits)
        const char* format; // the number format shown
    };
    // Trailing zeros do not count towards the 15 digits, so 100000000000000000000.00 is still a
    // number, while 1234567890.123456 has 16 and becomes text. The scale comes from the digits as
    // sent: 19.9900 is shown with four decimals. Whole numbers follow the rule for integers,
    // General up to eleven digits and "0" from twelve.
    const Case cases[] = {
        {"decimal", "-12.50", true, "0.00"},
        {"decimal", "0.00", true, "0.00"},
        {"decimal", "1.5", true, "0.0"},
        {"money", "19.9900", true, "0.0000"},
        {"money", "-922337203685477.5808", false, "General"},
        {"money", "922337203685477.5807", false, "General"},
        {"decimal", "0.0000000001", true, "0.0000000000"},
        {"decimal", "12345678901234567890", false, "General"},
        {"decimal", "1234567890.12345", true, "0.00000"},   // 15 digits
        {"decimal", "1234567890.123456", false, "General"}, // 16
        {"decimal", "100000000000000000000.00", true, "0.00"},
        {"decimal", "42", true, "General"},
        {"decimal", "123456789012", true, "0"}, // General would show 1.23457E+11
        {"numeric", "0.00000000000000000000000000000000000001", true,
         "0.00000000000000000000000000000000000000"},
    };
    std::vector<ResultColumn> columns;
    ResultRow row;
    // Every case becomes a column of one shared row, so case i is found in row 2 under the letters
    // of column i.
    for (const Case& c : cases) {
        columns.push_back({Q(c.digits), Q(c.type)});
        row.push_back(X(c.digits));
    }
    const Book book = read({{Q("S"), columns, ResultRows{row}}});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QString ref = QString::fromLatin1(XLSXWriter::columnLetters(std::int64_t(i))) + Q("2");
        const QString cell = book.cell(1, ref);
        if (c.number) {
            const QString v = QRegularExpression(Q("<v>(.*)</v>")).match(cell).captured(1);
            // The digits are written as they came, so -12.50 must not turn into -12.5 on its way
            // through a double.
            EXPECT_EQ(v, Q(c.digits)) << cell.toStdString();
            EXPECT_FALSE(cell.contains(Q("inlineStr"))) << cell.toStdString();
        } else {
            EXPECT_TRUE(cell.contains(Q("t=\"inlineStr\"><is><t>") + Q(c.digits) + Q("</t>")))
                << cell.toStdString();
        }
        EXPECT_EQ(book.formatOf(1, ref), Q(c.format)) << c.digits << " " << cell.toStdString();
    }
    // A negative text reads as a formula to a spreadsheet: it is marked as text.
    EXPECT_TRUE(book.xfOf(1, Q("E2")).contains(Q("quotePrefix=\"1\"")));
}

TEST(XLSXWriter, PartsAreTheWorkbookASpreadsheetReads) {
    const Book book = read({{Q("A&B"), typedColumns({{"x", "int"}}), ResultRows{{I(1)}}}});
    // The map sorts its keys, so this list is in alphabetical order and says nothing about the
    // order of the parts in the archive. It does fail on a part too many.
    EXPECT_EQ(book.parts.keys(),
              (QStringList{Q("[Content_Types].xml"), Q("_rels/.rels"), Q("xl/_rels/workbook.xml.rels"),
                           Q("xl/styles.xml"), Q("xl/workbook.xml"), Q("xl/worksheets/sheet1.xml")}));
    EXPECT_TRUE(book.workbook().contains(Q("<sheet name=\"A&amp;B\" sheetId=\"1\" r:id=\"rId1\"/>")));
    // Relationship ids number the sheets first and then the styles, so with one sheet the styles
    // are rId2.
    EXPECT_TRUE(QString::fromUtf8(book.parts.value(Q("xl/_rels/workbook.xml.rels")))
                    .contains(Q("<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                                "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>")));
    EXPECT_TRUE(QString::fromUtf8(book.parts.value(Q("[Content_Types].xml")))
                    .contains(Q("<Override PartName=\"/xl/worksheets/sheet1.xml\"")));
    // The fixed styles, then one a decimal scale from 1 to 38.
    EXPECT_TRUE(book.styles().contains(Q("<cellXfs count=\"47\">")));
    EXPECT_EQ(book.styles().count(Q("<xf ")), 47 + 1) << "the cell formats and the one cell style format";
    for (const QByteArray& part : book.parts)
        EXPECT_TRUE(part.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><"));
    EXPECT_TRUE(book.sheet(1).contains(Q("<dimension ref=\"A1:A2\"/>")));
}

TEST(XLSXWriter, EscapesTextForTheSheet) {
    // A text that already looks like an escape, such as _x0041_, would be read back as "A". Its
    // first underscore is therefore written as _x005F_, which keeps the rest literal. U+FFFE is
    // not allowed in XML and is escaped the same way, while the pair at the end is a valid
    // character and stays.
    const QString text = Q("a\rb_x0041_c\x0c") + QChar(0xFFFE) + Q("<&>\"'") + QChar(0xD83D) + QChar(0xDE00);
    const Book book = read({{Q("S"), typedColumns({{"t", "nvarchar"}}), ResultRows{{S(text)}}}});
    EXPECT_TRUE(
        book.cell(1, Q("A2"))
            .contains(Q("<t>a&#13;b_x005F_x0041_c_x000C__xFFFE_&lt;&amp;&gt;&quot;'\xF0\x9F\x98\x80</t>")))
        << book.cell(1, Q("A2")).toStdString();
    QByteArray out;
    XLSXWriter::appendEscaped(Q("_x12G4_ _xabcd_"), out);
    // "_x12G4_" has no four hex digits and needs no escape. Lower-case digits do count, so
    // "_xabcd_" is escaped.
    EXPECT_EQ(out, "_x12G4_ _x005F_xabcd_");
}

TEST(XLSXWriter, LongTextsAreCutAt32767Units) {
    QString longText(40000, u'a');
    QString wide;
    for (int i = 0; i < 20000; ++i)
        wide += QChar(0x4E00);
    const Book book = read(
        {{Q("S"), typedColumns({{"t", "nvarchar"}, {"w", "nvarchar"}}), ResultRows{{S(longText), S(wide)}}}});
    const QString a2 = book.cell(1, Q("A2"));
    // Counting letters over the whole element works because its markup holds no small "a". An
    // added xml:space attribute would bring one in and change the count.
    EXPECT_EQ(a2.count(u'a'), 32767 + 0) << "cut to the limit";
    EXPECT_EQ(book.cell(1, Q("B2")).count(QChar(0x4E00)), 20000) << "20,000 units fit although 60,000 bytes";
}

TEST(XLSXWriter, WidthsDimensionsAndEmptySheets) {
    const ResultRows rows = {{S("abc"), S(QString(100, u'w'))}};
    const Book book = read({{Q("A"), typedColumns({{"fivec", "int"}, {"b", "int"}}), rows},
                            {Q("NoRows"), typedColumns({{"x", "int"}, {"y", "int"}}), {}},
                            {Q("NoColumns"), {}, {}}});
    // The longest text of the first column is its five-letter header, not the value "abc", so
    // headers count towards the width. The 100-letter value below gets 60, which shows that the
    // width is capped.
    EXPECT_TRUE(book.sheet(1).contains(Q("<col min=\"1\" max=\"1\" width=\"8.0\" customWidth=\"1\"/>")))
        << book.sheet(1).toStdString().substr(0, 900);
    EXPECT_TRUE(book.sheet(1).contains(Q("<col min=\"2\" max=\"2\" width=\"60.0\" customWidth=\"1\"/>")));
    // Without rows the sheet still has its header, so the range is one row high and the pane and
    // widths remain. Without columns there is no header to freeze, and the range falls back to A1.
    EXPECT_TRUE(book.sheet(2).contains(Q("<dimension ref=\"A1:B1\"/>")));
    EXPECT_TRUE(book.sheet(2).contains(Q("state=\"frozen\"")));
    EXPECT_TRUE(book.sheet(2).contains(Q("<cols>")));
    EXPECT_TRUE(book.sheet(3).contains(Q("<dimension ref=\"A1\"/>")));
    EXPECT_FALSE(book.sheet(3).contains(Q("<pane")));
    EXPECT_FALSE(book.sheet(3).contains(Q("<cols>")));
    const QString workbook = book.workbook();
    EXPECT_TRUE(workbook.contains(Q("<sheet name=\"A\" sheetId=\"1\"")));
    EXPECT_TRUE(workbook.contains(Q("<sheet name=\"NoColumns\" sheetId=\"3\"")));
}

TEST(XLSXWriter, LimitsFailWithTheirTexts) {
    // Empty rows are enough to pass the limit, as the count alone decides. The sheet before this
    // one is valid, yet the whole workbook fails. The message names the sheet by its cleaned name,
    // "Big" without the colon.
    const ResultRows tooMany(size_t(XLSXWriter::maxRows + 1));
    const auto rows = XLSXWriter::data(
        {{Q("ok"), typedColumns({{"a", "int"}}), {}}, {Q("Big:"), typedColumns({{"a", "int"}}), tooMany}});
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().kind, XLSXFailure::Kind::tooManyRows);
    EXPECT_EQ(rows.error().text(),
              Q("\u201CBig\u201D has 1,048,576 rows; an Excel sheet holds at most 1,048,575 rows plus "
                "the header. Export it as CSV instead."));
    std::vector<ResultColumn> wide(size_t(XLSXWriter::maxColumns + 1));
    const auto cols = XLSXWriter::data({{Q("W"), wide, {}}});
    ASSERT_FALSE(cols);
    EXPECT_EQ(cols.error().text(),
              Q("\u201CW\u201D has 16,385 columns; an Excel sheet holds at most 16,384."));
    // Only the text is checked, on a failure made by hand, so no workbook of that size has to be
    // built.
    EXPECT_EQ(
        XLSXFailure{XLSXFailure::Kind::tooLarge}.text(),
        Q("The workbook is larger than 4 GB, which this writer does not support. Export as CSV instead."));
    // One row fewer than the failing case: 1,048,575 rows and the header fill the sheet exactly.
    const ResultRows atLimit(size_t(XLSXWriter::maxRows));
    EXPECT_TRUE(XLSXWriter::data({{Q("ok"), typedColumns({{"a", "int"}}), atLimit}}));
}

TEST(ResultExport, FilesByFormat) {
    const auto cols = typedColumns({{"a", "int"}, {"b", "nvarchar"}});
    const ResultRows rows = {{I(1), S("x/y")}};
    const ResultRows other = {{I(2), S("second")}};
    const std::vector<ResultSheet> three = {
        {Q("one"), cols, rows}, {Q("two"), cols, other}, {Q("three"), cols, other}};
    // A set without rows still gives its header line. The literal is split after the byte-order
    // mark because the "a" would otherwise be taken as another hex digit of the last byte.
    EXPECT_EQ(ResultExport::data(ResultExport::Format::csv, {{Q("s"), cols, {}}}).value(),
              QByteArray("\xEF\xBB\xBF"
                         "a,b\r\n"));
    // CSV and JSON hold one table, so of several sets the first is written; the workbook below
    // gets a sheet for each. The slash is enough to have a value quoted.
    EXPECT_EQ(ResultExport::data(ResultExport::Format::csv, three).value(),
              QByteArray("\xEF\xBB\xBF"
                         "a,b\r\n1,\"x/y\"\r\n"));
    const QByteArray json = ResultExport::data(ResultExport::Format::json, three).value();
    EXPECT_TRUE(json.startsWith("[")) << "no byte-order mark";
    EXPECT_FALSE(json.contains("second"));
    const auto book = orvek::testing::unzip(ResultExport::data(ResultExport::Format::xlsx, three).value());
    EXPECT_TRUE(book.contains(QStringLiteral("xl/worksheets/sheet3.xml")));
    for (auto format : {ResultExport::Format::csv, ResultExport::Format::json, ResultExport::Format::xlsx}) {
        const auto none = ResultExport::data(format, {});
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error().text(), Q("There are no result sets to export."));
    }
    EXPECT_EQ(ResultExport::fileExtension(ResultExport::Format::xlsx), Q("xlsx"));
}

TEST(ResultExport, WriteReplacesAtomicallyAndLeavesNothingBehind) {
    QTemporaryDir dir;
    const auto cols = typedColumns({{"a", "int"}});
    const ResultRows rows = {{I(7)}};
    for (auto format : {ResultExport::Format::csv, ResultExport::Format::xlsx}) {
        const QString path = dir.filePath(Q("out.") + ResultExport::fileExtension(format));
        {
            // The inner block closes the file, so its contents are on disk before the export looks
            // at the path.
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        // With no result sets the write must fail and leave the earlier file as it was. The second
        // write, with a sheet, then replaces that same file.
        auto failed = finish(ResultExport::write(format, {}, path));
        ASSERT_FALSE(failed);
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "earlier");
        kept.close();
        auto written = finish(ResultExport::write(format, {{Q("s"), cols, rows}}, path));
        ASSERT_TRUE(written) << written.error().text().toStdString();
        QFile now(path);
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        const QByteArray bytes = now.readAll();
        if (format == ResultExport::Format::csv) {
            EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF"
                                        "a\r\n7\r\n"));
        } else {
            EXPECT_TRUE(
                orvek::testing::unzip(bytes).value(Q("xl/worksheets/sheet1.xml")).contains("<v>7</v>"));
        }
    }
    // Hidden entries are listed too, so a temporary file left beside the targets would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{Q("out.csv"), Q("out.xlsx")}));
}

TEST(ResultExport, ReplacingAFileKeepsItsPermissions) {
    QTemporaryDir dir;
    const auto cols = typedColumns({{"a", "int"}});
    const ResultRows rows = {{I(7)}};
    // The path depends on the format alone, so each mode starts by overwriting the file the
    // previous one exported.
    for (auto format : {ResultExport::Format::csv, ResultExport::Format::json, ResultExport::Format::xlsx})
        for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0644)}) {
            const QString path = dir.filePath(Q("kept.") + ResultExport::fileExtension(format));
            {
                QFile earlier(path);
                ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
                earlier.write("earlier");
            }
            // The mode is set after creation, since the process's umask may take bits away from a
            // new file. The three modes catch a replacement that opens a private file to others as
            // well as one that closes a shared file.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
            auto written = finish(ResultExport::write(format, {{Q("s"), cols, rows}}, path));
            ASSERT_TRUE(written) << written.error().text().toStdString();
            struct stat after {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
            // The mask drops the file type bits and keeps the permissions with the set-id and
            // sticky bits.
            EXPECT_EQ(after.st_mode & 07777, mode)
                << ResultExport::fileExtension(format).toStdString() << " " << std::oct << mode;
            QFile now(path);
            ASSERT_TRUE(now.open(QIODevice::ReadOnly));
            // Without this check a write that did nothing would pass, as an untouched file keeps
            // its mode.
            EXPECT_NE(now.readAll(), "earlier");
        }
}
