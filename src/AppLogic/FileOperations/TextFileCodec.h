#pragma once
// Script files to text and back: a byte-order mark decides the encoding, otherwise UTF-8, then
// Windows-1252, then ISO Latin-1. A tab keeps the encoding it read so that saving writes the same
// form (Windows-1252 is written back as UTF-8). Pure; any thread.

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace orvek {

enum class TextFileEncoding { utf8, utf8BOM, utf16LE, utf16BE, windows1252 };

namespace TextFileEncodings {
// "utf8", "utf8BOM", "utf16LE", "utf16BE", "windows1252": the stored form (editor session).
QString rawValue(TextFileEncoding encoding);
// Exactly a raw value, letter case included; none for anything else.
std::optional<TextFileEncoding> fromRawValue(const QString& raw);
} // namespace TextFileEncodings

// The failures of file tabs; only the description is shown.
struct EditorFileError {
    enum class Kind { needsSaveAs, changedOnDisk, unreadable };
    Kind kind = Kind::unreadable;

    static EditorFileError needsSaveAs() { return {Kind::needsSaveAs}; }
    static EditorFileError changedOnDisk() { return {Kind::changedOnDisk}; }
    static EditorFileError unreadable() { return {Kind::unreadable}; }

    QString description() const;
    bool operator==(const EditorFileError&) const = default;
};

struct DecodedText {
    QString text;
    TextFileEncoding encoding = TextFileEncoding::utf8;
    bool operator==(const DecodedText&) const = default;
};

namespace TextFileCodec {
// The mark is never part of the text; after a mark no other encoding is tried. Latin-1 is reported
// as Windows-1252. UTF-16 with an odd number of bytes is unreadable.
std::expected<DecodedText, EditorFileError> decode(const QByteArray& bytes);
// The bytes to write: UTF-8 without mark for utf8 and windows1252; the encoding's mark first for
// the other three.
std::expected<QByteArray, EditorFileError> encode(const QString& text, TextFileEncoding encoding);
} // namespace TextFileCodec

} // namespace orvek
