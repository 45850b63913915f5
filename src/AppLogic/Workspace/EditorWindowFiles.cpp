// Opening script files into tabs and saving tabs to their files without overwriting what another
// program wrote meanwhile.

#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/Async/ReleaseOffMainThread.h"
#include "AppLogic/FileOperations/ReadProgress.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/FileSaveTask.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/LoadedFile.h"
#include "AppLogic/Workspace/MovableKey.h"
#include "AppLogic/Workspace/TabRef.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <qcoro/qcorofuture.h>

namespace orvek {

namespace {

// What the background half of a save gives back: the written file's stamp.
using WriteOutcome = std::expected<std::optional<FileStamp>, FileTabError>;

// How much of a long text is encoded and written at a time.
constexpr qsizetype writeSlice = qsizetype(1) << 20;

// Writes the text in its encoding. A packed text goes a slice at a time, each slice's bytes made
// just before they are written: a long script never stands whole in its encoding beside its text.
std::expected<void, FileTabError> writeEncoded(const QString& path, const PackedText& text,
                                               TextFileEncoding encoding) {
    // A folder deleted since the tab's file was opened or chosen is not made again behind the
    // user's back: the file would land in a folder of its own making, only its owner let in.
    if (const QString folder = QFileInfo(path).absolutePath(); !QFileInfo(folder).isDir())
        return std::unexpected(FileTabError::system(
            QStringLiteral(
                "The folder \u201C%1\u201D no longer exists. Use Save As to save the file elsewhere.")
                .arg(QDir::toNativeSeparators(folder))));
    if (!text.isPacked()) {
        auto bytes = TextFileCodec::encode(text.toString(), encoding);
        if (!bytes) return std::unexpected(FileTabError::of(bytes.error()));
        if (auto written = writeKeepingFile(*bytes, path); !written)
            return std::unexpected(FileTabError::system(written.error()));
        return {};
    }
    qsizetype at = 0;
    QByteArray bytes;
    std::optional<EditorFileError> unencodable;
    const auto next = [&]() -> std::expected<QByteArrayView, QString> {
        if (at >= text.size()) {
            bytes = QByteArray();
            return QByteArrayView();
        }
        const QString slice = text.sliceAt(at, writeSlice);
        auto encoded = TextFileCodec::encodePiece(slice, encoding, at == 0);
        if (!encoded) {
            unencodable = encoded.error();
            return std::unexpected(encoded.error().description());
        }
        at += slice.size();
        bytes = std::move(*encoded);
        return QByteArrayView(bytes);
    };
    if (auto written = writeKeepingFile(next, path); !written) {
        // A character the encoding lacks is the user's to mend, as when the text was encoded whole.
        if (unencodable) return std::unexpected(FileTabError::of(*unencodable));
        return std::unexpected(FileTabError::system(written.error()));
    }
    return {};
}

WriteOutcome writeChecked(const QString& path, const PackedText& text, TextFileEncoding encoding,
                          const std::optional<FileStamp>& expected, const std::optional<SavedMark>& saved) {
    const std::optional<FileStamp> current = FileStamp::of(path);
    if (current && (!expected || *current != *expected)) {
        // The stamp moved: only a change of content is a conflict.
        const auto onDisk = LoadedFile::read(path);
        if (!onDisk) return std::unexpected(FileTabError::of(EditorFileError::changedOnDisk()));
        const bool same = (saved && saved->marks(onDisk->text)) || text == onDisk->text;
        if (!same) return std::unexpected(FileTabError::of(EditorFileError::changedOnDisk()));
    }
    if (auto written = writeEncoded(path, text, encoding); !written) return std::unexpected(written.error());
    return FileStamp::of(path);
}

WriteOutcome writePlain(const QString& path, const QString& text, TextFileEncoding encoding) {
    if (auto written = writeEncoded(path, PackedText(text), encoding); !written)
        return std::unexpected(written.error());
    return FileStamp::of(path);
}

// The text a save writes, made the save's own on its worker: while a share of the editor's text is
// held anywhere (the save under way, or the saved text it leaves), the editor's keys wait, and a key
// that did not would copy the whole text on the main thread before taking the edit.
QString ownCopy(QString text) {
    if (!text.isDetached()) text = QString(text.constData(), text.size());
    return text;
}

// The same, a long one packed: packing writes half the bytes a copy does, so it also lets go of the
// editor's text sooner. The tab keeps none of it: it goes to the local history, and then away.
PackedText ownPacked(QString text) {
    if (text.size() < EditorTabModel::longTextFrom) return PackedText(ownCopy(std::move(text)));
    return PackedText::pack(text);
}

// A write's outcome with the text written, the worker's own copy, its mark, and whether it differs
// from the text saved before: told on the worker, where a pass over a large text holds nobody up.
// And the file as it was before the write and as written, still open, when the local history may
// want them.
struct WrittenText {
    WriteOutcome outcome;
    PackedText text;
    SavedMark mark;
    bool changed = true;
    std::shared_ptr<QFile> before;
    std::shared_ptr<QFile> after;
};

WrittenText written(WriteOutcome outcome, PackedText text, SavedMark mark,
                    const std::optional<SavedMark>& saved = {}) {
    const bool changed = !saved || !saved->sameText(mark);
    return {std::move(outcome), std::move(text), mark, changed, nullptr, nullptr};
}

// The file's text as it is now, kept open for the local history: across the write that replaces it
// (a new file takes its name; the old one stays readable through this), or as the write left it
// (whatever replaces the file later, this reads what the save wrote). The tab needs no copy of either.
std::shared_ptr<QFile> openedBefore(const QString& path) {
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) return nullptr;
    return file;
}

// Writes a snapshot off the main thread, as a tab's save does; the text comes back as the worker's
// own copy, for the local history.
QCoro::Task<WrittenText> writeSnapshot(FileSaveSnapshot snapshot, bool keepBefore = false) {
    if (!snapshot.path)
        co_return WrittenText{std::unexpected(FileTabError::of(EditorFileError::needsSaveAs())),
                              PackedText(snapshot.text),
                              SavedMark{},
                              true,
                              nullptr,
                              nullptr};
    if (snapshot.diskChanged)
        co_return WrittenText{std::unexpected(FileTabError::of(EditorFileError::changedOnDisk())),
                              PackedText(snapshot.text),
                              SavedMark{},
                              true,
                              nullptr,
                              nullptr};
    auto writing = offMainThread([snapshot = std::move(snapshot), keepBefore]() mutable {
        const SavedMark mark = SavedMark::of(snapshot.text);
        PackedText text = ownPacked(std::move(snapshot.text));
        const bool changed = !snapshot.saved || !snapshot.saved->sameText(mark);
        std::shared_ptr<QFile> before = keepBefore && changed ? openedBefore(*snapshot.path) : nullptr;
        WriteOutcome outcome =
            writeChecked(*snapshot.path, text, snapshot.encoding, snapshot.expected, snapshot.saved);
        WrittenText done = written(std::move(outcome), std::move(text), mark, snapshot.saved);
        if (done.outcome) {
            done.before = std::move(before);
            // A long text written as UTF-8 goes to the history from the file it was written to, the
            // file just made and no other: the copy made for the write goes with the write.
            if (keepBefore && done.text.size() >= EditorTabModel::longTextFrom &&
                (snapshot.encoding == TextFileEncoding::utf8 ||
                 snapshot.encoding == TextFileEncoding::utf8BOM))
                done.after = openedBefore(*snapshot.path);
        }
        return done;
    });
    co_return co_await writing;
}

} // namespace

