#pragma once
// The errors of the Files pane's file operations, each with its user text. Names appear between
// typographic quotes.

#include <QString>

#include <variant>

namespace orvek {

struct FileNameProblem {
    enum class Kind { invalidCharacter, reserved, exists, notAFolder, empty, tooLong };
    Kind kind = Kind::empty;
    QString payload; // the character or the name, where the kind carries one
    QString text() const;
    bool operator==(const FileNameProblem&) const = default;
};

struct FileTransferError {
    enum class Kind { intoItself, replacesItsOwnFolder };
    Kind kind = Kind::intoItself;
    QString name;
    QString text() const;
    bool operator==(const FileTransferError&) const = default;
};

struct FileUndoError {
    enum class Kind { changed, missing, occupied, trashEmptied, nothingToUndo };
    Kind kind = Kind::nothingToUndo;
    QString name;
    QString text() const;
    bool operator==(const FileUndoError&) const = default;
};

// A failure of the file system itself, with the system's reason.
struct FileSystemError {
    int code = 0; // errno
    QString message;
    QString text() const { return message; }
    bool operator==(const FileSystemError&) const = default;
};

using FileOperationError = std::variant<FileNameProblem, FileTransferError, FileUndoError, FileSystemError>;

QString errorText(const FileOperationError& error);

} // namespace orvek
