// The direct scan against the stream reader: on every real-shaped plan it reads, the same
// statements; on everything else it declines and the stream reader's answer stands.
#include "PlanFixtures.h"
#include "SQLKit/Plans/PlanXmlScanner.h"
#include "SQLKit/Plans/ShowPlan.h"
#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <random>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

using DirectScanResult = std::expected<std::vector<PlanStatement>, ShowPlanError>;

QString directScanFixture(const QString& folder, const QString& name) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/") + folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// The ways a saved or returned plan differs in form but not in content.
struct DirectScanForm {
    const char* name;
    QString (*apply)(QString);
};

const DirectScanForm directScanForms[] = {
    {"as saved", [](QString t) { return t; }},
    {"one line", [](QString t) { return t.replace(QRegularExpression(u">\\s+<"_s), u"><"_s); }},
    {"CRLF", [](QString t) { return t.replace(u"\n"_s, u"\r\n"_s); }},
    {"tabs",
     [](QString t) {
         QStringList lines = t.split(u'\n');
         for (QString& line : lines) {
             qsizetype indent = 0;
             while (indent + 1 < line.size() && line[indent] == u' ' && line[indent + 1] == u' ')
                 indent += 2;
             line.replace(0, indent, QString(indent / 2, u'\t'));
         }
         return lines.join(u'\n');
     }},
    {"BOM and declaration",
     [](QString t) {
         if (!t.startsWith(u"<?xml"_s)) t.prepend(u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n"_s);
         return u"\uFEFF"_s + t;
     }},
    {"schema instance prefixes declared",
     [](QString t) {
         return t.replace(u"<ShowPlanXML "_s,
                          u"<ShowPlanXML xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "_s);
     }},
    {"single quotes",
     [](QString t) { return t.replace(QRegularExpression(u"=\"([^\"']*)\""_s), u"='\\1'"_s); }},
    {"spaced tags",
     [](QString t) {
         t.replace(QRegularExpression(u"=\""_s), u" = \""_s);
         t.replace(u"/>"_s, u"  />"_s);
         return t.replace(QRegularExpression(u"</(\\w+)>"_s), u"</\\1 \n>"_s);
     }},
};

void expectSameAsStreamReader(const QString& text, const std::string& label, bool direct) {
    const DirectScanResult stream = ShowPlan::parseWithStreamReader(text);
    const auto scanned = ShowPlan::parseDirect(text);
    EXPECT_EQ(scanned.has_value(), direct) << label;
    if (scanned) {
        EXPECT_TRUE(*scanned == stream) << label;
    }
    const DirectScanResult parsed = ShowPlan::parse(text);
    EXPECT_TRUE(parsed == stream) << label;
    if (!stream) {
        EXPECT_EQ(parsed.error(), stream.error()) << label;
    }
    // Held as UTF-8, the same plan reads to the same statements or the same fault.
    const QByteArray utf8 = text.toUtf8();
    const DirectScanResult fromBytes = ShowPlan::parseUtf8(utf8);
    const DirectScanResult wide = ShowPlan::parseWithStreamReader(QString::fromUtf8(utf8));
    EXPECT_TRUE(fromBytes == wide) << label << " (UTF-8)";
    if (!wide) {
        EXPECT_EQ(fromBytes.error(), wide.error()) << label << " (UTF-8)";
    }
}

// Every token, name and attribute of a scan, as text, up to where it stops.
template <typename Scanner>
QStringList scanTokens(Scanner scanner) {
    QStringList tokens;
    for (;;) {
        const PlanXmlToken token = scanner.next();
        if (token == PlanXmlToken::startElement) {
            QString line = u"<"_s + scanner.name().toString();
            for (const PlanXmlAttribute& a : scanner.attributes())
                line += u" "_s + a.name.toString() + u"=["_s + a.text() + u"]"_s;
            tokens.append(line);
        } else if (token == PlanXmlToken::endElement) {
            tokens.append(u"</"_s + scanner.name().toString());
        } else {
            tokens.append(token == PlanXmlToken::endDocument ? u"end"_s : u"unsupported"_s);
            return tokens;
        }
    }
}

} // namespace

