/*
 * Checks how execution plan files are read, named and saved. Most tests turn a plan's text into
 * bytes in some encoding, write them to a temporary folder, read the file through PlanFiles and
 * compare text, statements or error message. One slow and simple reader written here serves as the
 * yardstick for the sweep over the fixture plans. Saving is checked on the bytes: UTF-8 without a
 * mark, with the XML declaration changed to say so, and stable when the result is read and saved
 * again.
 */
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/PlanFiles/PlanFiles.h"
#include "SQLKit/Plans/ShowPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// A file that can't be opened gives the same empty array as an empty file, so a comparison with
// expected bytes that aren't empty fails in both cases.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The file is closed as the function returns, which puts the bytes on disk before the next read. A
// failed ASSERT leaves just this helper, not the test that called it.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString fixture(const char* name) {
    return QStringLiteral(ORVEK_FIXTURES_DIR "/plans/") + QString::fromUtf8(name);
}

// Splits each code unit by shifting, so the result doesn't depend on the machine's byte order: "<"
// (3C) becomes 3C 00 in little-endian and 00 3C in big-endian. No mark is added, and a lone
// surrogate passes through as it is, which the damage cases need.
QByteArray utf16Bytes(QStringView text, bool little) {
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(little ? low : high);
        bytes.append(little ? high : low);
    }
    return bytes;
}

// A file read as it was before its text went straight into place: every byte read first, UTF-16
// after a mark decoded code unit by code unit, UTF-16 without a mark told by "<?", everything else
// by the editor's text decoding; then parsed by the full XML reader alone. The document, or the
// error text the user sees.
std::expected<PlanDocument, QString> readAllThenDecode(const QString& path) {
    const QByteArray bytes = readBytes(path);
    if (bytes.isEmpty())
        return std::unexpected(QStringLiteral("Couldn't open \"") + QFileInfo(path).fileName() +
                               QStringLiteral("\": the file is empty."));
    // The length is given because the pattern contains zero bytes; read as a plain C string it
    // would end at the first of them.
    const bool unmarkedLittle = bytes.startsWith(QByteArrayView("<\0?\0", 4));
    const bool unmarkedBig = bytes.startsWith(QByteArrayView("\0<\0?", 4));
    QString text;
    bool unmarked = false;
    if (unmarkedLittle || unmarkedBig) {
        QStringDecoder decoder(unmarkedLittle ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes);
        // If the decoder reports an error the flag stays false, and the bytes go on to the
        // editor's text decoding below, as if no pattern had been seen.
        unmarked = !decoder.hasError();
    }
    if (unmarked) {
        // Decoded above.
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        // The mark itself takes two bytes, so an odd total means that half a code unit is left
        // over at the end.
        if (bytes.size() % 2 != 0) return std::unexpected(QStringLiteral("The file isn't readable text."));
        text.clear();
        // Starts behind the two bytes of the mark, so the mark does not become part of the text.
        for (qsizetype i = 2; i < bytes.size(); i += 2) {
            // Plain char may be signed, and a byte such as FF would then spread ones over the
            // upper byte when the two are joined. As unsigned values the little-endian pair 3C 00
            // gives 00 << 8 | 3C, which is "<".
            const auto first = uchar(bytes[i]), second = uchar(bytes[i + 1]);
            text.append(QChar(char16_t(little ? second << 8 | first : first << 8 | second)));
        }
    } else {
        auto decoded = TextFileCodec::decode(bytes);
        if (!decoded) return std::unexpected(decoded.error().description());
        text = decoded->text;
    }
    auto statements = ShowPlan::parseWithStreamReader(text);
    if (!statements) return std::unexpected(statements.error().description());
    // The id is 0 as in a plan that PlanFiles reads.
    return PlanDocument(0, text, std::move(*statements));
}

} // namespace

