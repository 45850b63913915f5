#pragma once
// A failure of a file tab's open, save, reload or rename: one of the tab's own failures, or the
// file system's text for any other.

#include "AppLogic/FileOperations/FileStamp.h"
#include "AppLogic/FileOperations/TextFileCodec.h"

#include <QFuture>
#include <QString>

#include <expected>
#include <memory>
#include <optional>
#include <utility>

namespace orvek {

class EditorTabModel;

// A tab handed back by an asynchronous operation; a null tab means none. The constructor is
// explicit so that a null pointer never turns into a result of its own accord.
struct TabRef {
    TabRef() = default;
    explicit TabRef(EditorTabModel* tab)
        : tab(tab) {}
    EditorTabModel* tab = nullptr;
    bool operator==(const TabRef&) const = default;
};

struct FileTabError {
    std::optional<EditorFileError> fileError; // none: a failure of the file system
    QString text;

    static FileTabError of(EditorFileError error) { return {error, error.description()}; }
    // The text of a read: the codec's own refusal becomes `unreadable`.
    static FileTabError read(QString text) {
        if (text == EditorFileError::unreadable().description()) return of(EditorFileError::unreadable());
        return {std::nullopt, std::move(text)};
    }
    static FileTabError system(QString text) { return {std::nullopt, std::move(text)}; }

    bool is(EditorFileError::Kind kind) const { return fileError && fileError->kind == kind; }
    const QString& description() const { return text; }
    bool operator==(const FileTabError&) const = default;
};

using FileTabResult = std::expected<void, FileTabError>;

// What a save of a tab writes: the tab's file, text and encoding, and what it last knew of the disk.
struct FileSaveSnapshot {
    std::optional<QString> path; // none: the tab has no file yet
    QString text;
    TextFileEncoding encoding = TextFileEncoding::utf8;
    std::optional<FileStamp> expected; // the stamp the file had when the tab last read or wrote it
    std::optional<QString> saved;      // the text the tab last read or wrote
    bool diskChanged = false;
};

// The tab's save as of now.
FileSaveSnapshot saveSnapshot(const EditorTabModel& tab);

// Shared by the queued saves of one tab. Closing the tab doesn't cancel them: a save whose turn comes
// after the close writes what the tab held when it closed.
struct FileSaveChain {
    std::optional<FileSaveSnapshot> closed;
    // The stamp and text of the chain's last write, which a closed tab could no longer take in.
    std::optional<std::pair<std::optional<FileStamp>, QString>> written;
};

// A tab's latest save; later saves wait for it to end, whatever its outcome.
struct FileSaveTask {
    QFuture<FileTabResult> done;
    std::shared_ptr<FileSaveChain> chain = std::make_shared<FileSaveChain>();
};

} // namespace orvek