TEST(ShowPlanDirect, ReadsEveryRealShapedPlanAsTheStreamReaderDoes) {
    const QStringList skipped{u"truncated.sqlplan"_s, u"wrong_root.xml"_s};
    int plans = 0;
    for (const QString& folder : {u"plans"_s, u"advisor"_s}) {
        const QDir dir(QStringLiteral(ORVEK_FIXTURES_DIR "/") + folder);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            if (skipped.contains(name)) continue;
            const QString text = directScanFixture(folder, name);
            ++plans;
            for (const DirectScanForm& form : directScanForms) {
                const QString changed = form.apply(text);
                const std::string label = (folder + u'/' + name).toStdString() + ", " + form.name;
                expectSameAsStreamReader(changed, label, true);
                // Each form reads to what the plan says as saved.
                const auto original = ShowPlan::parseWithStreamReader(text);
                const auto formed = ShowPlan::parseDirect(changed);
                ASSERT_TRUE(original && formed && *formed) << label;
                EXPECT_TRUE(**formed == *original) << label;
            }
        }
    }
    EXPECT_GE(plans, 28);
}

TEST(ShowPlanDirect, ReadsWhatThePlanSays) {
    // Entities and per-thread counters in a parallel actual plan with a warning and a missing index,
    // over two statements.
    const QString xml =
        u"\uFEFF<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<ShowPlanXML "
        u"xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=\"1.564\"><BatchSequence>"
        u"<Batch><Statements><StmtSimple StatementText=\"DECLARE @n int = 1\" StatementType=\"ASSIGN\" "
        u"StatementSubTreeCost=\"0\"/><StmtSimple StatementText=\"&#xD;&#xA;SELECT N&apos;a&amp;b&apos;, "
        u"&quot;x&quot; FROM t WHERE v &lt;&gt; 2 &#x1F600;\tAND w&#9;= 1\r\n\" StatementType='SELECT' "
        u"StatementSubTreeCost=\"2.5\"><QueryPlan DegreeOfParallelism=\"2\"><Warnings "
        u"NoJoinPredicate=\"true\"/><MissingIndexes><MissingIndexGroup Impact=\"91.5\"><MissingIndex "
        u"Database=\"[Sh&amp;op]\" Schema=\"[dbo]\" Table=\"[T]\"><ColumnGroup Usage=\"EQUALITY\"><Column "
        u"Name=\"[v]\"/></ColumnGroup></MissingIndex></MissingIndexGroup></MissingIndexes><RelOp "
        u"NodeId=\"0\" "
        u"PhysicalOp=\"Parallelism\" LogicalOp=\"Gather Streams\" EstimatedTotalSubtreeCost=\"2.5\" "
        u"Parallel=\"true\"><RunTimeInformation><RunTimeCountersPerThread Thread=\"1\" ActualRows=\"3\" "
        u"ActualExecutions=\"1\" ActualElapsedms=\"7\"/><RunTimeCountersPerThread Thread=\"2\" "
        u"ActualRows=\"4\" "
        u"ActualExecutions=\"1\" ActualElapsedms=\"9\"/></RunTimeInformation><Parallelism><RelOp "
        u"NodeId=\"1\" "
        u"PhysicalOp=\"Table Scan\" LogicalOp=\"Table Scan\" "
        u"EstimatedTotalSubtreeCost=\"2\"><TableScan><Object "
        u"Schema=\"[dbo]\" Table=\"[T]\"/><Predicate><ScalarOperator ScalarString=\"[t].[v]&lt;&gt;(2)\"/>"
        u"</Predicate></TableScan></RelOp></Parallelism></RelOp></QueryPlan></StmtSimple></Statements></"
        u"Batch>"
        u"</BatchSequence></ShowPlanXML>\r\n"_s;
    for (const auto& [label, read] :
         {std::pair{"direct", ShowPlan::parseDirect(xml)},
          std::pair{"stream", std::optional(ShowPlan::parseWithStreamReader(xml))}}) {
        ASSERT_TRUE(read && *read) << label;
        const std::vector<PlanStatement>& s = **read;
        ASSERT_EQ(s.size(), 2u) << label;
        EXPECT_EQ(s[0].text(), u"DECLARE @n int = 1"_s) << label;
        EXPECT_EQ(s[1].text(), u"SELECT N'a&b', \"x\" FROM t WHERE v <> 2 \U0001F600 AND w\t= 1"_s) << label;
        EXPECT_DOUBLE_EQ(s[1].costPercent, 100) << label;
        EXPECT_EQ(s[1].degreeOfParallelism, 2) << label;
        EXPECT_EQ(s[1].warnings, QStringList{u"No join predicate"_s}) << label;
        ASSERT_EQ(s[1].missingIndexes.size(), 1u) << label;
        EXPECT_EQ(s[1].missingIndexes[0].database, u"[Sh&op]"_s) << label;
        EXPECT_DOUBLE_EQ(s[1].missingIndexes[0].impact, 91.5) << label;
        const PlanNode& gather = *s[1].nodes;
        EXPECT_TRUE(gather.extras().isParallel) << label;
        EXPECT_EQ(gather.actualRows, 7) << label;
        EXPECT_EQ(gather.actualExecutions, 2) << label;
        EXPECT_EQ(gather.extras().actualElapsedMs, 9) << label;
        ASSERT_EQ(gather.children.size(), 1u) << label;
        EXPECT_EQ(gather.children[0].predicate, u"[t].[v]<>(2)"_s) << label;
        EXPECT_EQ(gather.children[0].object, u"[dbo].[T]"_s) << label;
        EXPECT_DOUBLE_EQ(gather.children[0].operatorCostPercent, 80) << label;
    }
}