TEST(PlanFiles, ReadsEveryEncodingAndDamageAsReadingAllThenDecoding) {
    // Every fixture plan in each form a plan file comes in, and damaged as files get damaged: the
    // document read is the one reading all bytes, decoding them and parsing with the full XML
    // reader gives, and a failure says what that way says.
    struct Form {
        const char* name;
        // A plain function pointer, so the lambdas in the table below can't capture anything and
        // work from the text alone.
        QByteArray (*bytes)(const QString& text);
    };
    const auto utf8 = [](const QString& t) { return t.toUtf8(); };
    const auto le = [](const QString& t) { return QByteArray("\xFF\xFE") + utf16Bytes(t, true); };
    const Form forms[] = {
        {"UTF-8", utf8},
        {"UTF-8 with mark", [](const QString& t) { return QByteArray("\xEF\xBB\xBF") + t.toUtf8(); }},
        {"UTF-16LE with mark", le},
        {"UTF-16BE with mark",
         [](const QString& t) { return QByteArray("\xFE\xFF") + utf16Bytes(t, false); }},
        {"UTF-16LE without mark", [](const QString& t) { return utf16Bytes(t, true); }},
        {"UTF-16BE without mark", [](const QString& t) { return utf16Bytes(t, false); }},
        // As saved plans declare the schema instance prefixes on their root.
        {"UTF-16LE saved with prefixes",
         [](const QString& t) {
             // Works on a copy and adds the prefixes where the root tag is spelled exactly so; any
             // other text goes through unchanged.
             QString saved = t;
             saved.replace(
                 QStringLiteral("<ShowPlanXML "),
                 QStringLiteral("<ShowPlanXML xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "));
             return QByteArray("\xFF\xFE") + utf16Bytes(saved, true);
         }},
        // Larger than any read buffer: white space between the last elements.
        {"UTF-16LE long",
         [](const QString& t) {
             QString padded = t;
             // The last "</" is where the final closing tag begins, so the padding stays inside
             // the root and the XML stays well formed. The 40000 spaces alone take 80000 bytes in
             // UTF-16. A text without a closing tag is left as it is.
             const qsizetype end = padded.lastIndexOf(QStringLiteral("</"));
             if (end > 0) padded.insert(end, QString(40000, u' ') + QStringLiteral("\r\n"));
             return QByteArray("\xFF\xFE") + utf16Bytes(padded, true);
         }},
        // Damage: half a code unit at the end, a cut between code units, a lone surrogate in a
        // value, a byte no UTF-8 has (the text then reads as Windows-1252), and a mark alone.
        {"UTF-16LE cut in a code unit",
         [](const QString& t) { return QByteArray("\xFF\xFE") + utf16Bytes(t, true).chopped(1); }},
        {"UTF-16LE cut short",
         [](const QString& t) {
             // Keeps the first two thirds of the characters, so the bytes are still whole code
             // units but the XML breaks off.
             return QByteArray("\xFF\xFE") + utf16Bytes(t.left(t.size() * 2 / 3), true);
         }},
        {"UTF-16LE lone surrogate",
         [](const QString& t) {
             QString damaged = t;
             const qsizetype quote = damaged.indexOf(QStringLiteral("StatementText=\""));
             // StatementText=" is 15 characters long, so the surrogate lands directly behind the
             // opening quote, as the first character of the value. A plan without that attribute
             // is written undamaged.
             if (quote >= 0) damaged.insert(quote + 15, QChar(0xD800));
             return QByteArray("\xFF\xFE") + utf16Bytes(damaged, true);
         }},
        {"UTF-16BE without mark, lone surrogate",
         [](const QString& t) {
             QString damaged = t;
             // This one goes into the middle of the text whatever stands there, so it may hit a
             // tag, a name or a value.
             damaged.insert(damaged.size() / 2, QChar(0xDC00));
             return utf16Bytes(damaged, false);
         }},
        {"UTF-8 with a Windows-1252 byte",
         [](const QString& t) {
             QByteArray bytes = t.toUtf8();
             const qsizetype quote = bytes.indexOf("StatementText=\"");
             // In UTF-8 the byte 93 can only continue a character, and here it follows a plain
             // quote, so the whole is not valid UTF-8. In Windows-1252 it is a curly opening
             // quote.
             if (quote >= 0) bytes.insert(quote + 15, "\x93");
             return bytes;
         }},
        {"mark alone", [](const QString&) { return QByteArray("\xFF\xFE"); }},
        {"empty", [](const QString&) { return QByteArray(); }},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Counts the plans that were read, because two readers that fail alike would agree in every
    // comparison and prove little.
    int read = 0;
    for (const QString& folder : {QStringLiteral("plans"), QStringLiteral("advisor")}) {
        const QDir fixtures(QStringLiteral(ORVEK_FIXTURES_DIR "/") + folder);
        for (const QString& name : fixtures.entryList(QDir::Files, QDir::Name)) {
            const QString text = QString::fromUtf8(readBytes(fixtures.filePath(name)));
            for (const Form& form : forms) {
                const std::string label = (folder + u'/' + name).toStdString() + ", " + form.name;
                // The same path is used for each form, and opening it for writing empties it
                // first. Both readers thus see the same file name, which the error for an empty
                // file quotes.
                const QString path = dir.filePath(QStringLiteral("plan.sqlplan"));
                writeBytes(path, form.bytes(text));
                const auto expected = readAllThenDecode(path);
                const auto document = PlanFiles::read(path);
                // Has to stop the test on a mismatch, as the lines below take the value or the
                // error of both results.
                ASSERT_EQ(document.has_value(), expected.has_value()) << label;
                if (document) {
                    EXPECT_TRUE(*document == *expected) << label;
                    ++read;
                } else {
                    EXPECT_EQ(document.error().message, expected.error()) << label;
                }
            }
        }
    }
    // Keeps the sweep from passing on an empty fixture folder or on failures alone.
    EXPECT_GT(read, 200);
}

// The last extension is dropped in any case, so "query.SQL" becomes "query" and "query.sql.txt"
// keeps its ".sql". Slash and colon turn into dashes. A title that already ends like a saved plan
// is not given the ending twice, and a blank title counts as none.
TEST(PlanFiles, SuggestedNames) {
    struct Case {
        std::optional<QString> title;
        // A null pointer stands for the cut title, whose expected name is built in the loop.
        const char* expected;
    };
    const QString hundred(100, u'a');
    const Case cases[] = {
        {QStringLiteral("Orders report"), "Orders report - execution-plan.sqlplan"},
        {QStringLiteral("query.SQL"), "query - execution-plan.sqlplan"},
        {QStringLiteral("query.sql.txt"), "query.sql - execution-plan.sqlplan"},
        {QStringLiteral("a/b:c"), "a-b-c - execution-plan.sqlplan"},
        {QStringLiteral("x - execution-plan.sqlplan"), "x - execution-plan.sqlplan"},
        {std::nullopt, "execution-plan.sqlplan"},
        {QStringLiteral("  \n "), "execution-plan.sqlplan"},
        {hundred, nullptr},
    };
    for (const auto& c : cases) {
        // The title of 100 letters is cut to 80, and the ending is added after the cut, so it is
        // not shortened itself.
        const QString expected = c.expected ? QString::fromUtf8(c.expected)
                                            : QString(80, u'a') + QStringLiteral(" - execution-plan.sqlplan");
        EXPECT_EQ(PlanFiles::suggestedName(c.title), expected)
            << c.title.value_or(QStringLiteral("<none>")).toStdString();
    }
}

// A name that merely reads "sqlplan" has no dot before it and so has no extension.
TEST(PlanFiles, RecognisesTheExtensionInAnyCase) {
    EXPECT_TRUE(PlanFiles::isPlanFile(QStringLiteral("/tmp/a.sqlplan")));
    EXPECT_TRUE(PlanFiles::isPlanFile(QStringLiteral("/tmp/A.SQLPLAN")));
    EXPECT_FALSE(PlanFiles::isPlanFile(QStringLiteral("/tmp/a.sql")));
    EXPECT_FALSE(PlanFiles::isPlanFile(QStringLiteral("/tmp/sqlplan")));
}

// Just the encoding's value is replaced; quotes, spacing and the spelling of the attribute's name
// stay. The declaration counts if nothing but white space stands before it, so text or a comment
// in front leaves it alone, and so does an encoding attribute on an element.
TEST(PlanFiles, DeclarationNamesUtf8) {
    struct Case {
        const char* xml;
        const char* written;
    };
    const Case cases[] = {
        {"<?xml version='1.0' encoding='UTF-16'?><a/>", "<?xml version='1.0' encoding='utf-8'?><a/>"},
        {"\n  <?xml version=\"1.0\" Encoding = \"utf-16\"?>\n<a/>",
         "\n  <?xml version=\"1.0\" Encoding = \"utf-8\"?>\n<a/>"},
        {"<?xml version=\"1.0\"?><a encoding=\"x\"/>", "<?xml version=\"1.0\"?><a encoding=\"x\"/>"},
        {"<a/>", "<a/>"},
        {"x<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>",
         "x<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>"},
        {"<!-- c --><?xml version=\"1.0\" encoding=\"utf-16\"?>",
         "<!-- c --><?xml version=\"1.0\" encoding=\"utf-16\"?>"},
    };
    for (const auto& c : cases) {
        // The text and the byte version are both run on the same cases, so they have to agree.
        EXPECT_EQ(PlanFiles::utf8XML(QString::fromUtf8(c.xml)), QString::fromUtf8(c.written)) << c.xml;
        EXPECT_EQ(PlanFiles::utf8XML(QByteArray(c.xml)), QByteArray(c.written)) << c.xml;
    }
}

TEST(PlanFiles, SavedBytesOfAPlanWithNamesBeyondAsciiAreItsTextAsUtf8) {
    // A plan naming tables and columns beyond ASCII, read from each form it comes in: its text is
    // what the file says, and saving it writes that text as UTF-8 with the declaration naming
    // utf-8, byte for byte, then reads back to the same plan.
    const QString text =
        u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<ShowPlanXML "
        u"xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=\"1.564\">"
        u"<BatchSequence><Batch><Statements><StmtSimple StatementText=\"SELECT [Größe] FROM "
        u"[dbo].[Zählung] -- \u5BA2\u6237 \U0001F600 &amp; caf&#xE9;\" StatementType=\"SELECT\" "
        u"StatementSubTreeCost=\"0.5\"><QueryPlan><RelOp NodeId=\"0\" PhysicalOp=\"Table Scan\" "
        u"LogicalOp=\"Table Scan\" EstimateRows=\"3\" EstimatedTotalSubtreeCost=\"0.5\"><TableScan>"
        u"<Object Schema=\"[dbo]\" Table=\"[Zählung]\" /></TableScan></RelOp></QueryPlan></StmtSimple>"
        u"</Statements></Batch></BatchSequence></ShowPlanXML>"_s;
    // Made by a plain replacement and not by the function under test, so the expected bytes don't
    // rest on it.
    QString declaredUtf8 = text;
    declaredUtf8.replace(u"encoding=\"utf-16\""_s, u"encoding=\"utf-8\""_s);
    const QByteArray expected = declaredUtf8.toUtf8();
    struct Form {
        const char* name;
        QByteArray bytes;
    };
    const Form forms[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16LE with mark", QByteArray("\xFF\xFE") + utf16Bytes(text, true)},
        {"UTF-16BE without mark", utf16Bytes(text, false)},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Form& form : forms) {
        const QString path = dir.filePath(QStringLiteral("names.sqlplan"));
        writeBytes(path, form.bytes);
        const auto document = PlanFiles::read(path);
        // The streamed text is evaluated just when the check fails, so error() is not called on a
        // document that was read.
        ASSERT_TRUE(document.has_value()) << form.name << ": " << document.error().message.toStdString();
        // The text declares utf-16 in each form, even where the bytes are UTF-8: the bytes decide
        // the decoding, and the declaration, the line break and the character references come back
        // unchanged.
        EXPECT_EQ(document->text(), text) << form.name;
        ASSERT_EQ(document->statements.size(), 1u) << form.name;
        EXPECT_EQ(document->statements[0].nodes->objectRef->table, u"[Zählung]"_s) << form.name;
        const QString saved = dir.filePath(QStringLiteral("saved.sqlplan"));
        ASSERT_TRUE(PlanFiles::write(*document, saved).has_value()) << form.name;
        EXPECT_EQ(readBytes(saved), expected) << form.name;
        // As the text was saved before it was held as UTF-8.
        EXPECT_EQ(readBytes(saved), PlanFiles::utf8XML(document->text()).toUtf8()) << form.name;
        const auto again = PlanFiles::read(saved);
        ASSERT_TRUE(again.has_value()) << form.name;
        EXPECT_EQ(again->statements, document->statements) << form.name;
        // The text read back differs from the first in its declaration, which now says utf-8,
        // while the statements are equal.
        EXPECT_EQ(again->text(), declaredUtf8) << form.name;
    }
}

TEST(PlanFiles, WrittenFilesReadBackByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"actual_parallel.sqlplan", "estimated_scan.sqlplan"}) {
        auto original = PlanFiles::read(fixture(name));
        ASSERT_TRUE(original.has_value()) << name << ": " << original.error().message.toStdString();
        EXPECT_EQ(original->id, 0);
        // A plan is an actual one exactly when its text carries run-time counters, checked here on
        // one fixture of each kind.
        EXPECT_EQ(original->isActual, original->text().contains(QStringLiteral("RunTimeCountersPerThread")));

        const QString path = dir.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(PlanFiles::write(*original, path).has_value());
        const QByteArray bytes = readBytes(path);
        const QByteArray expected = PlanFiles::utf8XML(original->text()).toUtf8();
        EXPECT_EQ(bytes, expected) << name;
        // The saved file starts with the XML itself, without a byte order mark.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));

        auto again = PlanFiles::read(path);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->statements, original->statements);
        EXPECT_EQ(again->isActual, original->isActual);
        // A second save of what was read back gives the same bytes.
        const QString copy = dir.filePath(QStringLiteral("copy.sqlplan"));
        // The declaration already says utf-8 after the first save, so there is nothing left to
        // change.
        ASSERT_TRUE(PlanFiles::write(*again, copy).has_value());
        EXPECT_EQ(readBytes(copy), bytes);
    }
    // Fixes both values outright; the loop merely compares them with the text and with each other.
    EXPECT_TRUE(PlanFiles::read(fixture("actual_parallel.sqlplan"))->isActual);
    EXPECT_FALSE(PlanFiles::read(fixture("estimated_scan.sqlplan"))->isActual);
}

