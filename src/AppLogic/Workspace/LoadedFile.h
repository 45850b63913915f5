#pragma once
// One complete read of a script file: its text, the encoding it was in and its stamp; and the write
// that replaces a file in place. Both block: callers run them off the main thread.

#include "AppLogic/FileOperations/FileStamp.h"
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/Workspace/SavedMark.h"
#include "Persistence/AtomicFile.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace orvek {

class ReadProgress;

struct LoadedFile {
    QString text;
    TextFileEncoding encoding = TextFileEncoding::utf8;
    std::optional<FileStamp> stamp; // none when the attributes can't be read
    // Whether the text is well-formed UTF-16 (no half of a pair alone), when known.
    std::optional<bool> wellFormed;
    // The text's mark, made on the reader's thread, when known.
    std::optional<SavedMark> mark;
    bool operator==(const LoadedFile&) const = default;

    // Links resolved; fails with the file system's text, or the codec's for bytes that aren't text.
    // With a progress, the bytes are told as they are read, and a cancel stops the read at its next
    // slice or once the bytes are decoded; what was read is let go of here, off the main thread.
    static std::expected<LoadedFile, QString> read(const QString& path, ReadProgress* progress = nullptr);
};

// Replaces the file atomically. A symbolic link is followed, so the link stays and its target is
// replaced; the old file's permission bits are set on the new one. Fails with the write's text.
std::expected<void, QString> writeKeepingFile(const QByteArray& bytes, const QString& path);
// The same with the bytes coming a slice at a time (AtomicFile::writeSlices).
std::expected<void, QString> writeKeepingFile(const AtomicFile::Slices& slices, const QString& path);

} // namespace orvek
