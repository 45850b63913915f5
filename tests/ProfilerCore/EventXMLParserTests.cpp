/*
 * Checks how one SQL Server event, given as text or as UTF-8 bytes, becomes a TraceEvent, and
 * which error comes back when it can't. Small builders paste element strings into an event, and
 * two fixture files supply whole ones; the tests then compare the parsed fields with values worked
 * out by hand. The scanner, the entity and reference decoding, the timestamp readers and the
 * deadlock summary are also called directly. The last two tests take parseScanned, the full scan,
 * as the reference: parse must match it, and parseCommonShape may return nothing but must agree
 * when it returns an event.
 */
#include "ProfilerCore/EventXMLParser.h"

#include "Persistence/Trace/EventKind.h"

#include <QFile>
#include <QStringList>

#include <cstring>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The check is EXPECT and not ASSERT because ASSERT returns without a value, which a function
// returning QString can't do. If the file doesn't open, the failure is recorded, readAll gives
// nothing and the caller goes on with an empty text.
QString fixture(const char* name) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/profiler/events/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// One event in the server's form, with the data and action elements given.
QString eventXML(const char* name, const QString& inner, const char* timestamp = "2024-01-15T10:20:30.123Z") {
    // Name, timestamp and inner go in unescaped, so a caller can pass broken or odd markup as it
    // is, but must write &lt; or &amp; itself where plain text is meant.
    return u"<event name=\""_s + QString::fromUtf8(name) + u"\" package=\"sqlserver\" timestamp=\""_s +
           QString::fromUtf8(timestamp) + u"\">"_s + inner + u"</event>"_s;
}

// The value is pasted in as markup, which lets a test pass entities, CDATA or nested elements. The
// type name is just written into the type element; several tests leave the default string type on
// numeric fields.
QString data(const char* name, const QString& value, const char* type = "unicode_string") {
    return u"<data name=\""_s + QString::fromUtf8(name) + u"\"><type name=\""_s + QString::fromUtf8(type) +
           u"\" package=\"package0\"></type><value>"_s + value + u"</value></data>"_s;
}

// Even a numeric action such as session_id carries the string type here, and the tests still
// expect a number from it, so the field's name and not the declared type decides how the value is
// read.
QString action(const char* name, const QString& value) {
    return u"<action name=\""_s + QString::fromUtf8(name) +
           u"\" package=\"sqlserver\"><type name=\"unicode_string\" package=\"package0\"></type><value>"_s +
           value + u"</value></action>"_s;
}

// Seconds since the epoch: 19737 days of 86400 seconds make 1705276800, and 10:20:30 adds 37230.
const double kStamp = 1705314030.123; // 2024-01-15T10:20:30.123Z

} // namespace

// The timestamp of a completed batch marks its end. A duration of 1500000 microseconds therefore
// puts the start 1.5 seconds earlier; the duration stays in microseconds while the times are in
// seconds.
TEST(EventXMLParser, BatchCompletedWithTheSixSessionActions) {
    const auto event = EventXMLParser::parse(fixture("sql_batch_completed.xml"));
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->id, 0);
    EXPECT_EQ(event->kind, EventKind::sql_batch_completed);
    EXPECT_DOUBLE_EQ(event->timestamp, kStamp);
    // The end must be the very same double as the timestamp, hence the exact comparison. The start
    // comes from a subtraction, so the next check allows for rounding.
    EXPECT_EQ(event->endTime, event->timestamp);
    EXPECT_DOUBLE_EQ(event->startTime, event->timestamp - 1.5);
    EXPECT_EQ(event->durationMicros, 1500000);
    EXPECT_EQ(event->cpuMicros, 1200);
    EXPECT_EQ(event->reads, 10);
    EXPECT_EQ(event->physicalReads, 0);
    EXPECT_EQ(event->writes, 0);
    EXPECT_EQ(event->rowCount, 1);
    EXPECT_EQ(event->text, u"SELECT 1"_s);
    EXPECT_EQ(event->spid, 57);
    EXPECT_EQ(event->applicationName, u"Core Microsoft SqlClient Data Provider"_s);
    EXPECT_EQ(event->databaseName, u"Sales"_s);
    EXPECT_EQ(event->loginName, u"app_user"_s);
    EXPECT_EQ(event->hostName, u"build-agent-07"_s);
    EXPECT_EQ(event->clientProcessID, 4242);
    // Fields the event doesn't give must stay empty, so that a missing error number can't be taken
    // for error 0.
    EXPECT_EQ(event->errorNumber, std::nullopt);
    EXPECT_EQ(event->objectName, std::nullopt);
}

// Three cases of one rule: a start is computed backwards from the timestamp only when the kind
// ends something and a duration was read. Otherwise the start is the timestamp itself and there is
// no end.
TEST(EventXMLParser, StartAndEndTimesFollowTheKindAndDuration) {
    const auto noDuration =
        EventXMLParser::parse(eventXML("sql_batch_completed", data("batch_text", u"SELECT 1"_s)));
    ASSERT_TRUE(noDuration.has_value());
    EXPECT_EQ(noDuration->endTime, std::nullopt);
    EXPECT_EQ(noDuration->startTime, noDuration->timestamp);
    // The duration is present in the XML here, yet must be ignored: for a starting kind the
    // timestamp is the beginning, and subtracting 500 microseconds would move it.
    const auto starting = EventXMLParser::parse(
        eventXML("sql_batch_starting", data("duration", u"500"_s) + data("batch_text", u"SELECT 1"_s)));
    ASSERT_TRUE(starting.has_value());
    EXPECT_EQ(starting->endTime, std::nullopt);
    EXPECT_EQ(starting->durationMicros, std::nullopt); // the starting kind has no duration field
    // An attention counts as an ending kind, so 2000000 microseconds put its start 2 seconds
    // before the timestamp.
    const auto attention =
        EventXMLParser::parse(eventXML("attention", data("duration", u"2000000"_s, "uint64")));
    ASSERT_TRUE(attention.has_value());
    EXPECT_EQ(attention->endTime, attention->timestamp);
    EXPECT_DOUBLE_EQ(attention->startTime, attention->timestamp - 2);
}

