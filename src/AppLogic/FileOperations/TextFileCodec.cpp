#include "AppLogic/FileOperations/TextFileCodec.h"

#include "SQLKit/Text/TextInPlace.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace orvek {

QString EditorFileError::description() const {
    switch (kind) {
    case Kind::needsSaveAs:
        return QStringLiteral("Choose where to save this tab.");
    case Kind::changedOnDisk:
        return QStringLiteral(
            "The file changed on disk since it was opened. Reload it or keep your version first.");
    case Kind::notInEncoding:
        return QStringLiteral("Some of its characters can't be written in the file's encoding.");
    case Kind::unreadable:
        break;
    }
    return QStringLiteral("The file isn't readable text.");
}

namespace TextFileEncodings {

namespace {
constexpr std::array<std::pair<TextFileEncoding, const char16_t*>, 8> names{{
    {TextFileEncoding::utf8, u"utf8"},
    {TextFileEncoding::utf8BOM, u"utf8BOM"},
    {TextFileEncoding::utf16LE, u"utf16LE"},
    {TextFileEncoding::utf16BE, u"utf16BE"},
    {TextFileEncoding::windows1252, u"windows1252"},
    {TextFileEncoding::utf32LE, u"utf32LE"},
    {TextFileEncoding::utf32BE, u"utf32BE"},
    {TextFileEncoding::utf8StrayBytes, u"utf8StrayBytes"},
}};
} // namespace

QString rawValue(TextFileEncoding encoding) {
    for (const auto& [value, name] : names)
        if (value == encoding) return QString::fromUtf16(name);
    return QStringLiteral("utf8");
}

std::optional<TextFileEncoding> fromRawValue(const QString& raw) {
    for (const auto& [value, name] : names)
        if (raw == QStringView(name)) return value;
    return std::nullopt;
}

} // namespace TextFileEncodings

namespace TextFileCodec {

namespace {

// Windows-1252 at 0x80..0x9F; 0 where the code page leaves the byte undefined.
constexpr std::array<char16_t, 32> windows1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The five undefined bytes read as the Latin-1 characters of their numbers, so that no byte is
// refused and each reads as a character no other byte gives: the text writes back byte for byte.
QString windows1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char16_t high = b >= 0x80 && b < 0xA0 ? windows1252High[b - 0x80] : 0;
        *to++ = QChar(high != 0 ? high : char16_t(b));
    }
    return out;
}

std::expected<QByteArray, EditorFileError> windows1252Bytes(QStringView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* to = out.data();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u < 0xA0 && windows1252High[u - 0x80] == 0)) {
            *to++ = char(u);
            continue;
        }
        const auto* at = std::find(windows1252High.begin(), windows1252High.end(), u);
        if (u < 0x100 || at == windows1252High.end())
            return std::unexpected(EditorFileError::notInEncoding());
        *to++ = char(0x80 + (at - windows1252High.begin()));
    }
    return out;
}

// Code unit for code unit, unchecked as an editor keeps what it can't show; in one pass over the
// raw buffers (a copy where the byte order is the machine's), since saved plans and scripts run to
// many megabytes.
std::expected<DecodedText, EditorFileError> utf16(QByteArrayView body, bool littleEndian) {
    if (body.size() % 2 != 0) return std::unexpected(EditorFileError::unreadable());
    QString out(body.size() / 2, Qt::Uninitialized);
    if (littleEndian)
        qFromLittleEndian<char16_t>(body.data(), out.size(), out.data());
    else
        qFromBigEndian<char16_t>(body.data(), out.size(), out.data());
    return DecodedText{std::move(out), littleEndian ? TextFileEncoding::utf16LE : TextFileEncoding::utf16BE};
}