TEST(ShowPlanDirect, LeavesEveryOtherFormToTheStreamReader) {
    struct Case {
        QString body; // inside <ShowPlanXML xmlns="...">...</ShowPlanXML>, or the whole text with `whole`
        bool direct;
        bool whole = false;
    };
    const QString stmt = u"<StmtSimple StatementText=\"SELECT 1\" StatementSubTreeCost=\"1\"/>"_s;
    const Case cases[] = {
        // Read directly: white space in values becomes spaces as XML says.
        {u"<StmtSimple StatementText=\"a\tb\nc\r\nd\re\" StatementSubTreeCost=\"1\"/>"_s, true},
        {u"<StmtSimple StatementText=\"&#60;&#x3E;&#65535;\" />"_s, false},
        {u"<StmtSimple StatementText=\"&#x10FFFF;&#0065;\" />"_s, true},
        {u"<StmtSimple StatementText='say \"hi\"' StatementSubTreeCost = '1' ></StmtSimple >"_s, true},
        {stmt + u"\n\t\r\n "_s, true},
        // Prefixes declared and never used, as saved plans declare them on their root.
        {u"<StmtSimple xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" StatementText=\"x\"/>"_s,
         true},
        {u"<StmtSimple xmlns:StatementText=\"urn:p\" StatementSubTreeCost=\"1\"/>"_s, true},
        {u"<StmtSimple xmlns:p=\"urn:p\" StatementText=\"x\"><p:Other/></StmtSimple>"_s, false},
        {u"<StmtSimple xmlns:p=\"urn:p\" xmlns:p=\"urn:q\" StatementText=\"x\"/>"_s, false},
        {u"<StmtSimple xmlns:p=\"\" StatementText=\"x\"/>"_s, false},
        {u"<StmtSimple xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" StatementText=\"x\"/>"_s, false},
        {u"<StmtSimple xmlns:xmlns=\"urn:p\" StatementText=\"x\"/>"_s, false},
        {u"<StmtSimple xmlns:p=\"http://www.w3.org/2000/xmlns/\" StatementText=\"x\"/>"_s, false},
        {u"<StmtSimple xmlns:p=\"http://www.w3.org/XML/1998/namespace\" StatementText=\"x\"/>"_s, false},
        {u"<StmtSimple xmlns:=\"urn:p\" StatementText=\"x\"/>"_s, false},
        {u"<StmtSimple xmlns:p:q=\"urn:p\" StatementText=\"x\"/>"_s, false},
        // Left to the stream reader, which reads them or names the fault.
        {u"<!-- a comment -->"_s + stmt, false},
        {u"<?pi data?>"_s + stmt, false},
        {u"<StmtSimple StatementText=\"x\"><![CDATA[y]]></StmtSimple>"_s, false},
        {u"some text"_s + stmt, false},
        {u"<p:StmtSimple xmlns:p=\"urn:p\" StatementText=\"x\"/>"_s, false},
        {u"<StmtSimple p:StatementText=\"x\" xmlns:p=\"urn:p\"/>"_s, false},
        {u"<StmtSimple StatementText=\"\u00e9\"/><Ünïcode/>"_s, false},
        {u"<StmtSimple StatementText=\"x\" StatementText=\"y\"/>"_s, false},
        {u"<StmtSimple StatementText=\"x\"StatementType=\"y\"/>"_s, false},
        {u"<StmtSimple StatementText=\"a<b\"/>"_s, false},
        {u"<StmtSimple StatementText=\"&nbsp;\"/>"_s, false},
        {u"<StmtSimple StatementText=\"&#0;\"/>"_s, false},
        {u"<StmtSimple StatementText=\"&#xD800;\"/>"_s, false},
        {u"<StmtSimple StatementText=\"&#x110000;\"/>"_s, false},
        {u"<StmtSimple StatementText=\"&amp\"/>"_s, false},
        {u"<StmtSimple StatementText=\"\u0001\"/>"_s, false},
        {u"<StmtSimple StatementText=\""_s + QChar(0xD83D) + u"x\"/>"_s, false},
        {u"<StmtSimple StatementText=\""_s + QChar(0xDE00) + u"\"/>"_s, false},
        {u"<StmtSimple StatementText=\"\uFFFE\"/>"_s, false},
        {u"<StmtSimple StatementText=x/>"_s, false},
        {u"<StmtSimple StatementText=\"x\"></Stmt>"_s, false},
        {u"<StmtSimple StatementText=\"x\">"_s, false},
        {u"<A xmlns=\"http://www.w3.org/2000/xmlns/\"/>"_s, false},
        {u"<A/ >"_s, false},
        {u"<1A/>"_s, false},
        {u"<ShowPlanXML>"_s + stmt + u"</ShowPlanXML><!-- after -->"_s, false, true},
        {u"<ShowPlanXML>"_s + stmt + u"</ShowPlanXML><Extra/>"_s, false, true},
        {u"<ShowPlanXML>"_s + stmt + u"</ShowPlanXML>after"_s, false, true},
        {u"<?xml version=\"1.0\"?>\u00a0<ShowPlanXML/>"_s, false, true},
        // No plan at all: both say so without reading further.
        {u"<?xml version=\"1.0\"?><!DOCTYPE x><ShowPlanXML/>"_s, true, true},
        {u"<ShowPlanXML a=\"1\""_s, false, true},
        {u"<ShowPlanXML a=\"1"_s, false, true},
        {u"<ShowPlanXML/"_s, false, true},
        {u"<ShowPlanXML></"_s, false, true},
        {u"<ShowPlanXML>"_s, false, true},
    };
    for (const Case& c : cases) {
        const QString text =
            c.whole ? c.body
                    : u"<ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\">"_s +
                          c.body + u"</ShowPlanXML>"_s;
        expectSameAsStreamReader(text, text.toStdString(), c.direct);
    }

    // Operators nested past the limit stop both readers at the same place with the same error.
    expectSameAsStreamReader(PlanFixtures::nested(1001), "nested 1001", true);
    expectSameAsStreamReader(PlanFixtures::nested(1000), "nested 1000", true);
    EXPECT_TRUE(ShowPlan::parseDirect(u"<Other/>"_s) ==
                DirectScanResult(std::unexpected(ShowPlanError::notAPlan())));
}