TEST(EventXMLParser, EntitiesCDATAAndCharacterReferences) {
    // Wraps the value in a batch event and returns the text that comes out. The marker tells a
    // missing text from an empty one, which the last case depends on. A failed parse also returns
    // an empty string, so the EXPECT above the return is what reports it.
    const auto parse = [](const QString& value) {
        const auto event = EventXMLParser::parse(eventXML("sql_batch_completed", data("batch_text", value)));
        EXPECT_TRUE(event.has_value());
        return event ? event->text.value_or(u"<absent>"_s) : QString();
    };
    EXPECT_EQ(parse(u"SELECT 1 WHERE a &lt; 2 &amp; b &gt; &quot;x&quot; &apos;"_s),
              u"SELECT 1 WHERE a < 2 & b > \"x\" '"_s);
    // Entities are decoded in one pass: &amp; gives an ampersand, and the lt; after it is left
    // alone. A second pass would turn the result into a bare less-than sign and change the
    // statement.
    EXPECT_EQ(parse(u"&amp;lt;"_s), u"&lt;"_s);
    // Inside CDATA nothing is markup or an entity, so both the &lt; and the <c> come out letter
    // for letter.
    EXPECT_EQ(parse(u"<![CDATA[a &lt; b & <c>]]>"_s), u"a &lt; b & <c>"_s);
    // A value may mix plain runs and CDATA. Each part follows its own rule before they are joined:
    // the &amp; in the section stays, the one after it becomes an ampersand.
    EXPECT_EQ(parse(u"x <![CDATA[&amp;]]> &amp;"_s), u"x &amp; &"_s);
    // An emoji written as two surrogate references comes out whole; é's single reference stays.
    EXPECT_EQ(parse(u"SELECT N'&#55357;&#56832; &#233;'"_s), u"SELECT N'😀 &#233;'"_s);
    // The two halves must touch. With a letter between them neither is a character by itself, so
    // both references stay as written.
    EXPECT_EQ(parse(u"&#55357;x&#56832;"_s), u"&#55357;x&#56832;"_s);
    // Hexadecimal references are left alone even when they form a proper pair; the repair reads
    // decimal digits.
    EXPECT_EQ(parse(u"&#xD83D;&#xDE00;"_s), u"&#xD83D;&#xDE00;"_s);
    EXPECT_EQ(parse(u"ok é ü 漢字"_s), u"ok é ü 漢字"_s);
    EXPECT_EQ(parse(QString()), QString()); // present and empty
}

// Calls the repair step directly, without the entity decoding around it. What it can't pair it
// must hand back unchanged, since a half replaced by itself would leave a lone surrogate in the
// text.
TEST(EventXMLParser, CharacterReferenceRepairRules) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // 55357 is 0xD83D, a high surrogate, and 56832 is 0xDE00, a low one. Together they give
    // 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, the emoji expected below. Leading zeros are
    // allowed up to a limit, the order must be high then low, and several pairs in one text are
    // each replaced.
    const Case cases[] = {
        {u"no refs", u"no refs"},
        {u"&#55357;&#56832;", u"😀"},
        {u"&#0055357;&#56832;", u"😀"},                      // eight digits still a reference
        {u"&#000055357;&#56832;", u"&#000055357;&#56832;"}, // nine digits are not
        {u"&#55357&#56832;", u"&#55357&#56832;"},           // no ";"
        {u"&#56832;&#55357;", u"&#56832;&#55357;"},         // low before high
        {u"&#55357;", u"&#55357;"},
        {u"a&#55357;&#56832;b&#55357;&#56832;", u"a😀b😀"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventXMLParser::decodeCharacterReferences(QString::fromUtf16(c.in)),
                  QString::fromUtf16(c.out));
}

TEST(EventXMLParser, ErrorsTakeTheStatementOrTheirMessage) {
    // The message is shared by both error events below, so the sole difference between them is the
    // sql_text action.
    const QString fields = data("error_number", u"208"_s, "int32") + data("severity", u"16"_s, "int32") +
                           data("message", u"Invalid object name 'dbo.Nope'."_s);
    const auto bare = EventXMLParser::parse(eventXML("error_reported", fields));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->errorNumber, 208);
    EXPECT_EQ(bare->severity, 16);
    EXPECT_EQ(bare->message, u"Invalid object name 'dbo.Nope'."_s);
    // Without a statement the message doubles as the text, and it also stays in its own field.
    EXPECT_EQ(bare->text, bare->message);
    // Once the sql_text action is there it wins over the message, although the message element is
    // still present.
    const auto withText = EventXMLParser::parse(
        eventXML("error_reported", fields + action("sql_text", u"SELECT * FROM dbo.Nope"_s)));
    ASSERT_TRUE(withText.has_value());
    EXPECT_EQ(withText->text, u"SELECT * FROM dbo.Nope"_s);
    // A login has no text field of its own: the action gives it.
    const auto login = EventXMLParser::parse(eventXML("login", action("sql_text", u"x &amp; y"_s)));
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->text, u"x & y"_s);
}

TEST(EventXMLParser, WarningsShowTheirDisplayText) {
    // The u prefix on the first piece and the _s suffix on the last apply to the whole joined
    // literal. The element carries both a raw value, 2, and a display text, so the check shows
    // which one is preferred.
    const QString withText =
        u"<data name=\"sort_warning_type\"><type name=\"sort_warning_type\" package=\"sqlserver\"></type>"
        "<value>2</value><text><![CDATA[Multiple passes]]></text></data>"_s;
    const auto shown = EventXMLParser::parse(eventXML("sort_warning", withText));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->text, u"Multiple passes"_s);
    // With no display text the raw value is shown, as written, without looking up a name for it.
    const auto bare = EventXMLParser::parse(eventXML("sort_warning", data("sort_warning_type", u"1"_s)));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->text, u"1"_s);
    // A self-closed text element must count like a missing one; otherwise the empty string would
    // hide the value 0.
    const auto selfClosed = EventXMLParser::parse(
        eventXML("hash_warning", u"<data name=\"hash_warning_type\"><value>0</value><text/></data>"_s));
    ASSERT_TRUE(selfClosed.has_value());
    EXPECT_EQ(selfClosed->text, u"0"_s);
}

