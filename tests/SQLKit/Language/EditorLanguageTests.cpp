/*
 * Pins how an editor language is chosen from an extension, a URL or the text itself, and how it
 * maps to its raw value, display name and markup language. The three choosing functions fall back
 * to plain text when nothing matches, whereas the raw value and markup lookups answer with an
 * empty optional. The tests share no state.
 */
#include "SQLKit/Language/EditorLanguage.h"
#include <QUrl>
#include <gtest/gtest.h>

using namespace orvek;

// Letter case is ignored, and an unknown or empty extension gives text rather than an error.
TEST(EditorLanguage, FromFileExtension) {
    struct Case {
        const char* extension;
        EditorLanguage language;
    };
    const Case cases[] = {
        {"SQL", EditorLanguage::sql},     {"Sql", EditorLanguage::sql},  {"sql", EditorLanguage::sql},
        {"SqlPlan", EditorLanguage::xml}, {"xsd", EditorLanguage::xml},  {"XSLT", EditorLanguage::xml},
        {"config", EditorLanguage::xml},  {"dtsx", EditorLanguage::xml}, {"json", EditorLanguage::json},
        {"txt", EditorLanguage::text},    {"csv", EditorLanguage::text}, {"", EditorLanguage::text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editorLanguageFromFileExtension(QString::fromUtf8(c.extension)), c.language) << c.extension;
}

// The extension comes from the last path segment: the dot in a.b doesn't hide .SQL, and
// a.json/README counts as having none.
TEST(EditorLanguage, FromUrl) {
    struct Case {
        const char* url;
        EditorLanguage language;
    };
    const Case cases[] = {
        {"file:///tmp/report.rdl", EditorLanguage::xml},
        {"file:///tmp/deadlock.xdl", EditorLanguage::xml},
        {"file:///tmp/a.b/script.SQL", EditorLanguage::sql},
        {"file:///tmp/a.json/README", EditorLanguage::text},
        {"file:///tmp/data.json", EditorLanguage::json},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editorLanguageFromUrl(QUrl(QString::fromUtf8(c.url))), c.language) << c.url;
}

// Leading white space, Unicode kinds included, is skipped before the opening character is judged.
// SQL isn't guessed: SELECT 1 gives text.
TEST(EditorLanguage, Sniff) {
    struct Case {
        const char* text;
        EditorLanguage language;
    };
    const Case cases[] = {
        {"  \n\t{\"a\":1}", EditorLanguage::json},
        {"[1]", EditorLanguage::json},
        {"<?xml version='1.0'?><a/>", EditorLanguage::xml},
        {"\xC2\xA0\xE2\x80\xA8<a/>", EditorLanguage::xml}, // no-break space, line separator
        {"SELECT 1", EditorLanguage::text},
        {"", EditorLanguage::text},
        {" \n ", EditorLanguage::text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sniffEditorLanguage(QString::fromUtf8(c.text)), c.language) << c.text;
}

TEST(EditorLanguage, RawValuesNamesAndMarkup) {
    // Both arrays are read in step with allEditorLanguages, so a new or moved language needs its
    // entry at the same position in each.
    const char* raws[] = {"sql", "xml", "json", "text"};
    const char* names[] = {"SQL", "XML", "JSON", "Plain Text"};
    for (size_t i = 0; i < allEditorLanguages.size(); ++i) {
        const EditorLanguage language = allEditorLanguages[i];
        EXPECT_EQ(rawValue(language), QString::fromUtf8(raws[i]));
        EXPECT_EQ(displayName(language), QString::fromUtf8(names[i]));
        EXPECT_EQ(editorLanguageFromRawValue(rawValue(language)), language);
    }
    // Raw values must match exactly, unlike extensions, so capitals are refused.
    EXPECT_EQ(editorLanguageFromRawValue(u"SQL"), std::nullopt);
    EXPECT_EQ(editorLanguageFromRawValue(u""), std::nullopt);
    EXPECT_EQ(markupLanguage(EditorLanguage::xml), MarkupLanguage::xml);
    EXPECT_EQ(markupLanguage(EditorLanguage::json), MarkupLanguage::json);
    EXPECT_EQ(markupLanguage(EditorLanguage::sql), std::nullopt);
    EXPECT_EQ(markupLanguage(EditorLanguage::text), std::nullopt);
}
