/*
 * Checks how MarkupLexer splits XML and JSON into tokens, with describe turning each token list
 * into one string that can be compared with a table row. A call without a state lexes a text on
 * its own. A call with one starts in the middle of a construct and also returns the state at the
 * end, so that a caller can lex a document line by line by passing each end state to the next
 * call.
 */
#include "SQLKit/Markup/MarkupLexer.h"
#include <gtest/gtest.h>
#include <string>

using namespace orvek;

namespace {

using K = MarkupTokenKind;

// Tokens as "kind:text" items, so expectations read like the document.
std::string describe(const std::vector<MarkupToken>& tokens, const QString& text) {
    // Indexed by int(t.kind), so the order must follow the enumerators of MarkupTokenKind. A kind
    // added there needs its name here, or the lookup reads the wrong name or runs past the end.
    static const char* names[] = {"tag",     "attribute", "key",     "string",
                                  "comment", "number",    "literal", "punct"};
    std::string out;
    for (const auto& t : tokens) {
        if (!out.empty()) out += ' ';
        out += names[int(t.kind)];
        out += ':';
        out += text.mid(t.range.start, t.range.length()).toStdString();
    }
    return out;
}

} // namespace

// Plain text yields no token, which is why the t between the tags is missing from the first row.
// An entity name may have up to 32 units: the one with 33 gives nothing at all. A tag name must
// follow < directly; after a blank, as in < a, the name counts as an attribute.
TEST(MarkupLexer, XmlTokens) {
    struct Case {
        const char* text;
        const char* tokens;
    };
    const Case cases[] = {
        {"<a href='x'>t</a>",
         "punct:< tag:a attribute:href punct:= string:'x' punct:> punct:</ tag:a punct:>"},
        {"<b/>", "punct:< tag:b punct:/>"},
        {"x &amp; &#x41; & b", "literal:&amp; literal:&#x41;"},
        {"&abcdefghijabcdefghijabcdefghijabc;", ""}, // 33 name units
        {"&abcdefghijabcdefghijabcdefghijab;", "literal:&abcdefghijabcdefghijabcdefghijab;"},
        {"<?xml version='1.0'?><!DOCTYPE r>", "literal:<?xml version='1.0'?> literal:<!DOCTYPE r>"},
        {"<!-->x-->", "comment:<!-->x-->"},
        {"<![CDATA[<a>]]>", "string:<![CDATA[<a>]]>"},
        {"< a", "punct:< attribute:a"},
        {"<", "punct:<"},
        {"<a x=\"1\" / >", "punct:< tag:a attribute:x punct:= string:\"1\" punct:/ punct:>"},
        {"<a <b", "punct:< tag:a punct:< attribute:b"},
        {"<é>", "punct:< tag:é punct:>"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(describe(MarkupLexer::xml(text), text), c.tokens) << c.text;
    }
}

// An open attribute value carries its quote in the state, because the next line must know which
// one closes it. After the closing quote the lexer is still inside the tag, so z in the row that
// starts with y" is an attribute and not plain text. An empty line hands its state on unchanged.
TEST(MarkupLexer, XmlEndStates) {
    struct Case {
        const char* text;
        MarkupState from;
        MarkupState end;
        const char* tokens;
    };
    const Case cases[] = {
        {"<!-- x", MarkupState::normal(), MarkupState::xmlComment(), "comment:<!-- x"},
        {"still -->", MarkupState::xmlComment(), MarkupState::normal(), "comment:still -->"},
        {"<![CDATA[ x", MarkupState::normal(), MarkupState::xmlCData(), "string:<![CDATA[ x"},
        {"<!DOCTYPE", MarkupState::normal(), MarkupState::xmlDeclaration(), "literal:<!DOCTYPE"},
        {"<a b='x", MarkupState::normal(), MarkupState::xmlValue(u'\''),
         "punct:< tag:a attribute:b punct:= string:'x"},
        {"y\" z='1'>", MarkupState::xmlValue(u'"'), MarkupState::normal(),
         "string:y\" attribute:z punct:= string:'1' punct:>"},
        {"no quote", MarkupState::xmlValue(u'"'), MarkupState::xmlValue(u'"'), "string:no quote"},
        {"<a", MarkupState::normal(), MarkupState::xmlTag(), "punct:< tag:a"},
        {"", MarkupState::xmlComment(), MarkupState::xmlComment(), ""},
        {"plain", MarkupState::normal(), MarkupState::normal(), ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto result = MarkupLexer::xml(text, c.from);
        EXPECT_EQ(result.end, c.end) << c.text;
        EXPECT_EQ(describe(result.tokens, text), c.tokens) << c.text;
    }
}

// A string becomes a key when a colon follows, with blanks or a line break allowed between. Number
// tokens are loose: 1-2 is one token and so is a lone minus, so a token is no proof of valid JSON.
// Unknown words such as nul or True give no token.
TEST(MarkupLexer, JsonTokens) {
    struct Case {
        const char* text;
        const char* tokens;
    };
    const Case cases[] = {
        {"{\"a\": 1, \"b\": [true, nul]}", "punct:{ key:\"a\" punct:: number:1 punct:, key:\"b\" punct:: "
                                           "punct:[ literal:true punct:, punct:] punct:}"},
        {"\"x\\\"y\"", "string:\"x\\\"y\""},
        {"-1.5e+3 1-2 -", "number:-1.5e+3 number:1-2 number:-"},
        {"\"k\"\n:", "key:\"k\" punct::"},
        {"\"k\"", "string:\"k\""},
        {"\"k\" \t:", "key:\"k\" punct::"},
        {"True null false", "literal:null literal:false"},
        {"@ #", ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(describe(MarkupLexer::json(text), text), c.tokens) << c.text;
    }
}

// A string continued from an earlier line stays a string even before a colon, as in rest": 1, and
// an escaped quote does not close it. A state that belongs to XML counts as normal here.
TEST(MarkupLexer, JsonStringsAcrossLines) {
    struct Case {
        const char* text;
        MarkupState from;
        MarkupState end;
        const char* tokens;
    };
    const Case cases[] = {
        {"[\"open", MarkupState::normal(), MarkupState::jsonString(), "punct:[ string:\"open"},
        {"rest\": 1", MarkupState::jsonString(), MarkupState::normal(), "string:rest\" punct:: number:1"},
        {"still open \\\"", MarkupState::jsonString(), MarkupState::jsonString(), "string:still open \\\""},
        {"1", MarkupState::xmlTag(), MarkupState::normal(), "number:1"},
        {"", MarkupState::jsonString(), MarkupState::jsonString(), ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto result = MarkupLexer::json(text, c.from);
        EXPECT_EQ(result.end, c.end) << c.text;
        EXPECT_EQ(describe(result.tokens, text), c.tokens) << c.text;
    }
}

// The quote has to take part in both equality and hash. Equal states must hash alike for hashed
// containers to work.
TEST(MarkupLexer, StatesHashByCaseAndPayload) {
    EXPECT_NE(qHash(MarkupState::xmlValue(u'"')), qHash(MarkupState::xmlValue(u'\'')));
    EXPECT_NE(MarkupState::xmlValue(u'"'), MarkupState::xmlValue(u'\''));
    EXPECT_EQ(qHash(MarkupState::xmlTag()), qHash(MarkupState::xmlTag()));
}