// The report is XML nested inside the value element. It goes two ways: a one-line summary becomes
// the text, and the markup itself is kept in deadlockXML.
TEST(EventXMLParser, NestedDeadlockReportIsKeptAsWritten) {
    const QString xml = fixture("xml_deadlock_report.xml");
    const auto event = EventXMLParser::parse(xml);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, EventKind::xml_deadlock_report);
    EXPECT_EQ(event->text, u"Deadlock: 2 processes, victim SPID 57"_s);
    // ASSERT, because the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(event->deadlockXML.has_value());
    const QString& report = *event->deadlockXML;
    // The kept markup starts and ends at the deadlock element, so the value, data and event tags
    // around it must not leak in.
    EXPECT_TRUE(report.startsWith(u"<deadlock><victim-list><victimProcess id=\"process1f2a3b4c8\"/>"_s));
    EXPECT_TRUE(report.endsWith(u"</resource-list></deadlock>"_s));
    EXPECT_TRUE(report.contains(u"OrderID &lt; 10 &amp;&amp; 1=1"_s)); // entities as written
    // Of a CDATA section inside the report only the content stays.
    EXPECT_TRUE(report.contains(u"sqlhandle=\"0x0200000034cd\">UPDATE dbo.Invoices SET Paid = 1</frame>"_s));
    // A deadlock report describes a moment and has no end, even though it was parsed successfully.
    EXPECT_EQ(event->endTime, std::nullopt);
}

