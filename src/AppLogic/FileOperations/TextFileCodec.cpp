#include "AppLogic/FileOperations/TextFileCodec.h"

#include <QStringDecoder>
#include <QtEndian>

#include <array>

namespace orvek {

QString EditorFileError::description() const {
    switch (kind) {
    case Kind::needsSaveAs:
        return QStringLiteral("Choose where to save this tab.");
    case Kind::changedOnDisk:
        return QStringLiteral(
            "The file changed on disk since it was opened. Reload it or keep your version first.");
    case Kind::unreadable:
        break;
    }
    return QStringLiteral("The file isn't readable text.");
}

namespace TextFileEncodings {

namespace {
constexpr std::array<std::pair<TextFileEncoding, const char16_t*>, 5> names{{
    {TextFileEncoding::utf8, u"utf8"},
    {TextFileEncoding::utf8BOM, u"utf8BOM"},
    {TextFileEncoding::utf16LE, u"utf16LE"},
    {TextFileEncoding::utf16BE, u"utf16BE"},
    {TextFileEncoding::windows1252, u"windows1252"},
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

std::optional<QString> windows1252(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80 || b >= 0xA0) {
            out.append(QChar(char16_t(b)));
            continue;
        }
        const char16_t u = windows1252High[b - 0x80];
        if (u == 0) return std::nullopt;
        out.append(QChar(u));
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

QByteArray utf16Bytes(const QString& text, bool littleEndian) {
    QByteArray out;
    out.reserve(2 + text.size() * 2);
    out.append(littleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
    return out;
}

} // namespace

std::expected<DecodedText, EditorFileError> decode(const QByteArray& bytes) {
    const QByteArrayView all(bytes);
    if (bytes.startsWith("\xFF\xFE")) return utf16(all.sliced(2), true);
    if (bytes.startsWith("\xFE\xFF")) return utf16(all.sliced(2), false);
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = marked ? all.sliced(3) : all;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return DecodedText{std::move(text), marked ? TextFileEncoding::utf8BOM : TextFileEncoding::utf8};
    if (marked) return std::unexpected(EditorFileError::unreadable());
    if (auto cp = windows1252(body)) return DecodedText{*cp, TextFileEncoding::windows1252};
    return DecodedText{QString::fromLatin1(body), TextFileEncoding::windows1252};
}

std::expected<QByteArray, EditorFileError> encode(const QString& text, TextFileEncoding encoding) {
    switch (encoding) {
    case TextFileEncoding::utf8:
    case TextFileEncoding::windows1252:
        return text.toUtf8();
    case TextFileEncoding::utf8BOM:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextFileEncoding::utf16LE:
        return utf16Bytes(text, true);
    case TextFileEncoding::utf16BE:
        return utf16Bytes(text, false);
    }
    return std::unexpected(EditorFileError::unreadable());
}

} // namespace TextFileCodec
} // namespace orvek