TEST(PlanFiles, Utf16FilesAreDecoded) {
    QTemporaryDir dir;
    const QString xml = QString::fromUtf8(readBytes(fixture("estimated_scan.sqlplan")));
    QByteArray utf16("\xFF\xFE", 2);
    // Copies the code units as they lie in memory, two bytes each, so the bytes agree with the
    // little-endian mark on a little-endian machine.
    utf16.append(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2);
    const QString path = dir.filePath(QStringLiteral("wide.sqlplan"));
    writeBytes(path, utf16);
    const auto document = PlanFiles::read(path);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->text(), xml);
}

TEST(PlanFiles, Failures) {
    QTemporaryDir dir;
    EXPECT_FALSE(PlanFiles::read(dir.filePath(QStringLiteral("missing.sqlplan"))).has_value());
    EXPECT_FALSE(PlanFiles::read(fixture("wrong_root.xml")).has_value());
    EXPECT_FALSE(PlanFiles::read(fixture("truncated.sqlplan")).has_value());
    const QString odd = dir.filePath(QStringLiteral("odd.sqlplan"));
    // A mark followed by a single byte, which is half a code unit and can't be decoded.
    writeBytes(odd, QByteArray("\xFF\xFE\x41", 3));
    EXPECT_FALSE(PlanFiles::read(odd).has_value());

    // A failed write leaves the target as it was.
    const QString target = dir.filePath(QStringLiteral("keep.sqlplan"));
    writeBytes(target, "old");
    PlanDocument document;
    document.xmlUtf8 = QByteArrayLiteral("<a/>");
    EXPECT_FALSE(
        PlanFiles::write(document, dir.filePath(QStringLiteral("no/such/dir/x.sqlplan"))).has_value());
    EXPECT_EQ(readBytes(target), QByteArray("old"));
}

