/*
 * Tables of short documents pin down how MarkupFormat checks and pretty-prints JSON and XML. For
 * refused input the tables give the expected line, column and exact message, which expectIssue
 * compares with the result. Further tests cover very deep nesting, XML that names another
 * encoding, the choice of rules by editor language and the step from a text offset to a position.
 */
#include "SQLKit/Markup/MarkupFormat.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

struct IssueCase {
    const char* text;
    qint64 line; // 0: no issue
    qint64 column;
    const char* message;
};

// Rows share one loop, so each failure also prints the row's text; the source line alone would not
// tell which row failed.
void expectIssue(const std::optional<MarkupIssue>& issue, const IssueCase& c) {
    if (c.line == 0) {
        // The streamed part runs only when the expectation fails, that is when issue holds a
        // value, so description() is not called on an empty optional.
        EXPECT_FALSE(issue.has_value()) << c.text << " -> " << issue->description().toStdString();
        return;
    }
    // ASSERT_TRUE returns from this void helper alone: the next line can't read an empty optional,
    // and the caller's loop goes on with the next row.
    ASSERT_TRUE(issue.has_value()) << c.text;
    EXPECT_EQ(*issue, (MarkupIssue{c.line, c.column, QString::fromUtf8(c.message)})) << c.text;
}

} // namespace

