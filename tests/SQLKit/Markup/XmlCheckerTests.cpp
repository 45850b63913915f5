#include "SQLKit/Markup/XmlChecker.h"
#include <gtest/gtest.h>

using namespace orvek;

TEST(XmlChecker, ReportsLibxml2ErrorNumbersAndPositions) {
    struct Case {
        const char* xml;
        int code; // 0: well formed
        qint64 line;
        qint64 column;
    };
    const Case cases[] = {
        {"<a><b/></a>", 0, 0, 0},
        {"<?xml version='1.0' encoding='UTF-8'?>\n<a>\xC3\xA9</a>", 0, 0, 0},
        {"", 4, 1, 1},
        {"<a>\n<b></a>", 76, 2, 8},
        {"<a x='1' x='2'/>", 42, 1, 15},
        {"<a>&nope;</a>", 26, 1, 10},
    };
    for (const auto& c : cases) {
        const auto error = XmlChecker::check(QByteArray(c.xml));
        if (c.code == 0) {
            EXPECT_FALSE(error.has_value()) << c.xml << " " << error->message.toStdString();
            continue;
        }
        ASSERT_TRUE(error.has_value()) << c.xml;
        EXPECT_EQ(error->code, c.code) << c.xml << " " << error->message.toStdString();
        EXPECT_EQ(error->line, c.line) << c.xml;
        EXPECT_EQ(error->column, c.column) << c.xml;
    }
}

TEST(XmlChecker, NeverExpandsOrFetchesEntities) {
    // Neither the internal entities nor the external ones are ever defined, so every reference is
    // undeclared; nothing is expanded and nothing is read from the disk or the network.
    const char* documents[] = {
        "<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d "
        "'&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]><r>&d;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM 'http://127.0.0.1:9/x'>]><r>&x;</r>",
    };
    for (const char* xml : documents) {
        const auto error = XmlChecker::check(QByteArray(xml));
        ASSERT_TRUE(error.has_value()) << xml;
        EXPECT_EQ(error->code, 26) << xml << " " << error->message.toStdString();
    }
    // An external DTD is never loaded: the document stays well formed without it.
    EXPECT_FALSE(XmlChecker::check("<!DOCTYPE r SYSTEM 'http://127.0.0.1:9/r.dtd'><r/>").has_value());
}
