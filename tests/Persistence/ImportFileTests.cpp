/*
 * Checks that ImportFile::object accepts bytes only if they fit the limit, parse as a JSON object
 * and carry a whole-number format and the required members, and otherwise gives the reason as its
 * error.
 */
#include "Persistence/ImportFile.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The expected text "1 MB" below depends on this value.
constexpr qsizetype limit = 1024 * 1024;

struct Refused {
    QByteArray bytes;
    QString reason;
};

} // namespace

TEST(ImportFile, RefusesWithTheReason) {
    // The oversized case is all spaces, so the size must be reported ahead of the parse error.
    // "format" is required without being listed, and a null member counts as missing.
    const Refused cases[] = {
        {QByteArray(limit + 1, ' '), u"it is larger than 1 MB."_s},
        {"[1]", u"it doesn't hold a JSON object."_s},
        {R"({"name":"x"})", u"the member \u201Cformat\u201D is missing."_s},
        {R"({"format":1,"name":null})", u"the member \u201Cname\u201D is missing."_s},
        {R"({"format":1.5,"name":"x"})", u"\u201Cformat\u201D isn't a whole number."_s},
        {R"({"format":"1","name":"x"})", u"\u201Cformat\u201D isn't a whole number."_s},
        {R"({"format":1e16,"name":"x"})", u"\u201Cformat\u201D isn't a whole number."_s},
    };
    for (const auto& c : cases) {
        const auto read = ImportFile::object(c.bytes, limit, {u"name"_s});
        ASSERT_FALSE(read.has_value()) << c.bytes.left(40).constData();
        EXPECT_EQ(read.error(), c.reason) << c.bytes.left(40).constData();
    }
}

TEST(ImportFile, ReportsWhereTheJsonBreaks) {
    const auto read = ImportFile::object(R"({"format":1,)", limit, {});
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(read.error().startsWith(u"it isn't valid JSON ("_s)) << read.error().toStdString();
    // The text is 12 bytes long, so the break is reported at its end, where the next member should
    // start.
    EXPECT_TRUE(read.error().endsWith(u" at byte 12)."_s)) << read.error().toStdString();
}

TEST(ImportFile, ReadsAnObjectAtTheLimit) {
    QByteArray bytes = R"({"format":2,"name":"x"})";
    // Trailing spaces are valid JSON: 23 bytes of object plus 1048553 spaces make exactly the
    // limit, which is still accepted.
    bytes += QByteArray(limit - bytes.size(), ' ');
    const auto read = ImportFile::object(bytes, limit, {u"name"_s});
    ASSERT_TRUE(read.has_value()) << read.error().toStdString();
    EXPECT_EQ(read->value(u"format"_s).toInt(), 2);
    EXPECT_EQ(read->value(u"name"_s).toString(), u"x"_s);
}