// An unexpected character is reported where it stands: in {"a": 1,} the brace after the comma is
// character 9. Input that stops inside an object or array is reported one past its end, so the 7
// characters of {"a": 1 give column 8. A broken token is reported where it begins: an unclosed
// string at its opening quote, a number at its first character, a bad escape at its backslash.
TEST(MarkupFormat, JsonIssues) {
    // A leading zero ends the number, so 01 is the value 0 with stray text at column 2. In [01]
    // the same 1 stands where a comma or bracket is due, hence column 3 and another message.
    const IssueCase cases[] = {
        {"", 1, 1, "Expected a value."},
        {" \n\t", 2, 2, "Expected a value."},
        {"{\"a\": 1,}", 1, 9, "Expected a property name in double quotes."},
        {"[1,]", 1, 4, "Expected a value."},
        {"[1 2]", 1, 4, "Expected “,” or “]”."},
        {"{\"a\": 1 \"b\"", 1, 9, "Expected “,” or “}”."},
        {"{\"a\": 1", 1, 8, "The document ends before “}”."},
        {"[[1]", 1, 5, "The document ends before “]”."},
        {"{\"a\" 1}", 1, 6, "Expected “:” after the property name."},
        {"{a: 1}", 1, 2, "Expected a property name in double quotes."},
        {"[\"a\tb\"]", 1, 4, "A line break or control character inside a string."},
        {"[\"a\\xb\"]", 1, 4, "Invalid escape in a string."},
        {"\"\\u12G4\"", 1, 2, "Invalid \\u escape."},
        {"\"\\u1234", 1, 2, "Invalid \\u escape."},
        {"\"\\u1234\"", 0, 0, ""},
        {"\"abc", 1, 1, "A string isn't closed."},
        {"\"abc\\", 1, 1, "A string isn't closed."},
        {"-", 1, 1, "Invalid number."},
        {"1.", 1, 1, "Invalid number."},
        {"[1e+]", 1, 2, "Invalid number."},
        {".5", 1, 1, "Expected a value."},
        {"-0.5E-3", 0, 0, ""},
        {"01", 1, 2, "Unexpected text after the JSON value."},
        {"[01]", 1, 3, "Expected “,” or “]”."},
        {"trueX", 1, 5, "Unexpected text after the JSON value."},
        {"nul", 1, 1, "Expected a value."},
        {"{} {}", 1, 4, "Unexpected text after the JSON value."},
        {"\r\n[x]", 2, 2, "Expected a value."},
        // A character outside the Basic Multilingual Plane counts two columns.
        {"[\"\xF0\x9F\x98\x80\" x]", 1, 7, "Expected “,” or “]”."},
        {" { \"a\" : [ true , false , null , { } , [ ] ] } ", 0, 0, ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        expectIssue(MarkupFormat::validateJSON(text), c);
        const auto pretty = MarkupFormat::prettyJSON(text);
        if (c.line == 0) {
            EXPECT_TRUE(pretty.has_value()) << c.text;
        } else {
            // prettyJSON has to refuse with the same issue as validateJSON, position included, so
            // both entry points must apply the same rules.
            EXPECT_EQ(pretty.error(), MarkupFormat::validateJSON(text)) << c.text;
        }
    }
}

// A parser that called itself for each of the 200,000 levels would be likely to overflow the call
// stack, so open brackets have to be tracked in memory that can grow.
TEST(MarkupFormat, DeepJsonNestingNeedsNoStack) {
    const QString text = QString(200000, u'[') + QString(200000, u']');
    EXPECT_FALSE(MarkupFormat::validateJSON(text).has_value());
    // The second brace is already the error, because a quoted name or a closing brace is due after
    // the first.
    const QString open = QString(200000, u'{');
    EXPECT_EQ(MarkupFormat::validateJSON(open)->message, u"Expected a property name in double quotes.");
}

TEST(MarkupFormat, PrettyJson) {
    struct Case {
        const char* text;
        const char* pretty;
    };
    const Case cases[] = {
        {"{\"a\":1,\"b\":[],\"c\":{}}", "{\n  \"a\": 1,\n  \"b\": [],\n  \"c\": {}\n}"},
        {"[1.50,1E3,\"x\\u0041\", {\"k\" :\n null}]",
         "[\n  1.50,\n  1E3,\n  \"x\\u0041\",\n  {\n    \"k\": null\n  }\n]"},
        {"  \"s\"  ", "\"s\""},
        {"[ [ ] ]", "[\n  []\n]"},
    };
    for (const auto& c : cases) {
        const auto pretty = MarkupFormat::prettyJSON(QString::fromUtf8(c.text));
        ASSERT_TRUE(pretty.has_value()) << c.text;
        EXPECT_EQ(pretty->toStdString(), c.pretty) << c.text;
    }
}

// Without an XML declaration the text may be a fragment: several roots, loose text and even
// nothing at all pass. With one it has to be a whole document, so the second root is refused at
// column 26, after 21 characters of declaration and 4 of <a/>.
TEST(MarkupFormat, XmlIssues) {
    // A refused declaration is reported at its own <: in the last row <a> takes three columns and
    // the emoji two, which gives 6. A mismatched closing tag is reported just past its end, so the
    // 7 characters of <a></b> give column 8.
    const IssueCase cases[] = {
        {"<a><b/></a>", 0, 0, ""},
        {"<a/><b/>", 0, 0, ""},
        {"text <a/> more", 0, 0, ""},
        {"", 0, 0, ""},
        {"<a x='1' y=\"&amp;&lt;\">&#65;</a>", 0, 0, ""},
        {"<p:a xmlns:p='urn:x'><q:b/></p:a>", 0, 0, ""}, // namespaces are not processed
        {"<?xml version='1.0'?><a/><b/>", 1, 26, "The document ends before every element is closed."},
        {"<?xml version='1.0'?>\n<a>", 2, 4, "A tag isn't finished."},
        {"<a></b>", 1, 8, "The closing tag doesn't match the open element."},
        {"<a>&foo;</a>", 1, 9, "An unknown or unfinished entity (use &amp; for “&”)."},
        {"<a>a & b</a>", 1, 7, "Expected a name."},
        {"<a x='<'/>", 1, 7, "“<” isn't allowed in an attribute value."},
        {"<a x=1/>", 1, 6, "A malformed attribute."},
        {"<a><!-- x", 1, 10, "A comment isn't closed."},
        {"<a", 1, 3, "Expected “>” to end the tag."},
        {"<a>\n<b>\n</a>", 3, 5, "The closing tag doesn't match the open element."},
        {"<a>\x01</a>", 1, 4, "Not well-formed XML (error 9)."},
        {"<!doctype a>\n<a/>", 1, 1, "DTDs and entity declarations aren't allowed; they are never resolved."},
        // Only a real declaration is refused: written in a comment, a CDATA section, a processing
        // instruction or an attribute value it declares nothing.
        {"<a><!-- <!DocType --></a>", 0, 0, ""},
        {"<!-- <!DOCTYPE a> --><a/>", 0, 0, ""},
        {"<a><![CDATA[<!DOCTYPE x [<!ENTITY e 'y'>]>]]></a>", 0, 0, ""},
        {"<?pi <!DOCTYPE?><a/>", 0, 0, ""},
        {"<a x='&lt;!DOCTYPE' y=\"<!ENTITY\"/>", 1, 24, "\u201C<\u201D isn't allowed in an attribute value."},
        {"<!-- c -->\n<!DOCTYPE a [<!ENTITY x 'y'>]><a>&x;</a>", 2, 1,
         "DTDs and entity declarations aren't allowed; they are never resolved."},
        {"<a><![CDATA[x]]></a>\n<!ENTITY x 'y'>", 2, 1,
         "DTDs and entity declarations aren't allowed; they are never resolved."},
        {"<a/>\n <!ENTITY x 'y'>", 2, 2,
         "DTDs and entity declarations aren't allowed; they are never resolved."},
        {"<a>\xF0\x9F\x98\x80<!DOCTYPE", 1, 6,
         "DTDs and entity declarations aren't allowed; they are never resolved."},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto issue = MarkupFormat::validateXML(text);
        expectIssue(issue, c);
    }
}

TEST(MarkupFormat, XmlDeclaringAnotherEncoding) {
    // The editor's text is decoded already: a declaration naming UTF-16 or Latin-1 (every showplan
    // saved by the server says utf-16) must neither fail nor re-decode it.
    const IssueCase cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>", 0, 0, ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>\u00E9\U0001F600</a>", 0, 0, ""},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a>\u00E9</a>", 0, 0, ""},
        {"\uFEFF<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>", 0, 0, ""},
        {"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<a></b>", 2, 8,
         "The closing tag doesn't match the open element."},
    };
    for (const auto& c : cases)
        expectIssue(MarkupFormat::validateXML(QString::fromUtf8(c.text)), c);

    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/plans/actual_parallel.sqlplan"));
    // Stops here if the fixture can't be opened, since an empty text would count as valid XML.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString plan = QString::fromUtf8(file.readAll());
    // Makes sure the fixture still names utf-16 while its bytes are read as UTF-8; without that
    // mismatch it would not exercise this case.
    ASSERT_TRUE(plan.startsWith(u"<?xml version=\"1.0\" encoding=\"utf-16\"?>"));
    EXPECT_FALSE(MarkupFormat::validateXML(plan).has_value());
    const auto pretty = MarkupFormat::prettyXML(plan);
    ASSERT_TRUE(pretty.has_value()) << pretty.error().description().toStdString();
    EXPECT_EQ(MarkupFormat::prettyXML(*pretty), *pretty); // already in shape
    EXPECT_EQ(MarkupFormat::prettyXML(u"<?xml version=\"1.0\" encoding=\"utf-16\"?><a><b>t</b></a>"_s),
              u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<a>\n  <b>t</b>\n</a>"_s);
}