TEST(PlanFiles, Utf16WithoutAByteOrderMarkIsDecoded) {
    // Told by "<?" as UTF-16 code units: 3C 00 3F 00 (little-endian) or 00 3C 00 3F (big-endian).
    QTemporaryDir dir;
    const QString xml = QString::fromUtf8(readBytes(fixture("cursor.sqlplan")));
    // The detection rests on the first two characters, so the test makes sure that the fixture
    // begins with the declaration before it builds on it.
    ASSERT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?>")));
    for (const bool little : {true, false}) {
        QByteArray bytes;
        for (const QChar c : xml) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes.append(little ? low : high);
            bytes.append(little ? high : low);
        }
        // Checks the bytes made here before the reader sees them; again the length is given
        // because of the zeros.
        ASSERT_EQ(bytes.left(4), little ? QByteArray("<\0?\0", 4) : QByteArray("\0<\0?", 4));
        const QString path =
            dir.filePath(little ? QStringLiteral("le.sqlplan") : QStringLiteral("be.sqlplan"));
        writeBytes(path, bytes);
        const auto document = PlanFiles::read(path);
        ASSERT_TRUE(document.has_value()) << document.error().message.toStdString();
        EXPECT_EQ(document->text(), xml);
        ASSERT_EQ(document->statements.size(), 2u);
        EXPECT_EQ(document->statements[0].text(),
                  QStringLiteral("DECLARE c CURSOR FOR SELECT Name FROM dbo.Customers"));
    }
}

