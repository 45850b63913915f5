#pragma once
// Script files to text and back: a byte-order mark decides the encoding, otherwise UTF-8, UTF-8 with
// a few stray bytes, then Windows-1252. A tab keeps the encoding it read so that saving writes the
// same form: the same mark or none, and the same bytes for the text it did not change. Pure; any
// thread.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <expected>
#include <optional>

namespace orvek {

// utf8StrayBytes: UTF-8 but for bytes that are no part of a UTF-8 character (a Latin-1 "é" pasted
// into a UTF-8 script by another editor); each stands in the text as a character of its own and is
// written back as it was.
enum class TextFileEncoding {
    utf8,
    utf8BOM,
    utf16LE,
    utf16BE,
    windows1252,
    utf32LE,
    utf32BE,
    utf8StrayBytes
};

namespace TextFileEncodings {
// "utf8", "utf8BOM", "utf16LE", "utf16BE", "windows1252", "utf32LE", "utf32BE", "utf8StrayBytes":
// the stored form (editor session).
QString rawValue(TextFileEncoding encoding);
// Exactly a raw value, letter case included; none for anything else.
std::optional<TextFileEncoding> fromRawValue(const QString& raw);
} // namespace TextFileEncodings

// The failures of file tabs; only the description is shown.
struct EditorFileError {
    // notInEncoding: the text holds a character the file's encoding has no bytes for; the file
    // keeps its bytes until the user agrees to another encoding.
    enum class Kind { needsSaveAs, changedOnDisk, unreadable, notInEncoding };
    Kind kind = Kind::unreadable;

    static EditorFileError needsSaveAs() { return {Kind::needsSaveAs}; }
    static EditorFileError changedOnDisk() { return {Kind::changedOnDisk}; }
    static EditorFileError unreadable() { return {Kind::unreadable}; }
    static EditorFileError notInEncoding() { return {Kind::notInEncoding}; }

    QString description() const;
    bool operator==(const EditorFileError&) const = default;
};

struct DecodedText {
    QString text;
    TextFileEncoding encoding = TextFileEncoding::utf8;
    bool operator==(const DecodedText&) const = default;
};

namespace TextFileCodec {
// In a utf8StrayBytes text, the stray byte b (80 to FF) is the private-use character U+EF00 + b
// (U+EF80 to U+EFFF), which the editor shows marked with the byte's number.
constexpr char16_t strayByteBase = 0xEF00;
constexpr bool isStrayByte(char16_t c) {
    return c >= strayByteBase + 0x80 && c <= strayByteBase + 0xFF;
}
// The stray bytes a utf8StrayBytes text holds.
qsizetype strayByteCount(QStringView text);

// Without a mark, bytes that are not all UTF-8 are utf8StrayBytes when their UTF-8 characters
// beyond ASCII are at least as many as the bytes that fit none, and the characters hold none of
// U+EF80 to U+EFFF (which would read back as bytes); otherwise windows1252, whose files have no
// such characters but for a chance pair.
// The mark is never part of the text; after a mark no other encoding is tried, except that FF FE
// 00 00 is the UTF-32 mark only when the rest is UTF-32 (else the UTF-16 mark and a U+0000). The
// UTF-32 marks are tested before the UTF-16 ones. UTF-16 with an odd number of bytes, and UTF-32
// that is not whole code points, is unreadable. The five bytes Windows-1252 leaves undefined are
// read as the Latin-1 characters of the same number, so every byte reads as a character of its own.
std::expected<DecodedText, EditorFileError> decode(const QByteArray& bytes);
// The bytes to write: the encoding's mark first for utf8BOM and the UTF-16 and UTF-32 encodings;
// windows1252 in its own code page, byte for byte as read for the characters decode gave;
// utf8StrayBytes in UTF-8 with each stray byte's character written as that byte.
// notInEncoding when a character has no Windows-1252 byte; unreadable for a UTF-32 text holding
// half a surrogate pair.
std::expected<QByteArray, EditorFileError> encode(QStringView text, TextFileEncoding encoding);
// The bytes of one piece of a text written a piece at a time: as encode, with the mark only for the
// first piece. Pieces cut only between whole characters make, joined, the whole text's bytes.
std::expected<QByteArray, EditorFileError> encodePiece(QStringView piece, TextFileEncoding encoding,
                                                       bool first);
} // namespace TextFileCodec

} // namespace orvek
