#pragma once
// A tab's save: what it writes, the chain its queued saves share and the save that runs now.

#include "AppLogic/FileOperations/FileStamp.h"
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/SavedMark.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace orvek {

class EditorTabModel;

// What a save of a tab writes: the tab's file, text and encoding, and what it last knew of the disk.
struct FileSaveSnapshot {
    std::optional<QString> path; // none: the tab has no file yet
    QString text;
    TextFileEncoding encoding = TextFileEncoding::utf8;
    std::optional<FileStamp> expected; // the stamp the file had when the tab last read or wrote it
    std::optional<SavedMark> saved;    // the mark of the text the tab last read or wrote
    bool diskChanged = false;
};

// The tab's save as of now.
FileSaveSnapshot saveSnapshot(const EditorTabModel& tab);

// Shared by the queued saves of one tab. Closing the tab doesn't cancel them: a save whose turn comes
// after the close writes what the tab held when it closed.
struct FileSaveChain {
    std::optional<FileSaveSnapshot> closed;
    // The stamp and mark of the chain's last write, which a closed tab could no longer take in.
    std::optional<std::pair<std::optional<FileStamp>, SavedMark>> written;
};

// A tab's latest save; later saves wait for it to end, whatever its outcome.
struct FileSaveTask {
    QFuture<FileTabResult> done;
    std::shared_ptr<FileSaveChain> chain = std::make_shared<FileSaveChain>();
};

} // namespace orvek
