/*
 * Feeds byte strings to TextFileCodec::decode and checks both the text and the encoding it
 * reports.
 */
#include "AppLogic/Workspace/TextFileCodec.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

// Each step is tried only if the one before doesn't apply. A byte order mark settles the matter:
// FF FE followed by a single byte is refused as broken UTF-16 and not tried as Windows-1252. Empty
// input counts as UTF-8.
TEST(TextFileCodec, DecodesByMarkThenUtf8ThenWindows1252) {
    struct Case {
        QByteArray bytes;
        // No value means that decode has to refuse the bytes.
        std::optional<DecodedText> expected;
    };
    // The UTF-16 rows pass their length because they contain zero bytes, where QByteArray would
    // otherwise stop.
    const Case cases[] = {
        {QByteArray("\xFF\xFE"
                    "a\0\xE9\0",
                    6),
         DecodedText{QStringLiteral("a\u00e9"), TextFileEncoding::UTF16LE}},
        {QByteArray("\xFE\xFF\0a\0\xE9", 6),
         DecodedText{QStringLiteral("a\u00e9"), TextFileEncoding::UTF16BE}},
        {QByteArray("\xEF\xBB\xBFSELECT 1"),
         DecodedText{QStringLiteral("SELECT 1"), TextFileEncoding::UTF8BOM}},
        {QByteArray("caf\xC3\xA9"), DecodedText{QStringLiteral("caf\u00e9"), TextFileEncoding::UTF8}},
        {QByteArray("\x80 caf\xE9"),
         DecodedText{QStringLiteral("\u20ac caf\u00e9"), TextFileEncoding::Windows1252}},
        // 0x81 is undefined in Windows-1252: read as Latin-1, reported as Windows-1252.
        {QByteArray("\x81\xE9"), DecodedText{QStringLiteral("\u0081\u00e9"), TextFileEncoding::Windows1252}},
        {QByteArray("\xFF\xFE"
                    "a",
                    3),
         std::nullopt},
        {QByteArray(), DecodedText{QString(), TextFileEncoding::UTF8}},
    };
    for (const auto& c : cases) {
        const auto decoded = TextFileCodec::decode(c.bytes);
        if (!c.expected) {
            EXPECT_FALSE(decoded) << c.bytes.toHex().constData();
            continue;
        }
        ASSERT_TRUE(decoded) << c.bytes.toHex().constData();
        EXPECT_EQ(*decoded, *c.expected) << c.bytes.toHex().constData();
    }
}

} // namespace
} // namespace orvek
