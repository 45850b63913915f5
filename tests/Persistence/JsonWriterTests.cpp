#include "Persistence/JsonWriter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvek;

TEST(JsonWriter, PrettyFormSortsIndentsAndEscapes) {
    QJsonObject inner;
    inner.insert(QStringLiteral("b"), QJsonArray{1, QStringLiteral("x")});
    inner.insert(QStringLiteral("a"), QJsonObject{});
    QJsonObject object;
    object.insert(QStringLiteral("zeta"), inner);
    object.insert(QStringLiteral("path"), QStringLiteral("a/b \"q\" \\ \n\t\u0001 é"));
    object.insert(QStringLiteral("Upper"), true);
    object.insert(QStringLiteral("empty"), QJsonArray{});
    object.insert(QStringLiteral("nothing"), QJsonValue::Null);
    const QByteArray expected = "{\n"
                                "  \"Upper\" : true,\n"
                                "  \"empty\" : [],\n"
                                "  \"nothing\" : null,\n"
                                "  \"path\" : \"a\\/b \\\"q\\\" \\\\ \\n\\t\\u0001 \xc3\xa9\",\n"
                                "  \"zeta\" : {\n"
                                "    \"a\" : {},\n"
                                "    \"b\" : [\n"
                                "      1,\n"
                                "      \"x\"\n"
                                "    ]\n"
                                "  }\n"
                                "}";
    EXPECT_EQ(JsonWriter::pretty(object), expected);
    EXPECT_EQ(QJsonDocument::fromJson(JsonWriter::pretty(object)).object(), object);
}

TEST(JsonWriter, CompactFormHasNoWhiteSpace) {
    const QJsonObject object{{QStringLiteral("b"), QJsonArray{1, 2}},
                             {QStringLiteral("a"), QStringLiteral("/")}};
    EXPECT_EQ(JsonWriter::compact(object), QByteArray(R"({"a":"\/","b":[1,2]})"));
}

TEST(JsonWriter, NumbersInShortestExactForm) {
    struct Case {
        QJsonValue value;
        const char* text;
    };
    const Case cases[] = {
        {QJsonValue(qint64(0)), "0"},
        {QJsonValue(qint64(-42)), "-42"},
        {QJsonValue(std::numeric_limits<qint64>::max()), "9223372036854775807"},
        {QJsonValue(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
        {QJsonValue(2.0), "2"},
        {QJsonValue(-0.5), "-0.5"},
        {QJsonValue(0.1), "0.1"},
        {QJsonValue(1e20), "1e+20"},
        {QJsonValue(std::nan("")), "null"},
        {QJsonValue(std::numeric_limits<double>::infinity()), "null"},
    };
    for (const Case& c : cases) {
        const QByteArray text = JsonWriter::compact(QJsonArray{c.value});
        EXPECT_EQ(text, QByteArray("[") + c.text + "]") << c.text;
        // Reading back gives the same number.
        if (std::isfinite(c.value.toDouble())) {
            EXPECT_EQ(QJsonDocument::fromJson(text).array().at(0), c.value) << c.text;
        }
    }
}

TEST(JsonWriter, TextOfEveryKindReadsBackUnchanged) {
    const QString texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("\u00e9\u0800\uffff"),
        QString::fromUcs4(U"\U0001F600 emoji"),
        QString(QChar(0xd800)) + QStringLiteral("lone high"),
        QStringLiteral("lone low") + QString(QChar(0xdc00)),
        QString(QChar(0)) + QStringLiteral("\u001f\u007f"),
    };
    for (const QString& text : texts) {
        const QByteArray written = JsonWriter::compact(QJsonArray{text});
        EXPECT_EQ(QJsonDocument::fromJson(written).array().at(0).toString(), text) << written.toStdString();
    }
    EXPECT_EQ(JsonWriter::compact(QJsonArray{QString(QChar(0xd800))}), QByteArray(R"(["\ud800"])"));
}
