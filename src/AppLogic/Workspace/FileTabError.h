#pragma once
// A failure of a file tab's open, save, reload or rename: one of the tab's own failures, or the
// file system's text for any other.

#include "AppLogic/FileOperations/TextFileCodec.h"

#include <QString>

#include <expected>
#include <optional>
#include <utility>

namespace orvek {

struct FileTabError {
    std::optional<EditorFileError> fileError; // none: a failure of the file system
    QString text;
    bool cancelled = false; // the user called the open off: nothing to tell them

    static FileTabError of(EditorFileError error) { return {error, error.description()}; }
    // The text of a read: the codec's own refusal becomes `unreadable`.
    static FileTabError read(QString text) {
        if (text == EditorFileError::unreadable().description()) return of(EditorFileError::unreadable());
        return {std::nullopt, std::move(text)};
    }
    static FileTabError system(QString text) { return {std::nullopt, std::move(text)}; }
    static FileTabError cancelledByUser() {
        return {std::nullopt, QStringLiteral("The file was not opened: the read was cancelled."), true};
    }

    bool is(EditorFileError::Kind kind) const { return fileError && fileError->kind == kind; }
    const QString& description() const { return text; }
    bool operator==(const FileTabError&) const = default;
};

using FileTabResult = std::expected<void, FileTabError>;

} // namespace orvek