QByteArray utf16Bytes(QStringView text, bool littleEndian, bool mark) {
    QByteArray out;
    out.reserve(2 + text.size() * 2);
    if (mark) out.append(littleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
    return out;
}

char32_t utf32Unit(const char* at, bool littleEndian) {
    return littleEndian ? qFromLittleEndian<quint32>(at) : qFromBigEndian<quint32>(at);
}

// Whole code points only: a value past U+10FFFF or in the surrogate range is no UTF-32 text.
std::optional<QString> utf32(QByteArrayView body, bool littleEndian) {
    if (body.size() % 4 != 0) return std::nullopt;
    QString out;
    out.reserve(body.size() / 4);
    for (qsizetype i = 0; i < body.size(); i += 4) {
        const char32_t u = utf32Unit(body.data() + i, littleEndian);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
        if (QChar::requiresSurrogates(u)) {
            out.append(QChar(QChar::highSurrogate(u)));
            out.append(QChar(QChar::lowSurrogate(u)));
        } else {
            out.append(QChar(char16_t(u)));
        }
    }
    return out;
}

std::expected<QByteArray, EditorFileError> utf32Bytes(QStringView text, bool littleEndian, bool mark) {
    QByteArray out(4 + text.size() * 4, Qt::Uninitialized);
    char* to = out.data();
    const auto put = [&](char32_t u) {
        if (littleEndian)
            qToLittleEndian<quint32>(u, to);
        else
            qToBigEndian<quint32>(u, to);
        to += 4;
    };
    if (mark) put(0xFEFF);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            put(QChar::surrogateToUcs4(c, text.at(++i).unicode()));
        } else if (QChar::isSurrogate(c)) {
            return std::unexpected(EditorFileError::unreadable()); // half a pair has no UTF-32 form
        } else {
            put(c);
        }
    }
    out.truncate(to - out.constData());
    return out;
}

// From this many bytes on, a text comes in a block with room for typing on both sides: an editor
// takes it as its own then, rather than copying all of it into a block with room.
constexpr qsizetype roomFrom = qsizetype(1) << 20;

QString decodedUtf8(QByteArrayView body, bool& failed) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    if (body.size() < roomFrom) {
        QString text = utf8.decode(body);
        failed = utf8.hasError();
        return text;
    }
    const qsizetype units = utf8.requiredSpace(body.size());
    const qsizetype room = TextInPlace::typingRoom(units);
    // Address space only, beyond the units decoded: the room is touched only when typed into.
    QString text(room + units + room, Qt::Uninitialized);
    const QChar* end = utf8.appendToBuffer(text.data() + room, body);
    failed = utf8.hasError();
    text.truncate(end - text.constData());
    text.remove(0, room); // moves the text's start within its block: the room before it stays
    return text;
}

// The length of the well-formed UTF-8 character at `p` (1 for ASCII), or 0 when the byte begins
// none: Unicode's table of well-formed byte sequences, so overlong forms, surrogates and values past
// U+10FFFF fit none.
int utf8Length(const unsigned char* p, qsizetype left) {
    const unsigned char b = p[0];
    if (b < 0x80) return 1;
    const auto follows = [&](int k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return k < left && p[k] >= lo && p[k] <= hi;
    };
    if (b >= 0xC2 && b <= 0xDF) return follows(1) ? 2 : 0;
    if (b == 0xE0) return follows(1, 0xA0) && follows(2) ? 3 : 0;
    if (b == 0xED) return follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0;
    if (b >= 0xE1 && b <= 0xEF) return follows(1) && follows(2) ? 3 : 0;
    if (b == 0xF0) return follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3) return follows(1) && follows(2) && follows(3) ? 4 : 0;
    if (b == 0xF4) return follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
    return 0;
}

char32_t utf8Point(const unsigned char* p, int length) {
    switch (length) {
    case 2:
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3:
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    case 4:
        return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
               (p[3] & 0x3F);
    default:
        return p[0];
    }
}

// Whether bytes that are not all UTF-8 are UTF-8 but for stray bytes: as many characters beyond
// ASCII as bytes that fit none (a Windows-1252 script has next to no such characters: its accented
// letters are single bytes, followed by ASCII), and none that would read back as a stray byte.
bool mostlyUtf8(QByteArrayView body) {
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const qsizetype n = body.size();
    qsizetype characters = 0, stray = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8Length(p + i, n - i);
        if (length == 0) {
            ++stray;
            ++i;
            continue;
        }
        if (length == 3 && isStrayByte(char16_t(utf8Point(p + i, 3)))) return false;
        ++characters;
        i += length;
    }
    return stray > 0 && characters >= stray;
}