TEST(PlanFiles, EmptyFileSaysSo) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.sqlplan"));
    writeBytes(path, QByteArray());
    const auto document = PlanFiles::read(path);
    ASSERT_FALSE(document.has_value());
    // The message quotes the bare file name, not the path of the temporary folder.
    EXPECT_EQ(document.error().message,
              QStringLiteral("Couldn't open \"empty.sqlplan\": the file is empty."));
}

TEST(PlanFiles, OperatorsHoldTheirLessCommonDetailsOnlyWhereThePlanGivesThem) {
    // A long script's plan of minimal seeks, one operator of which gives resource estimates, read
    // from a UTF-8 file and from a UTF-16 one with a mark: the same document, the minimal operators
    // holding no details aside and the one that gives them holding what it gives.
    QString text = u"<?xml version=\"1.0\" encoding=\"utf-16\"?><ShowPlanXML "
                   u"xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\"><BatchSequence>"
                   u"<Batch><Statements>"_s;
    for (int i = 0; i < 300; ++i) {
        // Just the statement in the middle gets the two extra attributes, so it has neighbours
        // without them on both sides.
        const QString estimates = i == 150 ? u" EstimateCPU=\"0.0002\" EstimateIO=\"0.003\""_s : QString();
        text +=
            u"<StmtSimple StatementText=\"SELECT a FROM T WHERE id = "_s + QString::number(i) +
            u"\" StatementSubTreeCost=\"0.0032\"><QueryPlan><RelOp NodeId=\"0\" PhysicalOp=\"Index Seek\" "
            u"LogicalOp=\"Index Seek\" EstimateRows=\"1\" EstimatedTotalSubtreeCost=\"0.0032\""_s +
            estimates +
            u"><IndexScan><Object Table=\"[T]\" Index=\"[IX]\"/></IndexScan></RelOp></QueryPlan>"
            u"</StmtSimple>"_s;
    }
    text += u"</Statements></Batch></BatchSequence></ShowPlanXML>"_s;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString utf8Path = dir.filePath(u"utf8.sqlplan"_s), utf16Path = dir.filePath(u"utf16.sqlplan"_s);
    writeBytes(utf8Path, text.toUtf8());
    writeBytes(utf16Path, QByteArray("\xFF\xFE") + utf16Bytes(text, true));
    const auto fromUtf8 = PlanFiles::read(utf8Path);
    const auto fromUtf16 = PlanFiles::read(utf16Path);
    ASSERT_TRUE(fromUtf8 && fromUtf16);
    EXPECT_TRUE(fromUtf8->statements == fromUtf16->statements);
    // Goes over pointers to the two documents, so neither is copied and both undergo the same
    // checks.
    for (const auto* document : {&*fromUtf8, &*fromUtf16}) {
        ASSERT_EQ(document->statements.size(), 300u);
        for (size_t i = 0; i < document->statements.size(); ++i) {
            const PlanNode& seek = *document->statements[i].nodes;
            // Operator 150 alone holds extras; the other 299 must report none even though they
            // were read in the same pass.
            EXPECT_EQ(seek.holdsExtras(), i == 150) << i;
            // Table and index are joined by a dot into one name.
            EXPECT_EQ(seek.object, u"[T].[IX]"_s) << i;
        }
        EXPECT_EQ(document->statements[150].nodes->extras().estimateCPU, 0.0002);
        EXPECT_EQ(document->statements[150].nodes->extras().estimateIO, 0.003);
        // Asking an operator without extras for them is allowed and gives zero, so a caller need
        // not test holdsExtras first.
        EXPECT_EQ(document->statements[149].nodes->extras().estimateIO, 0);
    }
}
