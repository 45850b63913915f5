#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/Workspace/LoadedFile.h"
#include "Persistence/JsonWriter.h"
#include "SQLKit/Text/TextInPlace.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

TEST(TextFileCodec, DecodesByMarkThenUtf8ThenWindows1252) {
    struct Case {
        QByteArray bytes;
        std::optional<DecodedText> expected;
    };
    const Case cases[] = {
        {QByteArray("\xFF\xFE"
                    "a\0\xE9\0",
                    6),
         DecodedText{QStringLiteral("a\u00e9"), TextFileEncoding::utf16LE}},
        {QByteArray("\xFE\xFF\0a\0\xE9", 6),
         DecodedText{QStringLiteral("a\u00e9"), TextFileEncoding::utf16BE}},
        {QByteArray("\xEF\xBB\xBFSELECT 1"),
         DecodedText{QStringLiteral("SELECT 1"), TextFileEncoding::utf8BOM}},
        {QByteArray("caf\xC3\xA9"), DecodedText{QStringLiteral("caf\u00e9"), TextFileEncoding::utf8}},
        {QByteArray("\x80 caf\xE9"),
         DecodedText{QStringLiteral("\u20ac caf\u00e9"), TextFileEncoding::windows1252}},
        // 0x81 is undefined in Windows-1252: read as Latin-1, reported as Windows-1252.
        {QByteArray("\x81\xE9"), DecodedText{QStringLiteral("\u0081\u00e9"), TextFileEncoding::windows1252}},
        {QByteArray("\xFF\xFE"
                    "a",
                    3),
         std::nullopt},
        {QByteArray(), DecodedText{QString(), TextFileEncoding::utf8}},
        // UTF-16 code units are kept as they are: pairs in either order, and a lone half too.
        {QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6),
         DecodedText{QStringLiteral("\U0001F600"), TextFileEncoding::utf16LE}},
        {QByteArray("\xFE\xFF\xD8\x3D\xDE\x00", 6),
         DecodedText{QStringLiteral("\U0001F600"), TextFileEncoding::utf16BE}},
        {QByteArray("\xFF\xFE\x00\xD8"
                    "A\0",
                    6),
         DecodedText{QString(QChar(0xD800)) + u'A', TextFileEncoding::utf16LE}},
        {QByteArray("\xFE\xFF\0A\xDC\x00", 6),
         DecodedText{QStringLiteral("A") + QChar(0xDC00), TextFileEncoding::utf16BE}},
        // UTF-32 is known by its mark before UTF-16 is: FF FE 00 00 begins both.
        {QByteArray("\xFF\xFE\0\0a\0\0\0\xE9\0\0\0\x00\xF6\x01\0", 16),
         DecodedText{QStringLiteral("a\u00e9\U0001F600"), TextFileEncoding::utf32LE}},
        {QByteArray("\0\0\xFE\xFF\0\0\0a\0\0\0\xE9\0\x01\xF6\x00", 16),
         DecodedText{QStringLiteral("a\u00e9\U0001F600"), TextFileEncoding::utf32BE}},
        // A code point past U+10FFFF is no UTF-32.
        {QByteArray("\0\0\xFE\xFF\0\x11\0\0", 8), std::nullopt},
        // Each undefined byte alone reads as Latin-1: the euro sign beside it is still the euro sign.
        {QByteArray("\x80\x81\x8D\x8F\x90\x9D"),
         DecodedText{QStringLiteral("\u20ac\u0081\u008d\u008f\u0090\u009d"), TextFileEncoding::windows1252}},
        // Valid UTF-8 but for one byte: UTF-8, the byte a character of its own.
        {QByteArray("caf\xC3\xA9\xFF"),
         DecodedText{QStringLiteral("caf\u00e9\uEFFF"), TextFileEncoding::utf8StrayBytes}},
        // A NUL is a character like any other.
        {QByteArray("a\0b", 3), DecodedText{QStringLiteral("a") + QChar(0) + u'b', TextFileEncoding::utf8}},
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

namespace orvek {
namespace {

TEST(TextFileCodec, MarksDecideWithoutFallback) {
    struct Case {
        QByteArray bytes;
        std::optional<DecodedText> expected;
    };
    const Case cases[] = {
        {QByteArray("\xFF\xFE", 2), DecodedText{QString(), TextFileEncoding::utf16LE}},
        {QByteArray("\xFE\xFF", 2), DecodedText{QString(), TextFileEncoding::utf16BE}},
        {QByteArray("\xEF\xBB\xBF", 3), DecodedText{QString(), TextFileEncoding::utf8BOM}},
        // FF FE 00 00 is the UTF-32 mark when UTF-32 follows, else the UTF-16 mark and a U+0000.
        {QByteArray("\xFF\xFE\0\0", 4), DecodedText{QString(), TextFileEncoding::utf32LE}},
        {QByteArray("\xFF\xFE\0\0A\0", 6), DecodedText{QString(QChar(0)) + u'A', TextFileEncoding::utf16LE}},
        {QByteArray("\0\0\xFE\xFF", 4), DecodedText{QString(), TextFileEncoding::utf32BE}},
        {QByteArray("\0\0\xFE\xFF\0\0\0", 7), std::nullopt},
        {QByteArray("\0\0\xFE\xFF\0\0\xD8\0", 8), std::nullopt},
        {QByteArray("\xEF\xBB\xBF"
                    "caf\xE9"),
         std::nullopt},
        {QByteArray("caf\xE9"), DecodedText{QStringLiteral("caf\u00e9"), TextFileEncoding::windows1252}},
    };
    for (const auto& c : cases) {
        const auto decoded = TextFileCodec::decode(c.bytes);
        ASSERT_EQ(decoded.has_value(), c.expected.has_value()) << c.bytes.toHex().constData();
        if (decoded) {
            EXPECT_EQ(*decoded, *c.expected) << c.bytes.toHex().constData();
        } else {
            EXPECT_EQ(decoded.error(), EditorFileError::unreadable());
        }
    }
    EXPECT_EQ(EditorFileError::unreadable().description(), QStringLiteral("The file isn't readable text."));
    EXPECT_EQ(EditorFileError::needsSaveAs().description(), QStringLiteral("Choose where to save this tab."));
}

// A long file's UTF-8 decodes into a block with room for typing on both sides, which an editor takes
// as its own; a byte that is no UTF-8, however far in, leaves it UTF-8, with room as well.
TEST(TextFileCodec, ALongUtf8TextComesWithRoomAlsoWithAStrayByte) {
    QByteArray body;
    while (body.size() < (3 << 20))
        body += "SELECT N'caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80' AS greeting; -- line\r\n";
    const QString text = QString::fromUtf8(body);
    for (const bool marked : {false, true}) {
        const auto decoded = TextFileCodec::decode(marked ? "\xEF\xBB\xBF" + body : body);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->encoding, marked ? TextFileEncoding::utf8BOM : TextFileEncoding::utf8);
        EXPECT_EQ(decoded->text, text);
        EXPECT_TRUE(TextInPlace::hasRoom(decoded->text, TextInPlace::typingRoom(text.size())));
    }
    const auto stray = TextFileCodec::decode(body + "\xE9");
    ASSERT_TRUE(stray.has_value());
    EXPECT_EQ(stray->encoding, TextFileEncoding::utf8StrayBytes);
    EXPECT_EQ(stray->text, text + QChar(0xEFE9));
    EXPECT_TRUE(TextInPlace::hasRoom(stray->text, TextInPlace::typingRoom(text.size())));
    EXPECT_EQ(TextFileCodec::encode(stray->text, TextFileEncoding::utf8StrayBytes), body + "\xE9");
}

// A script that is UTF-8 but for a few stray bytes (a Latin-1 "é" another editor pasted in, a byte
// cut from its character) reads as the UTF-8 it is: its characters as themselves, each stray byte
// as a character of its own, written back as that byte; what is typed beside them is written in
// UTF-8. A script in the Windows code page stays in it.
TEST(TextFileCodec, Utf8WithStrayBytesReadsAsUtf8AndWritesBackByteForByte) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TextFileEncoding encoding;
        QString text; // the stray bytes as U+EF00 + the byte
    };
    const Case cases[] = {
        {"one Latin-1 letter among UTF-8 ones", "SELECT N'r\xC3\xA9sum\xC3\xA9', N'caf\xE9';\n",
         TextFileEncoding::utf8StrayBytes, u"SELECT N'r\u00e9sum\u00e9', N'caf\uEFE9';\n"_s},
        {"a character cut short", "-- \xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\n", TextFileEncoding::utf8StrayBytes,
         u"-- \u65e5\u672c\uEFE6\uEF97\n"_s},
        // An overlong "/", half a surrogate pair: five bytes that fit no character.
        {"bytes of every kind UTF-8 refuses", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC0\xAF\xED\xA0\x80",
         TextFileEncoding::utf8StrayBytes, u"\u00e9\u00e9\u00e9\u00e9\u00e9\uEFC0\uEFAF\uEFED\uEFA0\uEF80"_s},
        {"an emoji beside a stray byte", "\xF0\x9F\x98\x80\xFF", TextFileEncoding::utf8StrayBytes,
         u"\U0001F600\uEFFF"_s},
        {"UTF-8 and stray bytes as many", "\xC3\xA9\xE9", TextFileEncoding::utf8StrayBytes,
         u"\u00e9\uEFE9"_s},
        {"a Windows-1252 script", "SELECT 'caf\xE9', '\x80 na\xEFve';\n", TextFileEncoding::windows1252,
         u"SELECT 'caf\u00e9', '\u20ac na\u00efve';\n"_s},
        {"more stray bytes than UTF-8", "\xC3\xA9 caf\xE9 d\xE9j\xE0", TextFileEncoding::windows1252,
         u"\u00c3\u00a9 caf\u00e9 d\u00e9j\u00e0"_s},
        // A character the stray bytes stand as would read back as a byte: the code page keeps it.
        {"a private-use character that would read as a byte", "\xEE\xBF\xA9\xFF",
         TextFileEncoding::windows1252, u"\u00ee\u00bf\u00a9\u00ff"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = TextFileCodec::decode(c.bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->encoding, c.encoding);
        EXPECT_EQ(decoded->text, c.text);
        EXPECT_EQ(TextFileCodec::encode(decoded->text, decoded->encoding), c.bytes);
        const auto strayInText = std::count_if(c.text.begin(), c.text.end(), [](QChar ch) {
            return ch.unicode() >= 0xEF80 && ch.unicode() <= 0xEFFF;
        });
        EXPECT_EQ(TextFileCodec::strayByteCount(decoded->text),
                  c.encoding == TextFileEncoding::utf8StrayBytes ? strayInText : 0);
    }
    // Typed beside the stray byte, é is written as UTF-8; written a piece at a time, the same bytes.
    const auto read = TextFileCodec::decode("caf\xC3\xA9 \xE9");
    ASSERT_TRUE(read.has_value());
    const QString typed = u"\u00e9"_s + read->text;
    EXPECT_EQ(TextFileCodec::encode(typed, read->encoding), QByteArray("\xC3\xA9"
                                                                       "caf\xC3\xA9 \xE9"));
    const auto first = TextFileCodec::encodePiece(QStringView(typed).first(5), read->encoding, true);
    const auto rest = TextFileCodec::encodePiece(QStringView(typed).sliced(5), read->encoding, false);
    ASSERT_TRUE(first && rest);
    EXPECT_EQ(*first + *rest, TextFileCodec::encode(typed, read->encoding));
    // Stored in the session by its name.
    EXPECT_EQ(TextFileEncodings::rawValue(TextFileEncoding::utf8StrayBytes), u"utf8StrayBytes"_s);
    EXPECT_EQ(TextFileEncodings::fromRawValue(u"utf8StrayBytes"_s), TextFileEncoding::utf8StrayBytes);
    EXPECT_EQ(TextFileCodec::encode(QString(), TextFileEncoding::utf8StrayBytes), QByteArray());
}

TEST(TextFileCodec, EncodesEachEncodingAndRoundTrips) {
    struct Case {
        TextFileEncoding encoding;
        QByteArray empty;
        const char* raw;
    };
    const Case cases[] = {
        {TextFileEncoding::utf8, QByteArray(), "utf8"},
        {TextFileEncoding::windows1252, QByteArray(), "windows1252"},
        {TextFileEncoding::utf8BOM, QByteArray("\xEF\xBB\xBF"), "utf8BOM"},
        {TextFileEncoding::utf16LE, QByteArray("\xFF\xFE"), "utf16LE"},
        {TextFileEncoding::utf16BE, QByteArray("\xFE\xFF"), "utf16BE"},
        {TextFileEncoding::utf32LE, QByteArray("\xFF\xFE\0\0", 4), "utf32LE"},
        {TextFileEncoding::utf32BE, QByteArray("\0\0\xFE\xFF", 4), "utf32BE"},
    };
    const QString text = QStringLiteral("SELECT N'caf\u00e9 \U0001F600'\r\n-- \u20ac\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(TextFileCodec::encode(QString(), c.encoding), c.empty);
        EXPECT_EQ(TextFileEncodings::rawValue(c.encoding), QString::fromUtf8(c.raw));
        EXPECT_EQ(TextFileEncodings::fromRawValue(QString::fromUtf8(c.raw)), c.encoding);
        // The code page has no emoji; its own round trip is below.
        if (c.encoding == TextFileEncoding::windows1252) continue;
        const auto bytes = TextFileCodec::encode(text, c.encoding);
        ASSERT_TRUE(bytes.has_value());
        const auto back = TextFileCodec::decode(*bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->text, text);
        EXPECT_EQ(back->encoding, c.encoding);
    }
    EXPECT_EQ(TextFileEncodings::fromRawValue(QStringLiteral("UTF8")), std::nullopt);
    // A text starting with U+FEFF, written without a mark, reads as marked without it.
    const auto marked =
        TextFileCodec::decode(*TextFileCodec::encode(QStringLiteral("\uFEFFx"), TextFileEncoding::utf8));
    EXPECT_EQ(*marked, (DecodedText{QStringLiteral("x"), TextFileEncoding::utf8BOM}));
}

// A file read in the code page is written back in it: every byte read comes back as it was, and a
// character the code page has no byte for is refused rather than written in another encoding.
TEST(TextFileCodec, Windows1252WritesBackByteForByte) {
    QByteArray every(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        every[b] = char(b);
    const auto read = TextFileCodec::decode(every);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->encoding, TextFileEncoding::windows1252);
    EXPECT_EQ(read->text.size(), 256);
    EXPECT_EQ(TextFileCodec::encode(read->text, TextFileEncoding::windows1252), every);

    EXPECT_EQ(TextFileCodec::encode(QStringLiteral("caf\u00e9 \u20ac\u2122"), TextFileEncoding::windows1252),
              QByteArray("caf\xE9 \x80\x99"));
    // U+0080 is no character of the code page (its byte 80 is the euro sign); nor are ł and emoji.
    for (const QString& text :
         {QStringLiteral("\u0080"), QStringLiteral("\u0142"), QStringLiteral("\U0001F600")})
        EXPECT_EQ(TextFileCodec::encode(QStringLiteral("a") + text, TextFileEncoding::windows1252),
                  std::unexpected(EditorFileError::notInEncoding()))
            << text.toStdString();
    EXPECT_FALSE(EditorFileError::notInEncoding().description().isEmpty());
    // Half a surrogate pair has no UTF-32 form.
    EXPECT_EQ(TextFileCodec::encode(QString(QChar(0xD800)), TextFileEncoding::utf32LE),
              std::unexpected(EditorFileError::unreadable()));
}

TEST(FileStampTest, ExactNanosecondTimesThatSurviveTheSessionFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.sql"));
    EXPECT_EQ(FileStamp::of(path), std::nullopt);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SELECT 1");
    f.close();
    const timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const auto stamp = FileStamp::of(path);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, 8);
    EXPECT_EQ(stamp->modified, FileStamp::referenceSeconds(1700000000, 123456789));
    // Through the session file's JSON and back: still equal to a fresh stamp of the same file.
    const QByteArray json = JsonWriter::compact(stamp->toJson());
    const auto back = FileStamp::fromJson(QJsonDocument::fromJson(json).object());
    EXPECT_EQ(back, FileStamp::of(path));
    // A fraction of a second later is another stamp.
    const timespec later[2] = {{1700000000, 124456789}, {1700000000, 124456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
    EXPECT_NE(FileStamp::of(path), stamp);
}

TEST(LoadedFileTest, ReadsThroughLinksAndWritesKeepingModeAndLink) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.sql"));
    const QString link = dir.filePath(QStringLiteral("link.sql"));
    ASSERT_TRUE(writeKeepingFile(QByteArray("\xFF\xFEx\0", 4), target).has_value());
    ::chmod(QFile::encodeName(target).constData(), 0600);
    ASSERT_TRUE(QFile::link(target, link));

    const auto loaded = LoadedFile::read(link);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().toStdString();
    EXPECT_EQ(loaded->text, QStringLiteral("x"));
    EXPECT_EQ(loaded->encoding, TextFileEncoding::utf16LE);
    EXPECT_EQ(loaded->stamp, FileStamp::of(target));

    ASSERT_TRUE(writeKeepingFile("SELECT 2", link).has_value());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile real(target);
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    EXPECT_EQ(real.readAll(), QByteArray("SELECT 2"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    EXPECT_FALSE(LoadedFile::read(dir.filePath(QStringLiteral("missing.sql"))).has_value());
    const QString bad = dir.filePath(QStringLiteral("bad.sql"));
    ASSERT_TRUE(writeKeepingFile(QByteArray("\xEF\xBB\xBF\xFF"), bad).has_value());
    const auto unreadable = LoadedFile::read(bad);
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_EQ(unreadable.error(), QStringLiteral("The file isn't readable text."));
}

} // namespace
} // namespace orvek