TEST(MarkupFormat, PrettyXml) {
    struct Case {
        const char* text;
        const char* pretty;
    };
    // In the row with xml:space the attribute does not stop the layout. The text keeps its own two
    // leading spaces, and the two of the indent make four before the x.
    const Case cases[] = {
        {"<a><b>t</b><c x='1'/><d></d></a>", "<a>\n  <b>t</b>\n  <c x='1'/>\n  <d></d>\n</a>"},
        {"<?xml version='1.0'?>\n<a>\n  <!-- c -->\n  <b>\n<c>x &amp; y</c></b></a>",
         "<?xml version='1.0'?>\n<a>\n  <!-- c -->\n  <b>\n    <c>x &amp; y</c>\n  </b>\n</a>"},
        {"<a x=\"1>2\"><![CDATA[<b>]]></a>", "<a x=\"1>2\"><![CDATA[<b>]]></a>"},
        {"<a>one<b/>two</a>", "<a>\n  one\n  <b/>\n  two\n</a>"},
        // Text holding anything but layout blanks is data: kept exactly, spaces and breaks included.
        {"<a>x </a>", "<a>x </a>"},
        {"<a>\n  x\n</a>", "<a>\n  x\n</a>"},
        {"<a xml:space=\"preserve\">  x  <b> y</b></a>",
         "<a xml:space=\"preserve\">\n    x  \n  <b> y</b>\n</a>"},
        {"<a>\u00A0</a>", "<a>\u00A0</a>"}, // a no-break space is no layout
        {"<a> <b/>\t\r\n</a>", "<a>\n  <b/>\n</a>"},
    };
    for (const auto& c : cases) {
        const auto pretty = MarkupFormat::prettyXML(QString::fromUtf8(c.text));
        ASSERT_TRUE(pretty.has_value()) << c.text << " " << pretty.error().description().toStdString();
        EXPECT_EQ(pretty->toStdString(), c.pretty) << c.text;
    }
    EXPECT_EQ(MarkupFormat::prettyXML(u"<a></b>").error().message,
              u"The closing tag doesn't match the open element.");
}

// The same { is an unfinished object for json but passes for sql and text, which shows that the
// language picks the rules.
TEST(MarkupFormat, ByLanguage) {
    EXPECT_FALSE(MarkupFormat::validate(u"{", EditorLanguage::sql).has_value());
    EXPECT_FALSE(MarkupFormat::validate(u"{", EditorLanguage::text).has_value());
    EXPECT_TRUE(MarkupFormat::validate(u"{", EditorLanguage::json).has_value());
    EXPECT_TRUE(MarkupFormat::validate(u"<a", EditorLanguage::xml).has_value());
    EXPECT_EQ(MarkupFormat::pretty(u"{ }", EditorLanguage::text), u"{ }"_s);
    EXPECT_EQ(MarkupFormat::pretty(u"{ }", EditorLanguage::json), u"{}"_s);
    EXPECT_EQ(MarkupFormat::pretty(u"<a> <b/> </a>", EditorLanguage::xml), u"<a>\n  <b/>\n</a>"_s);
}

TEST(MarkupFormat, IssueDescription) {
    EXPECT_EQ(MarkupIssue({3, 7, u"Expected a value."_s}).description(),
              u"Line 3, column 7: Expected a value.");
    // A CR counts as a column; the end of the text is a position.
    EXPECT_EQ(MarkupIssue::at(4, u"a\r\nb", u"m"_s), (MarkupIssue{2, 2, u"m"_s}));
}