FileSaveSnapshot saveSnapshot(const EditorTabModel& tab) {
    return FileSaveSnapshot{tab.fileURL(),   tab.text(),      tab.fileEncoding(),
                            tab.diskStamp(), tab.savedMark(), tab.diskChanged()};
}

EditorTabModel* EditorWindowModel::tabForFile(const QString& path) const {
    const QString key = movableKey(path);
    for (const auto& tab : m_tabs)
        if (tab->fileURL() && movableKey(*tab->fileURL()) == key) return tab.get();
    return nullptr;
}

QCoro::Task<std::expected<TabRef, FileTabError>> EditorWindowModel::openFile(QString path) {
    auto opening = openFile(std::move(path), nullptr);
    co_return co_await std::move(opening);
}

QCoro::Task<std::expected<TabRef, FileTabError>>
EditorWindowModel::openFile(QString path, std::shared_ptr<ReadProgress> progress) {
    restoreSession();
    if (EditorTabModel* open = tabForFile(path)) {
        setSelectedTabID(open->id());
        co_return TabRef(open);
    }
    QPointer<EditorWindowModel> self(this);
    auto reading = offMainThread([path, progress] { return LoadedFile::read(path, progress.get()); });
    auto loaded = co_await reading;
    if (progress && progress->isCancelled()) {
        // Called off after the read was through: what it read goes where it would have, unseen.
        if (loaded) releaseOffMainThread(std::move(*loaded));
        co_return std::unexpected(FileTabError::cancelledByUser());
    }
    if (!loaded) co_return std::unexpected(FileTabError::read(loaded.error()));
    if (!self) co_return std::unexpected(FileTabError::system(QStringLiteral("The window was closed.")));
    if (EditorTabModel* open = self->tabForFile(path)) {
        self->setSelectedTabID(open->id());
        co_return TabRef(open);
    }
    auto tab = std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::query,
                                                QFileInfo(path).fileName(), loaded->text, std::nullopt,
                                                std::nullopt);
    tab->adoptFile(path, *loaded);
    EditorTabModel* previous = self->selectedTab();
    std::optional<QUuid> connectionID;
    std::optional<QString> database;
    if (previous && previous->connectionID()) {
        connectionID = previous->connectionID();
        database = previous->database();
    }
    EditorTabModel* added = self->adopt(std::move(tab));
    if (added->language() == EditorLanguage::sql) {
        if (!connectionID) {
            const auto saved = self->connections();
            if (!saved.empty()) connectionID = saved.front().id;
        }
        if (connectionID) self->attachConnection(connectionID, database, *added);
    }
    co_return TabRef(added);
}

