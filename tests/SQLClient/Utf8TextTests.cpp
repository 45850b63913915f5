#include "SQLClient/Utf8Text.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace orvek;

namespace {

// The fast decoder's text, or null when it leaves the bytes to Qt; its room is exactly the bytes'
// count, as a reader gives it.
std::optional<QString> decoded(const std::string& bytes) {
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* begin = reinterpret_cast<char16_t*>(out.data());
    const char16_t* end = Utf8Text::decodeWellFormed(bytes.data(), qsizetype(bytes.size()), begin);
    if (!end) return std::nullopt;
    out.resize(end - begin);
    return out;
}

QString hex(const std::string& bytes) {
    QString text;
    for (unsigned char b : bytes)
        text += QString::number(b, 16) + u' ';
    return text;
}

} // namespace

// Well-formed text, ASCII runs of every length around the sixteen and eight bytes taken at once, is
// decoded as Qt decodes it; what Qt treats specially is left to it.
TEST(Utf8Text, WellFormedTextIsDecodedAndTheRestLeftToQt) {
    struct Case {
        std::string bytes;
        bool decoded;
    };
    std::vector<Case> cases = {
        {"", true},
        {"customer name number 7", true},
        {"customer name number 7 \xc3\xa9", true},
        {std::string("nul\0inside", 10), true},
        {"\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xef\xbf\xbd \xf0\x90\x80\x80 \xf4\x8f\xbf\xbd", true},
        {"\xe2\x98\x83\xf0\x9d\x84\x9e\xe4\xb8\x80", true},
        {"\xed\x9f\xbf \xee\x80\x80", true}, // either side of the surrogates
        {"\xef\xbb\xbf"
         "after a byte order mark",
         false},
        {"inner \xef\xbb\xbf mark", false},
        {"\xef\xb7\x90", false}, // noncharacters
        {"\xef\xbf\xbe", false},
        {"\xf0\x9f\xbf\xbf", false},
        {"\xc0\x80", false}, // overlong forms
        {"\xc1\xbf", false},
        {"\xe0\x9f\xbf", false},
        {"\xf0\x8f\xbf\xbf", false},
        {"\xed\xa0\x80", false}, // a surrogate
        {"\xf4\x90\x80\x80", false},
        {"\xf5\x80\x80\x80", false},
        {"\xff", false},
        {"\x80", false},
        {"truncated \xc3", false},
        {"truncated \xe2\x98", false},
        {"truncated \xf0\x9d\x84", false},
        {"broken \xe2\x28\xa1", false},
    };
    for (std::size_t ascii = 0; ascii <= 40; ++ascii) {
        const std::string run(ascii, 'k');
        cases.push_back({run, true});
        cases.push_back({run + "\xc3\xa9" + run, true});
        cases.push_back({"\xf0\x9f\x98\x80" + run + "\xe2\x82\xac", true});
        cases.push_back({run + "\xff" + run, false});
        cases.push_back({run + "\xe2\x82", false});
    }
    for (const Case& c : cases) {
        const auto text = decoded(c.bytes);
        ASSERT_EQ(text.has_value(), c.decoded) << hex(c.bytes).toStdString();
        if (text) {
            ASSERT_EQ(*text, QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size())))
                << hex(c.bytes).toStdString();
        }
    }
}

// Random texts from ASCII runs, well-formed sequences of every length, and stray, cut and overlong
// bytes: whatever is decoded equals Qt's text.
TEST(Utf8Text, RandomTextsEqualQtsDecoding) {
    const std::string pieces[] = {"a",
                                  "Z",
                                  " ",
                                  std::string(1, '\0'),
                                  "\xc3\xa9",
                                  "\xd0\x96",
                                  "\xe2\x82\xac",
                                  "\xe4\xb8\x80",
                                  "\xf0\x9f\x98\x80",
                                  "\xf4\x8f\xbf\xbf",
                                  "\xef\xbb\xbf",
                                  "\xc3",
                                  "\xe2\x82",
                                  "\x80",
                                  "\xbf",
                                  "\xff",
                                  "\xed\xa0\x80",
                                  "\xc0\xaf",
                                  "a longer run of ascii text"};
    std::mt19937 random(20261215);
    int decodedCount = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string bytes;
        const int count = int(random() % 12);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % std::size(pieces)];
        const auto text = decoded(bytes);
        if (!text) continue;
        ++decodedCount;
        ASSERT_EQ(*text, QString::fromUtf8(bytes.data(), qsizetype(bytes.size())))
            << hex(bytes).toStdString();
    }
    EXPECT_GT(decodedCount, 10000);
}