// deadlockSummary works on text fragments and needs no complete document: some reports below have
// no root element, unclosed process tags or a tag cut off at the end.
TEST(EventXMLParser, DeadlockSummaries) {
    struct Case {
        const char16_t* report;
        const char16_t* summary;
    };
    // Process tags are counted, and process-list is not one of them. The victim's id is then
    // looked up among the processes to find its SPID: in the third case p2 leads to 57. An empty
    // victim id is passed over for the next one, and a spid that isn't a number for the next spid.
    // When the id matches no process, as with p9, or the tag is cut off before its closing
    // bracket, the count stands without a victim.
    const Case cases[] = {
        {u"<deadlock/>", u"Deadlock: 0 processes"},
        {u"<deadlock><process-list><process id=\"p1\" spid=\"5\"/></process-list></deadlock>",
         u"Deadlock: 1 process"},
        {u"<victim-list><victimProcess id=\"p2\"/></victim-list><process id=\"p1\" spid=\"56\"><process "
         u"id=\"p2\" "
         u"status=\"x\" spid=\"57\">",
         u"Deadlock: 2 processes, victim SPID 57"},
        {u"<victimProcess id=\"\"/><victimProcess id=\"p1\"/><process id=\"p1\" spid=\"x\" spid=\"9\">",
         u"Deadlock: 1 process, victim SPID 9"},
        {u"<victimProcess id=\"p9\"/><process id=\"p1\" spid=\"5\">", u"Deadlock: 1 process"},
        {u"<victimProcess id=\"p1\"/><process id=\"p1\" spid=\"5\"", u"Deadlock: 1 process"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventXMLParser::deadlockSummary(QString::fromUtf16(c.report)),
                  QString::fromUtf16(c.summary))
            << QString::fromUtf16(c.report).toStdString();
}

TEST(EventXMLParser, TimestampForms) {
    struct Case {
        const char* text;
        // Empty means that the text must be rejected; otherwise the value is UTC seconds since the
        // epoch.
        std::optional<double> seconds;
        // Tells whether fastTimestamp alone must read the text. False with a value present means
        // that parseTimestamp has to get there by its slower way.
        bool fast;
    };
    // The fast reader takes the forms ending in Z, with or without a fraction. Offsets go the
    // other way: 11:20:30.5 at +0100 is 10:20:30.5 UTC. The two differ on impossible dates:
    // February 30th with a Z becomes February 29th plus 86400 seconds, while the same date with
    // +0000 is refused.
    const Case cases[] = {
        {"2024-01-15T10:20:30.123Z", 1705314030.123, true},
        {"2024-01-15T10:20:30Z", 1705314030.0, true},
        {"2024-01-15T10:20:30.1234567Z", 1705314030.1234567, true},
        {"2024-01-15T10:20:30.Z", 1705314030.0, true},
        {"1970-01-01T00:00:00Z", 0.0, true},
        {"2024-02-29T00:00:00Z", 1709164800.0, true},
        {"2024-02-30T00:00:00Z", 1709251200.0, true}, // no range checks: it is March 1st
        {"2024-01-15T11:20:30.5+0100", 1705314030.5, false},
        {"2024-01-15T05:20:30-0500", 1705314030.0, false},
        {"2024-01-15T10:20:30", std::nullopt, false},
        {"2024-01-15 10:20:30Z", std::nullopt, false},
        {"2024-01-15T10:20:30.12aZ", std::nullopt, false},
        {"2024-02-30T00:00:00+0000", std::nullopt, false},
        {"yesterday", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const QByteArrayView text(c.text);
        const auto parsed = EventXMLParser::parseTimestamp(text);
        // Stops the test on a mismatch, so that below both sides are known to hold a value
        // whenever the parsed one does.
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (parsed) {
            // Doubles near 1.7 billion lie about 2.4e-7 apart, so a fraction of seven digits can't
            // be met exactly; the tolerance covers a few such steps.
            EXPECT_NEAR(*parsed, *c.seconds, 1e-6) << c.text;
        }
        EXPECT_EQ(EventXMLParser::fastTimestamp(text).has_value(), c.fast) << c.text;
    }
    // The seven digits of the fraction are summed in doubles, not cut to milliseconds.
    const auto fine = EventXMLParser::fastTimestamp("1970-01-01T00:00:00.1234567Z");
    // The date is the epoch itself, so no large count of seconds eats up the precision and the
    // fraction can be checked to 1e-12.
    ASSERT_TRUE(fine);
    EXPECT_NEAR(*fine, 0.1234567, 1e-12);
}

// Several of these texts are wrong in a known way, and one in two ways, so the expected error also
// fixes which check comes first.
TEST(EventXMLParser, FailuresInOrder) {
    using E = EventXMLParserError;
    struct Case {
        QString xml;
        E error;
    };
    // Broken markup is reported first, then a missing event element, then the name, then the
    // timestamp: the showplan event with the timestamp "bad" must fail for its name. An event
    // element without a readable name attribute, or with one in single quotes, counts as no event.
    // Names are compared with case, so Login is unknown while login is not.
    const Case cases[] = {
        {u"<event name=\"login\" timestamp=\"2024-01-15T10:20:30Z\"><data name=\"x\""_s,
         E::malformed(u"unterminated tag"_s)},
        {u"<event name=\"login\" timestamp=\"2024-01-15T10:20:30Z\"><"_s,
         E::malformed(u"unterminated tag"_s)},
        {u"<event name=\"login\" timestamp=\"2024-01-15T10:20:30Z\"><data name=\"a\"><value><![CDATA[x</value>"_s,
         E::malformed(u"unterminated CDATA"_s)},
        {u"<data name=\"a\"><value>1</value></data>"_s, E::malformed(u"no <event>"_s)},
        {u"<event package=\"sqlserver\" timestamp=\"2024-01-15T10:20:30Z\"></event>"_s,
         E::malformed(u"no <event>"_s)},
        {u"<event name=\"query_post_execution_showplan\" timestamp=\"bad\"></event>"_s,
         E::unknownEvent(u"query_post_execution_showplan"_s)},
        {u"<event name=\"Login\" timestamp=\"2024-01-15T10:20:30Z\"></event>"_s, E::unknownEvent(u"Login"_s)},
        {u"<event name=\"login\" timestamp=\"someday\"></event>"_s, E::malformed(u"bad timestamp"_s)},
        {u"<event name=\"login\"></event>"_s, E::malformed(u"bad timestamp"_s)},
        {u"<event name='login' timestamp=\"2024-01-15T10:20:30Z\"></event>"_s, E::malformed(u"no <event>"_s)},
    };
    for (const Case& c : cases) {
        const auto result = EventXMLParser::parse(c.xml);
        // ASSERT, since asking a successful result for its error is undefined.
        ASSERT_FALSE(result.has_value()) << c.xml.toStdString();
        EXPECT_EQ(result.error(), c.error) << c.xml.toStdString();
    }
}

TEST(EventXMLParser, NumbersAttributesAndElementRules) {
    const auto spidOf = [](const QString& actionXML) {
        const auto event = EventXMLParser::parse(eventXML("login", actionXML));
        // Needed because a failed parse gives an empty SPID too; without this check the cases that
        // expect none would pass on an event that was never read.
        EXPECT_TRUE(event.has_value());
        return event ? event->spid : std::nullopt;
    };
    // Spaces, tabs and no-break spaces around a number are trimmed and a sign is accepted. A line
    // feed is not trimmed, so the fourth case yields no number.
    EXPECT_EQ(spidOf(action("session_id", u" \t42\u00A0"_s)), 42);
    EXPECT_EQ(spidOf(action("session_id", u"+42"_s)), 42);
    EXPECT_EQ(spidOf(action("session_id", u"-42"_s)), -42);
    EXPECT_EQ(spidOf(action("session_id", u"42\n"_s)), std::nullopt);
    EXPECT_EQ(spidOf(action("session_id", u"4.2"_s)), std::nullopt);
    // Twenty nines don't fit in 64 bits. An overflow must give no value, not a clamped or wrapped
    // one.
    EXPECT_EQ(spidOf(action("session_id", u"99999999999999999999"_s)), std::nullopt);
    // An empty value is no number, and must not become 0.
    EXPECT_EQ(spidOf(action("session_id", u""_s)), std::nullopt);
    // Attributes only in double quotes after a space.
    EXPECT_EQ(spidOf(u"<action name='session_id'><value>42</value></action>"_s), std::nullopt);
    EXPECT_EQ(spidOf(u"<action\tname=\"session_id\"><value>42</value></action>"_s), std::nullopt);
    EXPECT_EQ(spidOf(u"<action name = \"session_id\"><value>42</value></action>"_s), std::nullopt);
    // A later element of the same name replaces the earlier; a data element never fills an action.
    EXPECT_EQ(spidOf(action("session_id", u"1"_s) + action("session_id", u"2"_s)), 2);
    EXPECT_EQ(spidOf(data("session_id", u"1"_s)), std::nullopt);
    // The closing tag need not match: the map follows how the element opened.
    EXPECT_EQ(spidOf(u"<action name=\"session_id\"><value>7</value></data>"_s), 7);
    // A value still open at the end is not stored.
    EXPECT_EQ(spidOf(u"<action name=\"session_id\"><value>7"_s), std::nullopt);

    // scan accepts the unknown name "a" and the timestamp "t", because kinds and times are judged
    // later, by parse. That lets this part test the element rules alone.
    const auto scanned =
        EventScanner::scan("<event name=\"a\" timestamp=\"t\"><data name=\"d\"><value/><text>shown &amp; "
                           "<b>bold</b></text></data>"
                           "<data name=\"e\"><value>1<x>2</x>3</value><value>&lt;</value></data></event>");
    ASSERT_TRUE(scanned.has_value());
    ASSERT_TRUE(scanned->data.find(u"d"));
    EXPECT_EQ(scanned->data.find(u"d")->value, QString());
    // Tags inside a display text are dropped but their characters stay, so the bold element adds
    // its word to the run before it.
    EXPECT_EQ(scanned->data.find(u"d")->text, u"shown & bold"_s);
    // The first closing value ends a value; the next value starts fresh.
    EXPECT_EQ(scanned->data.find(u"e")->value, u"<"_s);
}

TEST(EventXMLParser, ScannerEntitiesAndAttributesDirectly) {
    EXPECT_EQ(EventScanner::decodeEntities("a &amp;amp; b"), u"a &amp; b"_s);
    // C3 A9 is a complete two-byte letter; FF can't occur in UTF-8, so it alone turns into the
    // replacement character.
    EXPECT_EQ(EventScanner::decodeEntities("\xC3\xA9\xFF"), u"é\uFFFD"_s);
    // A name at the very beginning of the text counts, as well as one after a space.
    EXPECT_EQ(EventScanner::attribute("name", "name=\"x\""), u"x"_s);
    // The first match is part of xname and must be passed over: the character before the name
    // decides. The value found is then entity-decoded.
    EXPECT_EQ(EventScanner::attribute("name", " xname=\"y\" name=\"x &amp; y\""), u"x & y"_s);
    // Without a closing quote the value runs to the end of the text, while the unquoted form below
    // gives nothing.
    EXPECT_EQ(EventScanner::attribute("name", " name=\"open"), u"open"_s);
    EXPECT_EQ(EventScanner::attribute("name", " name=x"), std::nullopt);
}

TEST(EventXMLParser, InvalidUTF8IsRepaired) {
    const QByteArray xml = "<event name=\"sql_batch_completed\" timestamp=\"2024-01-15T10:20:30Z\"><data "
                           "name=\"batch_text\"><value>SELECT '\xFF' &amp; 1</value></data></event>";
    // One bad byte must not cost the whole event: it is replaced, and the entity after it is still
    // decoded. The explicit view selects the reading from bytes, so the repair isn't done by a
    // QString beforehand.
    const auto event = EventXMLParser::parse(QByteArrayView(xml));
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->text, u"SELECT '\uFFFD' & 1"_s);
}

TEST(EventXMLParser, TextsReadAsTheirUTF8Bytes) {
    // An event read from its text equals the same event read from its UTF-8 bytes: ASCII texts, texts
    // beyond ASCII (and beyond the BMP), and texts too long to be read from the stack.
    const QString actions = action("client_app_name", u"Orders API"_s) + action("session_id", u"57"_s);
    // Over 9000 characters, to get past what is read from the stack. It is used once as pure ASCII
    // and once with an accented letter at its end, where a check of the first part alone would
    // miss it.
    const QString longStatement = u"SELECT "_s + QString(9000, u'x') + u" FROM t"_s;
    const QString texts[] = {
        eventXML("sql_batch_completed", data("batch_text", u"SELECT 1"_s) + actions),
        eventXML("sql_batch_completed",
                 data("batch_text", u"SELECT N'\u00e9t\u00e9 \U0001F600'"_s) + actions),
        eventXML("sql_batch_completed", data("batch_text", longStatement) + actions),
        eventXML("sql_batch_completed", data("batch_text", longStatement + u"\u00e9"_s) + actions),
        eventXML("rpc_completed", data("statement", u"exec p"_s) + actions, "2024-01-15T10:20:30\u00b7123Z"),
    };
    for (const QString& text : texts) {
        // Cut to 120 characters, or a failure would print the long statements in full.
        SCOPED_TRACE(text.left(120).toStdString());
        // A named variable, because the view passed to parse doesn't own the bytes.
        const QByteArray utf8 = text.toUtf8();
        // Compares failures as well as events: the last text has a middle dot, two bytes in UTF-8,
        // where the decimal point belongs, and both readings must reject it alike.
        EXPECT_EQ(EventXMLParser::parse(text), EventXMLParser::parse(QByteArrayView(utf8)));
    }
    // Two equal failures would satisfy the loop above, so this makes sure that the long text
    // really gives an event.
    ASSERT_TRUE(EventXMLParser::parse(texts[2]).has_value());
    EXPECT_EQ(EventXMLParser::parse(texts[2])->text, longStatement);
    EXPECT_EQ(EventXMLParser::parse(texts[4]).error(), EventXMLParserError::malformed(u"bad timestamp"_s));
    EXPECT_EQ(EventXMLParser::parseTimestamp(u"2024-01-15T10:20:30.123Z"), kStamp);
    EXPECT_EQ(EventXMLParser::parseTimestamp(u"2024-01-15T10:20:30.123\u00e9"), std::nullopt);
    // Seventy zeros make the text longer than a usual timestamp without changing its value, so the
    // result must be exact.
    EXPECT_EQ(EventXMLParser::parseTimestamp(u"2024-01-15T10:20:30."_s + QString(70, u'0') + u"Z"_s),
              1705314030.0);
}

TEST(EventXMLParser, ElementNamesKnownOrNot) {
    // Element names the events carry and names never seen read alike, wherever the attribute stands.
    const auto scanned = EventScanner::scan(
        "<event name=\"sql_batch_completed\" timestamp=\"t\">"
        "<data name=\"batch_text\"><value>a</value></data>"
        "<data name=\"no_such_field\"><value>b</value></data>"
        "<data typename=\"x\" name=\"duration\"><value>c</value></data>"
        "<data xname=\"cpu_time\" name=\"row_count\"><value>d</value></data>"
        "<data name=\"batch&amp;text\"><value>e</value></data>"
        "<data name=\"\"><value>f</value></data>"
        "<action package=\"sqlserver\" name=\"client_app_name\"><value>g</value></action>"
        "<action name=\"session_id\" package=\"sqlserver\"><value>h</value></action></event>");
    ASSERT_TRUE(scanned.has_value());
    // Keys are the decoded names, hence batch&text with a bare ampersand, and an empty name is a
    // key like the others.
    const std::pair<const char16_t*, const char16_t*> dataNames[] = {
        {u"batch_text", u"a"}, {u"no_such_field", u"b"}, {u"duration", u"c"},
        {u"row_count", u"d"},  {u"batch&text", u"e"},    {u"", u"f"}};
    for (const auto& [name, value] : dataNames) {
        ASSERT_TRUE(scanned->data.find(name)) << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(scanned->data.find(name)->value, QString::fromUtf16(value));
    }
    // cpu_time appears solely as the value of xname, so finding it would mean that the attribute
    // was matched inside a longer name. The count then shows that the six data elements gave six
    // entries and that no action slipped in among them.
    EXPECT_EQ(scanned->data.find(u"cpu_time"), nullptr);
    EXPECT_EQ(scanned->data.size(), 6);
    ASSERT_TRUE(scanned->actions.find(u"client_app_name"));
    EXPECT_EQ(scanned->actions.find(u"client_app_name")->value, u"g"_s);
    EXPECT_EQ(scanned->actions.find(u"session_id")->value, u"h"_s);
}

TEST(EventXMLParser, CommonShapeReadsAsTheFullScan) {
    // Realistic event texts: those of the common shape are read in one pass, the rest in full, and
    // either way the event (or the failure) is the one the full scan gives.
    const QString six = action("session_id", u"57"_s) + action("server_principal_name", u"app_user"_s) +
                        action("database_name", u"Sales"_s) + action("client_pid", u"4242"_s) +
                        action("client_hostname", u"web-07"_s) +
                        action("client_app_name", u"Core Microsoft SqlClient Data Provider"_s);
    const QString stats = data("cpu_time", u"1200"_s, "uint64") + data("duration", u"1500000"_s, "uint64") +
                          data("physical_reads", u"0"_s, "uint64") +
                          data("logical_reads", u"10"_s, "uint64") + data("writes", u"0"_s, "uint64") +
                          data("row_count", u"1"_s, "uint64");
    // This element has a display text after its value, so the common shape must cover that form
    // too.
    const QString result =
        u"<data name=\"result\"><type name=\"call_result_type\" package=\"package0\"></type>"
        u"<value>0</value><text><![CDATA[OK]]></text></data>"_s;
    struct Case {
        const char* what;
        QByteArray xml;
        // Tells whether the one-pass reading must succeed. It is false for texts that fail as well
        // as for valid ones of an unusual form.
        bool commonShape;
    };
    const auto utf8 = [](const QString& text) { return text.toUtf8(); };
    // What leaves the common shape is markup nested in a value or display text, a value made of a
    // run plus CDATA, an entity in an element name, a closing tag of the other kind, or a prolog.
    // Repeated elements, reordered attributes, indentation, odd numbers and invalid UTF-8 stay
    // within it, so the one pass must handle those by the same rules as the full scan.
    const Case cases[] = {
        {"batch fixture", fixture("sql_batch_completed.xml").toUtf8(), true},
        {"deadlock fixture: nested XML", fixture("xml_deadlock_report.xml").toUtf8(), false},
        {"batch completed",
         utf8(eventXML("sql_batch_completed",
                       stats + result + data("batch_text", u"SELECT 1 WHERE a &lt;&gt; 2"_s) + six)),
         true},
        {"rpc completed with entities",
         utf8(eventXML("rpc_completed",
                       stats + data("object_name", u"sp_executesql"_s) +
                           data("statement",
                                u"exec sp_executesql N'SELECT &quot;x&quot; WHERE a &lt; @p &amp;&amp; "
                                u"b &gt;= 1 AND c = &apos;q&apos;',N'@p int',@p=5"_s) +
                           six)),
         true},
        {"error with entities",
         utf8(eventXML(
             "error_reported",
             data("error_number", u"2627"_s, "int32") + data("severity", u"14"_s, "int32") +
                 data("message", u"Violation of PRIMARY KEY constraint 'PK_Orders' &amp;lt; &#233;."_s) +
                 action("sql_text", u"INSERT t VALUES (1) -- &amp;lt;"_s) + six)),
         true},
        {"error without statement",
         utf8(eventXML("error_reported", data("error_number", u"208"_s, "int32") +
                                             data("message", u"Invalid object name 'dbo.Nope'."_s))),
         true},
        {"attributes in another order",
         utf8(u"<event timestamp=\"2024-01-15T10:20:30.123Z\" package=\"sqlserver\" name=\"rpc_completed\">"
              u"<data typename=\"x\" name=\"duration\"><value>2000</value></data>"
              u"<action package=\"sqlserver\" name=\"client_app_name\"><value>Orders API</value></action>"
              u"<data xname=\"cpu_time\" name=\"statement\"><value>exec p</value></data></event>"_s),
         true},
        {"statement in CDATA",
         utf8(eventXML("sql_batch_completed",
                       data("batch_text", u"<![CDATA[SELECT '<b>' & 1 &amp; 2]]>"_s) + six)),
         true},
        {"value of a run and CDATA",
         utf8(eventXML("sql_batch_completed", data("batch_text", u"x <![CDATA[&amp;]]> &amp;"_s))), false},
        {"beyond ASCII and surrogate references",
         utf8(eventXML("sql_batch_completed",
                       data("batch_text", u"SELECT N'\u00e9t\u00e9 \U0001F600 &#55357;&#56832;' &lt; 1"_s) +
                           action("client_app_name", u"Caf\u00e9 \u6f22\u5b57"_s))),
         true},
        {"empty, self-closed and present-but-empty elements",
         utf8(eventXML("sort_warning", u"<data name=\"sort_warning_type\"><value/><text/></data>"
                                       u"<action name=\"session_id\"><value></value></action>"_s)),
         true},
        {"display text in CDATA",
         utf8(eventXML("sort_warning",
                       u"<data name=\"sort_warning_type\"><type name=\"sort_warning_type\" "
                       u"package=\"sqlserver\"></type><value>2</value><text><![CDATA[Multiple "
                       u"passes]]></text></data>"_s)),
         true},
        {"numbers with odd spacing and signs",
         utf8(eventXML("rpc_completed",
                       data("duration", u" \t-42\u00A0"_s, "uint64") + data("cpu_time", u"+7"_s, "uint64") +
                           data("writes", u"4.2"_s) + data("row_count", u"99999999999999999999"_s) +
                           data("logical_reads", u"<![CDATA[ 12 ]]>"_s) +
                           data("physical_reads", u"1&#48;"_s) + action("session_id", u"1"_s) +
                           action("session_id", u"2"_s) + data("session_id", u"3"_s))),
         true},
        {"indented",
         utf8(u"<event name=\"login\" package=\"sqlserver\" timestamp=\"2024-01-15T10:20:30Z\">\n  "
              u"<action name=\"session_id\" package=\"sqlserver\">\n    <type name=\"int16\" "
              u"package=\"package0\"/>\n    <value>61</value>\n  </action>\n</event>\n"_s),
         true},
        {"entity in an element name",
         utf8(eventXML("sql_batch_completed", data("batch&amp;text", u"x"_s) + data("batch_text", u"y"_s))),
         false},
        {"closing tag of the other kind",
         utf8(eventXML("login", u"<action name=\"session_id\"><value>7</value></data>"_s)), false},
        {"markup inside a display text",
         utf8(eventXML("hash_warning",
                       u"<data name=\"hash_warning_type\"><value>0</value><text>a <b>b</b></text>"
                       u"</data>"_s)),
         false},
        {"prolog", "<?xml version=\"1.0\"?>" + utf8(eventXML("login", action("session_id", u"5"_s))), false},
        {"unknown event", utf8(eventXML("query_post_execution_showplan", QString())), false},
        {"bad timestamp", utf8(eventXML("login", QString(), "yesterday")), false},
        {"unterminated tag", utf8(eventXML("login", u"<action name=\"session_id\""_s)), false},
        {"value still open",
         utf8(u"<event name=\"login\" timestamp=\"2024-01-15T10:20:30Z\"><action "
              u"name=\"session_id\"><value>7"_s),
         false},
        {"invalid UTF-8",
         "<event name=\"sql_batch_completed\" timestamp=\"2024-01-15T10:20:30Z\"><data "
         "name=\"batch_text\"><value>SELECT '\xFF\xC3' &amp; 1</value></data></event>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto full = EventXMLParser::parseScanned(QByteArrayView(c.xml));
        EXPECT_EQ(EventXMLParser::parse(QByteArrayView(c.xml)), full);
        // The reference is built from the same QString and not from the raw bytes: fromUtf8 has
        // already replaced invalid bytes, and both sides must start from that repaired text.
        EXPECT_EQ(EventXMLParser::parse(QString::fromUtf8(c.xml)),
                  EventXMLParser::parseScanned(QString::fromUtf8(c.xml).toUtf8()));
        const auto common = EventXMLParser::parseCommonShape(QByteArrayView(c.xml));
        // Equal results alone wouldn't show a common text quietly taking the slow way, or an
        // unusual one being accepted in one pass, so the route is checked too.
        EXPECT_EQ(common.has_value(), c.commonShape);
        if (common) {
            // The event is wrapped so that both sides have the same type. The extra parentheses
            // keep the macro from splitting its arguments at the comma between the template
            // parameters.
            EXPECT_EQ((std::expected<TraceEvent, EventXMLParserError>(*common)), full);
        }
    }
}

TEST(EventXMLParser, EveryKindAndEveryCutReadsAsTheFullScan) {
    // Each kind with its catalog fields and the session actions, in texts beyond ASCII, with
    // entities, CDATA and a statement of tens of kilobytes; then every cut of each text and a tag
    // name changed to its near neighbours. Whatever the reading, the event or failure is the full scan's.
    const QString longStatement = [] {
        // The line break in the first line is a carriage return plus line feed, the others are
        // plain line feeds. 400 rounds of about 125 characters give some 50000 characters, with an
        // entity in each round so that decoding runs through the whole length.
        QString text = u"/* nightly load */\r\nDECLARE @n int = 0; -- counter\n"_s;
        for (int i = 0; i < 400; ++i)
            text += u"IF @n &lt; "_s + QString::number(i) +
                    u" BEGIN EXEC sp_executesql N'UPDATE dbo.T SET a = a + 1 WHERE id = @id', N'@id int', "
                    u"@id = "_s +
                    QString::number(i) + u"; SET @n += 1; END\n"_s;
        return text;
    }();
    // Plain statements, CDATA, surrogate references and escaped ones. In &amp;#55357; a reference
    // appears only after the ampersand is decoded, so both readings must run the two decoding
    // steps to the same effect. Stray # and & signs test the search for references.
    const QString values[] = {
        u"SELECT o.OrderID FROM dbo.Orders AS o WHERE o.Status &lt;&gt; N'Gone'"_s,
        u"<![CDATA[SELECT '<b>' + N'caf\u00e9' & 1]]>"_s,
        u"N'\u6f22\u5b57 &#55357;&#56832; &amp;#55357;&amp;#56832;'"_s,
        u"exec sp_reset_connection"_s,
        u"SELECT * FROM #t WHERE a &lt; 1 -- &#55357;&#56832; &amp;#55357;&amp;#56832; #"_s,
        u"<![CDATA[x &#55357;&#56832; #y &]]>"_s,
        u"SELECT '&amp;#55357;&amp;#56832;' &lt; 1"_s,
        u"#&amp; &#; &amp;&#55357;&#56832;&#"_s,
        longStatement};
    // The index varies the values: odd ones get an ASCII database name and even ones an accented
    // one, and every third gets another application name.
    const auto session = [](int i) {
        return action("session_id", QString::number(51 + i)) +
               action("server_principal_name", u"app_user"_s) +
               action("database_name", i % 2 ? u"Sales"_s : u"Caf\u00e9"_s) +
               action("client_pid", u"4242"_s) + action("client_hostname", u"web-07"_s) +
               action("client_app_name",
                      i % 3 ? u"Orders API"_s : u"Microsoft SQL Server Management Studio"_s);
    };
    const QStringList numbers = {u"cpu_time"_s, u"duration"_s,  u"physical_reads"_s, u"logical_reads"_s,
                                 u"writes"_s,   u"row_count"_s, u"error_number"_s,   u"severity"_s};
    std::vector<QByteArray> texts;
    int i = 0;
    for (EventKind kind : EventKinds::allCases) {
        // With nine values the kinds take them in turn, the tenth starting again at the first.
        const QString& value = values[size_t(i) % std::size(values)];
        QString inner;
        // The number joins the kind's index and the length of the field's name: at index 2, writes
        // gets 2006 and row_count 2009. The temporary bytes live until the statement ends, after
        // data has copied them.
        for (const QString& number : numbers)
            inner += data(number.toUtf8().constData(), QString::number(i * 1000 + number.size()), "uint64");
        // Assigns instead of appending, so the numbers are dropped for this kind. Its nested
        // report is what keeps it out of the common shape.
        if (kind == EventKind::xml_deadlock_report)
            inner = u"<data name=\"xml_report\"><value><deadlock><victim-list><victimProcess id=\"p1\"/>"
                    u"</victim-list><process-list><process id=\"p1\" spid=\"57\"/></process-list>"
                    u"</deadlock></value></data>"_s;
        // These go into every kind, whether or not it uses them, so a reading that picks a field
        // the other ignores shows up as a difference.
        for (const char* name : {"batch_text", "statement", "object_name", "message", "column_list",
                                 "sort_warning_type", "hash_warning_type"})
            inner += data(name, value);
        inner += u"<data name=\"result\"><type name=\"call_result_type\" package=\"package0\"></type>"
                 u"<value>0</value><text><![CDATA[OK]]></text></data>"_s;
        // Takes the next value in turn, so the statement from the action differs from the one in
        // the data fields and a wrong choice between them is visible.
        inner += action("sql_text", values[size_t(i + 1) % std::size(values)]) + session(i);
        texts.push_back(eventXML(EventKinds::rawValue(kind).toUtf8().constData(), inner).toUtf8());
        ++i;
    }
    // Indexing by the enum needs allCases to list the kinds in the order of their values, starting
    // at zero. Another order would pick a different kind's text for the cuts and renames below.
    const QByteArray batch = texts[size_t(EventKind::sql_batch_completed)];
    // Doesn't demand that the one-pass reading succeeds, because damaged texts come through here
    // too. It demands that the reading agrees with the full scan whenever it does return an event.
    const auto check = [](const QByteArray& xml) {
        const auto full = EventXMLParser::parseScanned(QByteArrayView(xml));
        EXPECT_EQ(EventXMLParser::parse(QByteArrayView(xml)), full) << xml.left(300).constData();
        if (const auto common = EventXMLParser::parseCommonShape(QByteArrayView(xml))) {
            EXPECT_EQ((std::expected<TraceEvent, EventXMLParserError>(*common)), full)
                << xml.left(300).constData();
        }
    };
    for (const QByteArray& xml : texts) {
        SCOPED_TRACE(xml.left(40).constData());
        check(xml);
        // For the undamaged texts the route is fixed as well: one pass for each kind but the
        // deadlock report.
        EXPECT_TRUE(EventXMLParser::parseCommonShape(QByteArrayView(xml)).has_value() ==
                    !xml.contains("xml_deadlock_report"));
        EXPECT_EQ(EventXMLParser::parse(QString::fromUtf8(xml)),
                  EventXMLParser::parseScanned(QString::fromUtf8(xml).toUtf8()));
    }
    // Every cut of one text of each kind of markup.
    for (qsizetype cut = 0; cut < batch.size(); ++cut)
        check(batch.left(cut));
    // Tag names one letter off, longer, shorter or in another case, in each place a tag stands.
    const std::pair<const char*, const char*> renames[] = {
        {"<value>", "<valu>"},
        {"<value>", "<values>"},
        {"</value>", "</valuex>"},
        {"<data ", "<datas "},
        {"<data ", "<Data "},
        {"</data>", "</dat>"},
        {"<action ", "<actions "},
        {"</action>", "</actio>"},
        {"<type ", "<typed "},
        {"</type>", "</types>"},
        {"<text>", "<texts>"},
        {"</text>", "</tex>"},
        {"<event ", "<events "},
        {"</event>", "</eventually>"},
        {"<value>", "<value/>"},
        {"<data ", "<data\tname=\"x\" "},
        {"name=\"", "name= \""},
        {"<![CDATA[", "<![CDAT["},
        {"]]>", "]>"},
        {"<value>", "<!-- c --><value>"},
        {"</data>", "</data><data/>"},
    };
    for (const auto& [from, to] : renames) {
        SCOPED_TRACE(to);
        // Changes one place at a time. The search runs on the untouched batch and moves on by one,
        // while the replacement is made in a fresh copy, so changes don't pile up and positions
        // stay valid although the new tag may be longer or shorter.
        for (qsizetype at = batch.indexOf(from); at >= 0; at = batch.indexOf(from, at + 1)) {
            QByteArray changed = batch;
            // The length removed is that of the old tag; the new one may differ in size, and some
            // replacements are valid markup, such as a comment or an empty data element.
            changed.replace(at, qsizetype(std::strlen(from)), to);
            check(changed);
        }
    }
}