EditorTabModel* EditorWindowModel::openText(const QString& text, EditorLanguage language,
                                            const QString& title) {
    auto tab = std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::query, title, text,
                                                std::nullopt, std::nullopt);
    tab->setLanguage(language);
    return adopt(std::move(tab));
}

std::vector<EditorTabModel*> EditorWindowModel::dirtyTabs() const {
    std::vector<EditorTabModel*> out;
    for (const auto& tab : m_tabs)
        if (tab->isDirty()) out.push_back(tab.get());
    return out;
}

QCoro::Task<FileTabResult> EditorWindowModel::save(EditorTabModel& tab) {
    QPointer<EditorWindowModel> self(this);
    QPointer<EditorTabModel> guarded(&tab);
    const std::shared_ptr<FileSaveTask> previous = tab.saveTask;
    auto promise = std::make_shared<QPromise<FileTabResult>>();
    auto mine = std::make_shared<FileSaveTask>(
        FileSaveTask{promise->future(), previous ? previous->chain : std::make_shared<FileSaveChain>()});
    promise->start();
    tab.saveTask = mine;
    if (previous) co_await previous->done; // its outcome is its own caller's
    FileTabResult result;
    if (self && guarded) {
        auto writing = self->writeTab(*guarded, mine->chain);
        result = co_await writing;
    } else if (std::optional<FileSaveSnapshot> closed = mine->chain->closed) {
        // The tab closed before this save's turn: closing cancels no save, so its last text is written.
        if (const auto& written = mine->chain->written) {
            closed->expected = written->first;
            closed->saved = written->second;
        }
        auto writing = writeSnapshot(std::move(*closed));
        closed.reset();
        const WrittenText done = co_await writing;
        const WriteOutcome& outcome = done.outcome;
        if (outcome)
            mine->chain->written = std::pair{*outcome, done.mark};
        else
            result = std::unexpected(outcome.error());
    } else {
        // Never a success that wrote nothing.
        result =
            std::unexpected(FileTabError::system(QStringLiteral("The tab closed before it could be saved.")));
    }
    promise->addResult(result);
    promise->finish();
    if (guarded && guarded->saveTask == mine) guarded->saveTask.reset();
    co_return result;
}

