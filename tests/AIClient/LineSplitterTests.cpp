#include "AIClient/LineSplitter.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every way of cutting the bytes into two chunks gives the same lines.
QStringList splitAll(const QByteArray& bytes, qsizetype cut) {
    LineSplitter splitter;
    QStringList lines = splitter.feed(bytes.left(cut));
    lines += splitter.feed(bytes.mid(cut));
    if (auto last = splitter.finish()) lines.append(*last);
    return lines;
}

} // namespace

TEST(LineSplitter, EveryTerminatorAndEveryCut) {
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"a\nb\n", {u"a"_s, u"b"_s}},
        {"a\r\nb", {u"a"_s, u"b"_s}},
        {"a\rb\r\rc", {u"a"_s, u"b"_s, QString(), u"c"_s}},
        {"a\r\n\r\nb", {u"a"_s, QString(), u"b"_s}},
        {"a\xC2\x85"
         "b",
         {u"a"_s, u"b"_s}},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c",
         {u"a"_s, u"b"_s, u"c"_s}},
        // Characters that only share a lead byte with a terminator stay in the line.
        {"\xC3\xA9t\xC3\xA9\n\xE2\x82\xAC",
         {QString::fromUtf8("\xC3\xA9t\xC3\xA9"), QString::fromUtf8("\xE2\x82\xAC")}},
        {"data: {\"x\":\"\xF0\x9F\x98\x80\"}\n", {QString::fromUtf8("data: {\"x\":\"\xF0\x9F\x98\x80\"}")}},
        // A lead byte that begins no character ends nowhere: the LF after it still ends the line.
        {"\xE2\n", {QString::fromUtf8("\xE2")}},
        {"\xC2\nb", {QString::fromUtf8("\xC2"), u"b"_s}},
        {"a\xE2\x80\nb", {QString::fromUtf8("a\xE2\x80"), u"b"_s}},
        {"a\xE2\x80", {QString::fromUtf8("a\xE2\x80")}},
        {"", {}},
        {"\n", {QString()}},
    };
    for (const auto& c : cases) {
        for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(splitAll(c.bytes, cut), c.lines) << c.bytes.toStdString() << " cut at " << cut;
    }
}

TEST(LineSplitter, ByteByByte) {
    const QByteArray bytes = "one\r\ntwo\xE2\x80\xA8th\xC3\xA9ree\rfour";
    LineSplitter splitter;
    QStringList lines;
    for (char byte : bytes)
        lines += splitter.feed(QByteArray(1, byte));
    if (auto last = splitter.finish()) lines.append(*last);
    EXPECT_EQ(lines, (QStringList{u"one"_s, u"two"_s, QString::fromUtf8("th\xC3\xA9ree"), u"four"_s}));
}
