#include "Persistence/JsonString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

// Every writer of JSON strings goes through these two: the UTF-8 and the UTF-16 form must say the
// same, and a standard reader must read back the text that went in.
TEST(JsonString, EscapesAsJsonDoesAndBothFormsAgree) {
    struct Case {
        QString text;
        const char* plain;
        const char* escapedSlash;
    };
    const Case cases[] = {
        {u""_s, R"("")", R"("")"},
        {u"a/b"_s, R"("a/b")", R"("a\/b")"},
        {u"say \"hi\" \\ now"_s, R"("say \"hi\" \\ now")", R"("say \"hi\" \\ now")"},
        {u"\b\f\n\r\t"_s, R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
        {QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F), "\"\\u0001\\u001f\x7f\"",
         "\"\\u0001\\u001f\x7f\""},
        {u"é € 😀"_s, "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
         "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // A lone half of a pair has no UTF-8 form: its escape keeps it.
        {u"x"_s + QChar(0xD83D) + u"y"_s + QChar(0xDE00), R"("x\ud83dy\ude00")", R"("x\ud83dy\ude00")"},
    };
    for (const Case& c : cases) {
        QByteArray utf8 = "[";
        JsonString::appendUtf8(utf8, c.text);
        EXPECT_EQ(utf8.mid(1), QByteArray(c.plain)) << c.plain;
        QByteArray slashed;
        JsonString::appendUtf8(slashed, c.text, JsonString::Slash::escaped);
        EXPECT_EQ(slashed, QByteArray(c.escapedSlash)) << c.escapedSlash;
        QString utf16;
        JsonString::append(utf16, c.text);
        EXPECT_EQ(utf16.toUtf8(), QByteArray(c.plain)) << c.plain;

        utf8 += ']';
        QJsonParseError error;
        const QJsonDocument back = QJsonDocument::fromJson(utf8, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << c.plain;
        if (!c.text.contains(QChar(0xD83D))) {
            EXPECT_EQ(back.array().at(0).toString(), c.text) << c.plain;
        }
    }
}