TEST(ShowPlanDirect, DamagedPlansGetTheStreamReadersAnswer) {
    // Real-shaped plans with a few characters cut or markup and entity pieces dropped in: wherever
    // the direct scan still reads one, it must read it as the stream reader does, and parse() must
    // always answer as the stream reader does, errors included.
    QStringList plans;
    for (const QString& name :
         QDir(QStringLiteral(ORVEK_FIXTURES_DIR "/plans")).entryList(QDir::Files, QDir::Name))
        plans.append(directScanFixture(u"plans"_s, name));
    const QString pieces[] = {u"<"_s,        u">"_s,
                              u"&"_s,        u";"_s,
                              u"\""_s,       u"'"_s,
                              u"/"_s,        u"="_s,
                              u" "_s,        u"\t"_s,
                              u"\r\n"_s,     u"x"_s,
                              u":"_s,        u"&lt;"_s,
                              u"&#x41;"_s,   u"&#0;"_s,
                              u"<!--"_s,     u"-->"_s,
                              u"<?"_s,       u"]]>"_s,
                              u"\u00e9"_s,   QString(QChar(0xD800)),
                              u"\u0001"_s,   u"&amp"_s,
                              u"</RelOp>"_s, u"<RelOp>"_s,
                              u"a:"_s,       u"<![CDATA["_s};
    std::mt19937 random(20251215);
    int readDirectly = 0;
    for (int i = 0; i < 400; ++i) {
        QString text = plans[qsizetype(random() % plans.size())];
        for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
            const qsizetype at = qsizetype(random() % (text.size() + 1));
            if (random() % 3 == 0)
                text.remove(at, 1 + qsizetype(random() % 3));
            else
                text.insert(at, pieces[random() % std::size(pieces)]);
        }
        const DirectScanResult stream = ShowPlan::parseWithStreamReader(text);
        if (const auto direct = ShowPlan::parseDirect(text)) {
            ++readDirectly;
            EXPECT_TRUE(*direct == stream) << text.toStdString();
        }
        EXPECT_TRUE(ShowPlan::parse(text) == stream) << text.toStdString();
        const QByteArray utf8 = text.toUtf8();
        EXPECT_TRUE(ShowPlan::parseUtf8(utf8) == ShowPlan::parseWithStreamReader(QString::fromUtf8(utf8)))
            << text.toStdString();
    }
    // Cuts inside white space or values and spaces dropped between elements leave plans it reads.
    EXPECT_GT(readDirectly, 40);
}

