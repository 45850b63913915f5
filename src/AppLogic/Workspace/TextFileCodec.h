#pragma once
// Reading a text file whose encoding is not known: byte-order marks first, then UTF-8, then
// Windows-1252, then ISO Latin-1.

#include <QByteArray>
#include <QString>

#include <expected>

namespace orvek {

enum class TextFileEncoding { UTF8, UTF16LE, UTF16BE, Windows1252 };

struct EditorFileError {
    enum class Kind { Unreadable };
    Kind kind = Kind::Unreadable;
    QString description() const { return QStringLiteral("The file isn't readable text."); }
    bool operator==(const EditorFileError&) const = default;
};

struct DecodedText {
    QString text;
    TextFileEncoding encoding = TextFileEncoding::UTF8;
    bool operator==(const DecodedText&) const = default;
};

namespace TextFileCodec {
// Marks FF FE, FE FF and EF BB BF are removed. Latin-1 is reported as Windows-1252. UTF-16 with an
// odd number of bytes is unreadable. Pure.
std::expected<DecodedText, EditorFileError> decode(const QByteArray& bytes);
} // namespace TextFileCodec

} // namespace orvek