// Each UTF-8 character as itself, each stray byte as its private-use character; a long text in a
// block with typing room, as decodedUtf8 gives it.
QString withStrayBytes(QByteArrayView body) {
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const qsizetype n = body.size();
    // A byte gives at most one UTF-16 unit: the four of a character beyond the BMP give two.
    const qsizetype room = n < roomFrom ? 0 : TextInPlace::typingRoom(n);
    QString text(room + n + room, Qt::Uninitialized);
    QChar* to = text.data() + room;
    for (qsizetype i = 0; i < n;) {
        const int length = utf8Length(p + i, n - i);
        if (length == 0) {
            *to++ = QChar(char16_t(strayByteBase + p[i]));
            ++i;
            continue;
        }
        const char32_t point = utf8Point(p + i, length);
        if (QChar::requiresSurrogates(point)) {
            *to++ = QChar(QChar::highSurrogate(point));
            *to++ = QChar(QChar::lowSurrogate(point));
        } else {
            *to++ = QChar(char16_t(point));
        }
        i += length;
    }
    text.truncate(to - text.constData());
    if (room > 0) text.remove(0, room); // moves the text's start within its block: the room stays
    return text;
}

QByteArray strayBytesWritten(QStringView text) {
    QByteArray out;
    out.reserve(text.size() + text.size() / 2);
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isStrayByte(c)) continue;
        out += text.sliced(from, i - from).toUtf8();
        out += char(c - strayByteBase);
        from = i + 1;
    }
    out += text.sliced(from).toUtf8();
    return out;
}

} // namespace

qsizetype strayByteCount(QStringView text) {
    return std::count_if(text.begin(), text.end(), [](QChar c) { return isStrayByte(c.unicode()); });
}

std::expected<DecodedText, EditorFileError> decode(const QByteArray& bytes) {
    const QByteArrayView all(bytes);
    // FF FE 00 00 also begins a UTF-16 text whose first character is U+0000: it is that only when
    // the rest is no UTF-32.
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)))
        if (auto text = utf32(all.sliced(4), true)) return DecodedText{*text, TextFileEncoding::utf32LE};
    if (bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4))) {
        if (auto text = utf32(all.sliced(4), false)) return DecodedText{*text, TextFileEncoding::utf32BE};
        return std::unexpected(EditorFileError::unreadable());
    }
    if (bytes.startsWith("\xFF\xFE")) return utf16(all.sliced(2), true);
    if (bytes.startsWith("\xFE\xFF")) return utf16(all.sliced(2), false);
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = marked ? all.sliced(3) : all;
    bool failed = false;
    QString text = decodedUtf8(body, failed);
    if (!failed)
        return DecodedText{std::move(text), marked ? TextFileEncoding::utf8BOM : TextFileEncoding::utf8};
    if (marked) return std::unexpected(EditorFileError::unreadable());
    text = QString();
    if (mostlyUtf8(body)) return DecodedText{withStrayBytes(body), TextFileEncoding::utf8StrayBytes};
    return DecodedText{windows1252(body), TextFileEncoding::windows1252};
}

std::expected<QByteArray, EditorFileError> encode(QStringView text, TextFileEncoding encoding) {
    return encodePiece(text, encoding, true);
}

std::expected<QByteArray, EditorFileError> encodePiece(QStringView piece, TextFileEncoding encoding,
                                                       bool first) {
    switch (encoding) {
    case TextFileEncoding::utf8:
        return piece.toUtf8();
    case TextFileEncoding::windows1252:
        return windows1252Bytes(piece);
    case TextFileEncoding::utf8StrayBytes:
        return strayBytesWritten(piece);
    case TextFileEncoding::utf8BOM:
        return first ? QByteArray("\xEF\xBB\xBF") + piece.toUtf8() : piece.toUtf8();
    case TextFileEncoding::utf16LE:
        return utf16Bytes(piece, true, first);
    case TextFileEncoding::utf16BE:
        return utf16Bytes(piece, false, first);
    case TextFileEncoding::utf32LE:
        return utf32Bytes(piece, true, first);
    case TextFileEncoding::utf32BE:
        return utf32Bytes(piece, false, first);
    }
    return std::unexpected(EditorFileError::unreadable());
}

} // namespace TextFileCodec
} // namespace orvek