QCoro::Task<FileTabResult> EditorWindowModel::writeTab(EditorTabModel& tab,
                                                       std::shared_ptr<FileSaveChain> chain) {
    const quint64 snapshotID = tab.beginSaveSnapshot();
    FileSaveSnapshot snapshot = saveSnapshot(tab);
    const std::optional<SavedMark> before = snapshot.saved;
    const TextFileEncoding encoding = snapshot.encoding;
    QPointer<EditorWindowModel> self(this);
    QPointer<EditorTabModel> guarded(&tab);
    // The snapshot goes whole to the worker: nothing here keeps a share of the editor's text.
    auto writing = writeSnapshot(std::move(snapshot), before && m_localHistory && tab.kind().isQuery());
    WrittenText done = co_await writing;
    // What this save holds of the text written may be its last share.
    const auto letGo = qScopeGuard([&] { releaseOffMainThread(std::move(done)); });
    const WriteOutcome& outcome = done.outcome;
    const PackedText& text = done.text;
    if (!outcome) {
        if (guarded && outcome.error().is(EditorFileError::Kind::changedOnDisk))
            guarded->setDiskChanged(true);
        co_return std::unexpected(outcome.error());
    }
    chain->written = std::pair{*outcome, done.mark};
    if (guarded) {
        // The text written, not the tab's text now: typing during the save leaves the tab dirty.
        // Unchanged only against the saved text the worker compared with, if the tab still has it.
        const bool same =
            !done.changed && before && guarded->savedMark() && guarded->savedMark()->sameText(*before);
        guarded->takeSavedText(done.mark, !same, snapshotID);
        guarded->setDiskStamp(*outcome);
        guarded->setDiskChanged(false);
        if (self) {
            // The file as it was before this save (as opened, on the first save) is kept first, so
            // the text on disk before the user's edits can be brought back; the store skips it
            // when it is already the latest version. It is read from the file replaced.
            if (done.before && done.changed)
                self->recordLocalHistoryFromFile(*guarded, std::move(done.before), encoding,
                                                 LocalHistoryReason::auto_);
            if (done.after)
                self->recordLocalHistoryFromFile(*guarded, std::move(done.after), encoding,
                                                 LocalHistoryReason::saved);
            else
                self->recordLocalHistory(*guarded, text, LocalHistoryReason::saved);
        }
    }
    co_return FileTabResult{};
}

QCoro::Task<FileTabResult> EditorWindowModel::saveAs(EditorTabModel& tab, QString path) {
    const TextFileEncoding encoding = tab.fileURL() ? tab.fileEncoding() : TextFileEncoding::utf8;
    QPointer<EditorWindowModel> self(this);
    QPointer<EditorTabModel> guarded(&tab);
    const quint64 snapshotID = tab.beginSaveSnapshot();
    auto writing = offMainThread([path, text = tab.text(), encoding]() mutable {
        text = ownCopy(std::move(text));
        WriteOutcome outcome = writePlain(path, text, encoding);
        const SavedMark mark = SavedMark::of(text);
        return written(std::move(outcome), PackedText(std::move(text)), mark);
    });
    const WrittenText done = co_await writing;
    const WriteOutcome& outcome = done.outcome;
    const QString text = done.text.toString(); // held as a string: the string itself
    if (!outcome) co_return std::unexpected(outcome.error());
    if (guarded) {
        guarded->adoptFile(path, LoadedFile{text, encoding, *outcome, done.mark.wellFormed, done.mark});
        // The text written is the snapshot's: the edits since it tell how the tab stands against it.
        guarded->takeSavedText(done.mark, false, snapshotID);
        if (self) self->recordLocalHistory(*guarded, text, LocalHistoryReason::saved);
    }
    co_return FileTabResult{};
}

} // namespace orvek