TEST(ShowPlanDirect, Utf8TextScansAsItsUtf16Text) {
    // Names and values beyond ASCII (two, three and four bytes a character), entities and white
    // space to expand: the scan of the bytes gives what the scan of the text gives, token by token.
    const QString head = u"<ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\">"_s;
    const QString texts[] = {
        head + u"<StmtSimple StatementText=\"SELECT [Größe] FROM [客户] -- \U0001F600\" "
               u"StatementType='SELECT'><QueryPlan/></StmtSimple></ShowPlanXML>"_s,
        head +
            u"<StmtSimple StatementText=\"a &amp; \u00e9&#xE9;&#x1F600;\tb\r\nc\" A=\"\"/></ShowPlanXML>"_s,
        head + u"<StmtSimple StatementText=\"x\" StatementText=\"y\"/></ShowPlanXML>"_s,
        head + u"<StmtSimple StatementText=\"\uFFFE\"/></ShowPlanXML>"_s,
        head + u"<Ünïcode/></ShowPlanXML>"_s,
        head + u"<StmtSimple StatementText=\"x\"></Stmt></ShowPlanXML>"_s,
    };
    for (const QString& text : texts) {
        const QByteArray utf8 = text.toUtf8();
        EXPECT_EQ(
            scanTokens(PlanUtf8XmlScanner(std::string_view(utf8.data(), size_t(utf8.size())))),
            scanTokens(PlanXmlScanner(std::u16string_view(QStringView(text).utf16(), size_t(text.size())))))
            << text.toStdString();
    }
    EXPECT_EQ(
        scanTokens(PlanUtf8XmlScanner(std::string_view(texts[0].toUtf8().constData())))[1],
        u"<StmtSimple StatementText=[SELECT [Größe] FROM [客户] -- \U0001F600] StatementType=[SELECT]"_s);

    // Bytes that are not UTF-8 end the scan, for the full reader to answer.
    const QByteArray broken[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE9t\xE9"};
    for (const QByteArray& bytes : broken) {
        const QByteArray text = "<A B=\"" + bytes + "\"/>";
        EXPECT_EQ(scanTokens(PlanUtf8XmlScanner(std::string_view(text.data(), size_t(text.size())))).value(0),
                  u"unsupported"_s)
            << text.toStdString();
        const QByteArray plan = head.toUtf8() + "<StmtSimple StatementText=\"" + bytes + "\"/></ShowPlanXML>";
        EXPECT_TRUE(ShowPlan::parseUtf8(plan) == ShowPlan::parse(QString::fromUtf8(plan)))
            << plan.toStdString();
    }
}

TEST(ShowPlanDirect, LongUtf8ValuesAreCheckedAndReadAsTheirUtf16Text) {
    // A value of a script's length in a UTF-8 plan is checked by the scan but not widened, and read
    // straight to UTF-8 where a statement keeps it: the same tokens, statements and faults as the
    // plan read as UTF-16 gives.
    const QByteArray head = "<ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\">";
    const QByteArray filler = QString(u"SELECT [Größe] FROM [客户] -- \U0001F600 "_s)
                                  .repeated(int(planXmlLongValueBytes / 24))
                                  .toUtf8();
    ASSERT_GE(size_t(filler.size()), planXmlLongValueBytes);
    const auto statement = [&](const QByteArray& text, const QByteArray& type = "SELECT") {
        return head + "<StmtSimple StatementText=\"" + text + "\" StatementType=\"" + type +
               "\"><QueryPlan/></StmtSimple></ShowPlanXML>";
    };
    struct Case {
        const char* name;
        QByteArray plan;
        bool scans;   // to its end; else the full reader answers
        bool written; // the statement's text reads as its bytes are written in the plan
    };
    const Case cases[] = {
        {"as written", statement(filler), true, true},
        {"entities and white space",
         statement(filler + "&amp; &lt;&gt;&quot;&apos;&#xD;&#xA;&#233;&#x1F600;&#65;\tb\r\nc\rd\ne"), true,
         false},
        {"blanks and semicolons trimmed", statement(" ;\r\n" + filler + ";\r\n "), true, false},
        {"a long value read as text", statement("SELECT 1", filler), true, true},
        {"a stray ampersand", statement(filler + "& b"), false, false},
        {"an unclosed entity", statement(filler + "&amp"), false, false},
        {"an unknown entity", statement(filler + "&nbsp;"), false, false},
        {"a reference to a character XML forbids", statement(filler + "&#x1;"), false, false},
        {"a reference of too many digits", statement(filler + "&#x00000041;"), false, false},
        {"U+FFFE", statement(filler + "\xEF\xBF\xBE"), false, false},
        {"a control character", statement(filler + "\x01"), false, false},
        {"a default namespace XML reserves",
         "<ShowPlanXML xmlns=\"http://www.w3.org/" + filler +
             "\"><StmtSimple StatementText=\"x\"/></ShowPlanXML>",
         false, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.plan);
        const QStringList bytesScan =
            scanTokens(PlanUtf8XmlScanner(std::string_view(c.plan.data(), size_t(c.plan.size()))));
        EXPECT_EQ(bytesScan, scanTokens(PlanXmlScanner(
                                 std::u16string_view(QStringView(text).utf16(), size_t(text.size())))))
            << c.name;
        EXPECT_EQ(bytesScan.last() == u"end"_s, c.scans) << c.name;
        const DirectScanResult fromBytes = ShowPlan::parseUtf8(c.plan);
        const DirectScanResult wide = ShowPlan::parseWithStreamReader(text);
        EXPECT_TRUE(fromBytes == wide) << c.name;
        if (!fromBytes && !wide) {
            EXPECT_EQ(fromBytes.error(), wide.error()) << c.name;
        }
        if (!c.scans) continue;
        ASSERT_TRUE(fromBytes.has_value()) << c.name;
        ASSERT_EQ(fromBytes->size(), 1u) << c.name;
        EXPECT_EQ(fromBytes->front().textUtf8.isSliceOf(c.plan), c.written) << c.name;
    }
    // Bytes that are not UTF-8 at the end of a long value end the scan, for the full reader to answer.
    for (const QByteArray& bytes : {"\xC3"_ba, "\xC0\xAF"_ba, "\xED\xA0\x80"_ba, "\xF4\x90\x80\x80"_ba}) {
        const QByteArray plan = statement(filler + bytes);
        EXPECT_EQ(scanTokens(PlanUtf8XmlScanner(std::string_view(plan.data(), size_t(plan.size())))).last(),
                  u"unsupported"_s)
            << bytes.toHex().toStdString();
        EXPECT_TRUE(ShowPlan::parseUtf8(plan) == ShowPlan::parse(QString::fromUtf8(plan)))
            << bytes.toHex().toStdString();
    }

    // The scan leaves a long value as written, for its reader to expand.
    const QByteArray plan = statement(filler + "&#xD;&#xA;&lt;");
    PlanUtf8XmlScanner scanner(std::string_view(plan.data(), size_t(plan.size())));
    ASSERT_EQ(scanner.next(), PlanXmlToken::startElement);
    ASSERT_EQ(scanner.next(), PlanXmlToken::startElement);
    const PlanXmlAttribute& long_ = scanner.attributes()[0];
    EXPECT_TRUE(long_.value.isNull());
    EXPECT_EQ(long_.longUtf8.size(), size_t(filler.size()) + 14);
    EXPECT_EQ(long_.expandedUtf8(), filler + "\r\n<");
    EXPECT_EQ(long_.text(), QString::fromUtf8(filler) + u"\r\n<"_s);
    // Short values are widened as they are read.
    EXPECT_EQ(scanner.attributes()[1].value, u"SELECT"_s);
    EXPECT_TRUE(scanner.attributes()[1].longUtf8.empty());
}

TEST(ShowPlanDirect, OperatorsNamingOneObjectHoldItOnceAndChangeItApart) {
    // A script's plan seeks the same index statement after statement: each operator reads the
    // object as written, the operators naming the same one hold one copy of it, and another alias
    // or index kind is another object.
    auto seek = [](const char* table, const char* alias, const char* kind) {
        QString object = u"<Object Database=\"[Shop]\" Schema=\"[dbo]\" Table=\"["_s +
                         QString::fromUtf8(table) + u"]\" Index=\"[IX_Key]\""_s;
        if (*alias) object += u" Alias=\"["_s + QString::fromUtf8(alias) + u"]\""_s;
        if (*kind) object += u" IndexKind=\""_s + QString::fromUtf8(kind) + u"\""_s;
        return u"<StmtSimple StatementText=\"SELECT 1\" StatementType=\"SELECT\" StatementSubTreeCost=\"1\">"
               u"<QueryPlan><RelOp NodeId=\"0\" PhysicalOp=\"Index Seek\" LogicalOp=\"Index Seek\" "
               u"EstimatedTotalSubtreeCost=\"1\"><IndexScan>"_s +
               object + u"/></IndexScan></RelOp></QueryPlan></StmtSimple>"_s;
    };
    const QString xml = u"<ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" "
                        u"Version=\"1.564\"><BatchSequence><Batch><Statements>"_s +
                        seek("Orders", "", "") + seek("Orders", "", "") + seek("Orders", "o", "") +
                        seek("Orders", "", "NonClustered") + seek("Lines", "", "") +
                        u"</Statements></Batch></BatchSequence></ShowPlanXML>"_s;
    const auto read = ShowPlan::parseUtf8(xml.toUtf8());
    ASSERT_TRUE(read) << read.error().description().toStdString();
    ASSERT_EQ(read->size(), 5u);
    std::vector<PlanNode> seeks;
    for (const PlanStatement& s : *read) {
        ASSERT_TRUE(s.nodes);
        seeks.push_back(*s.nodes);
    }
    struct Case {
        size_t operatorIndex;
        const char16_t* object;
        const char16_t* table;
        const char16_t* alias; // none when empty
        const char16_t* indexKind;
    };
    const Case cases[] = {
        {0, u"[Shop].[dbo].[Orders].[IX_Key]", u"[Orders]", u"", u""},
        {1, u"[Shop].[dbo].[Orders].[IX_Key]", u"[Orders]", u"", u""},
        {2, u"[Shop].[dbo].[Orders].[IX_Key] [o]", u"[Orders]", u"[o]", u""},
        {3, u"[Shop].[dbo].[Orders].[IX_Key]", u"[Orders]", u"", u"NonClustered"},
        {4, u"[Shop].[dbo].[Lines].[IX_Key]", u"[Lines]", u"", u""},
    };
    for (const Case& c : cases) {
        const PlanNode& n = seeks[c.operatorIndex];
        ASSERT_TRUE(n.object && n.objectRef) << c.operatorIndex;
        EXPECT_EQ(*n.object, QString::fromUtf16(c.object)) << c.operatorIndex;
        EXPECT_EQ(n.objectRef->table, QString::fromUtf16(c.table)) << c.operatorIndex;
        EXPECT_EQ(n.objectRef->alias, *c.alias ? std::optional(QString::fromUtf16(c.alias)) : std::nullopt)
            << c.operatorIndex;
        EXPECT_EQ(n.extras().objectIndexKind,
                  *c.indexKind ? std::optional(QString::fromUtf16(c.indexKind)) : std::nullopt)
            << c.operatorIndex;
    }
    EXPECT_TRUE(seeks[0].objectRef.sharesWith(seeks[1].objectRef));
    EXPECT_TRUE(seeks[0].object.sharesWith(seeks[1].object));
    for (size_t other : {2u, 3u, 4u})
        EXPECT_FALSE(seeks[0].objectRef.sharesWith(seeks[other].objectRef)) << other;
    // A change to one operator's object is its own.
    seeks[0].objectRef->alias = u"[changed]"_s;
    seeks[0].object->append(u" [changed]"_s);
    EXPECT_EQ(seeks[1].objectRef->alias, std::nullopt);
    EXPECT_EQ(*seeks[1].object, u"[Shop].[dbo].[Orders].[IX_Key]"_s);
    EXPECT_EQ(*(*read)[1].nodes->object, u"[Shop].[dbo].[Orders].[IX_Key]"_s);
    EXPECT_FALSE(seeks[0].objectRef.sharesWith(seeks[1].objectRef));
}

TEST(ShowPlanDirect, AnOperatorsListsReadEmptyUntilFilledAndFillApart) {
    // The lists an operator holds out of line read as empty lists while it has none, and a copy's
    // change stays the copy's.
    PlanNode node(1, u"Sort"_s, u"Sort"_s);
    EXPECT_TRUE(node.warnings.isEmpty());
    EXPECT_EQ(node.extras().orderByRefs.size(), 0u);
    EXPECT_EQ(node.warnings, QStringList());
    node.warnings.append(u"Spill"_s);
    node.editExtras().orderByRefs.push_back(
        {PlanColumn{std::nullopt, u"[dbo]"_s, u"[T]"_s, std::nullopt, u"[a]"_s}, false});
    PlanNode copy = node;
    copy.warnings << u"Another"_s;
    copy.editExtras().orderByRefs.push_back(
        {PlanColumn{std::nullopt, u"[dbo]"_s, u"[T]"_s, std::nullopt, u"[b]"_s}, true});
    for (PlanOrderColumn& order : copy.editExtras().orderByRefs)
        order.ascending = true;
    EXPECT_EQ(node.warnings, QStringList{u"Spill"_s});
    EXPECT_EQ(copy.warnings, (QStringList{u"Spill"_s, u"Another"_s}));
    ASSERT_EQ(node.extras().orderByRefs.size(), 1u);
    EXPECT_FALSE(node.extras().orderByRefs[0].ascending);
    ASSERT_EQ(copy.extras().orderByRefs.size(), 2u);
    EXPECT_TRUE(copy.extras().orderByRefs[0].ascending);
    EXPECT_FALSE(copy == node);
    copy.warnings.clear();
    copy.warnings = QStringList{u"Spill"_s};
    copy.editExtras().orderByRefs = node.extras().orderByRefs.get();
    EXPECT_TRUE(copy == node);
}
