// Keeping file tabs in step with their files: changes made by other programs, conflicts and their
// resolution, files and folders that move or get a new name.

#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/Async/ReleaseOffMainThread.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/LoadedFile.h"
#include "AppLogic/Workspace/MovableKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace orvek {

namespace {

// Compares the files behind open tabs with what the tabs last loaded or saved, and carries out the
// user's choice when the two differ. The coroutines copy the path, do their file work on a worker
// and then look at the tab again through a QPointer, since it can close during the wait. A tab's
// saved mark, disk stamp and disk-changed flag are the shared state: a check sets them, and
// reloading, discarding or keeping the edits settles them. Renames and moves change the tabs'
// paths without reading any file's text.
EditorLanguage languageOfPath(const QString& path) {
    return editorLanguageFromUrl(QUrl::fromLocalFile(path));
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// The path below `newPath` that `key` had below `oldKey`.
QString moved(const QString& key, const QString& oldKey, const QString& newPath) {
    // `key` must begin with `oldKey`, as only the length is used: key /a/old/x.sql, old key /a/old
    // and new path /a/new/ give /a/new/x.sql. When the two keys are equal nothing is appended and
    // the new path itself comes back.
    return QDir::cleanPath(newPath) + key.mid(oldKey.size());
}

// Moves without ever replacing an existing item (plain rename replaces silently).
FileTabResult moveNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The flag makes the test for an existing target and the rename one step in the kernel; a
    // separate test first would leave a gap in which another program could create the target.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    // Kept at once, because the calls that build the message may change errno.
    const int error = errno;
    const QString head = QStringLiteral("“%1” couldn't be renamed to “%2”").arg(fileName(from), fileName(to));
    if (error == EEXIST)
        return std::unexpected(
            FileTabError::system(head + QStringLiteral(" because an item with that name already exists.")));
    if (error == ENOENT)
        return std::unexpected(FileTabError::system(head + QStringLiteral(" because it no longer exists.")));
    return std::unexpected(FileTabError::system(head + QStringLiteral(": ") +
                                                QString::fromLocal8Bit(std::strerror(error)) + u'.'));
}

} // namespace

// Both sides are compared as movable keys, so they have the same form. The pointers are borrowed
// from m_tabs: use them before anything can close a tab.
std::vector<EditorTabModel*> EditorWindowModel::fileTabs(const QString& under) const {
    const QString base = movableKey(under);
    std::vector<EditorTabModel*> out;
    for (const auto& tab : m_tabs)
        if (tab->fileURL() && keyIsUnder(movableKey(*tab->fileURL()), base)) out.push_back(tab.get());
    return out;
}

QCoro::Task<> EditorWindowModel::checkDisk(EditorTabModel& tab) {
    if (!tab.fileURL()) co_return;
    const QString path = *tab.fileURL();
    const std::optional<FileStamp> oldStamp = tab.diskStamp();
    QPointer<EditorWindowModel> self(this);
    QPointer<EditorTabModel> guarded(&tab);
    auto stamping = offMainThread([path] { return FileStamp::of(path); });
    const std::optional<FileStamp> current = co_await stamping;
    if (!current || !guarded) co_return; // a missing file changes nothing
    // An equal stamp spares the read, except for a tab without a saved text, which still needs the
    // file's text to get its mark.
    if (*current == oldStamp && guarded->hasSavedText()) co_return;
    // The file is told from the saved text by its mark, made on the reader's thread with the read.
    auto reading = offMainThread([path] { return LoadedFile::read(path); });
    auto loaded = co_await reading;
    // The text read may be the last share of it: it goes on a worker.
    const auto letGo = qScopeGuard([&] { releaseOffMainThread(std::move(loaded)); });
    // The tab may have been pointed at another file during the read; this text would then belong
    // to the wrong one.
    if (!loaded || !guarded || guarded->fileURL() != path) co_return;
    const SavedMark mark = loaded->mark.value_or(SavedMark::of(loaded->text));
    if (!guarded->hasSavedText() && *current == oldStamp) {
        // Restored with unsaved edits, file as it was: the file is the saved state again.
        guarded->setSavedMark(mark);
        guarded->setFileEncoding(loaded->encoding);
        guarded->setDiskStamp(loaded->stamp);
        co_return;
    }
    // The file was written again with the same text. Taking the new stamp lets the next check stop
    // before the read. It is the stamp that came with the read, not `current`, as the file can
    // change between the two worker jobs.
    if (guarded->savedMark() && guarded->savedMark()->sameText(mark)) {
        guarded->setDiskStamp(loaded->stamp);
        co_return;
    }
    // The file now holds exactly what the tab shows, so even a tab with edits has no conflict and
    // simply counts as saved.
    if (mark.marks(guarded->text())) {
        guarded->setSavedMark(mark, true);
        guarded->setDiskStamp(loaded->stamp);
        co_return;
    }
    if (guarded->isDirty()) {
        // The stamp stays old, so every later check reads again while the conflict lasts.
        guarded->setDiskChanged(true);
        co_return;
    }
    // No unsaved edits are left to lose at this point, so the tab follows the file.
    guarded->replaceText(loaded->text);
    guarded->setSavedMark(mark, true);
    guarded->setFileEncoding(loaded->encoding);
    if (self) self->recordLocalHistory(*guarded, loaded->text, LocalHistoryReason::reloaded);
    guarded->setDiskStamp(loaded->stamp);
}

QCoro::Task<> EditorWindowModel::checkAllFiles() {
    // Tabs can open or close while a check waits, which would upset a loop over m_tabs itself. The
    // loop below runs over this list of guarded pointers and skips those that became null.
    std::vector<QPointer<EditorTabModel>> tabs;
    for (const auto& tab : m_tabs)
        if (tab->fileURL()) tabs.emplace_back(tab.get());
    QPointer<EditorWindowModel> self(this);
    for (const auto& tab : tabs) {
        if (!self) co_return;
        if (!tab) continue;
        auto checking = self->checkDisk(*tab);
        co_await checking;
    }
}

// Takes the file's text whatever the stamps or edits say. A failed read leaves the tab as it was
// and returns the error.
QCoro::Task<FileTabResult> EditorWindowModel::reloadFromDisk(EditorTabModel& tab) {
    if (!tab.fileURL()) co_return FileTabResult{};
    const QString path = *tab.fileURL();
    QPointer<EditorWindowModel> self(this);
    QPointer<EditorTabModel> guarded(&tab);
    auto reading = offMainThread([path] { return LoadedFile::read(path); });
    const auto loaded = co_await reading;
    if (!loaded) co_return std::unexpected(FileTabError::read(loaded.error()));
    if (!guarded) co_return FileTabResult{};
    // Must come before replaceText: afterwards the tab's text is the file's, and the edits being
    // dropped could no longer be handed to the history.
    if (self) self->recordLocalHistory(*guarded, guarded->text(), LocalHistoryReason::auto_);
    guarded->replaceText(loaded->text);
    guarded->adoptFile(path, *loaded);
    if (self) self->recordLocalHistory(*guarded, loaded->text, LocalHistoryReason::reloaded);
    co_return FileTabResult{};
}

// Reads on the calling thread with no wait, so the tab needs no guard here.
void EditorWindowModel::discardEdits(EditorTabModel& tab) {
    if (!tab.fileURL() || !tab.savedMark() || !tab.isDirty()) return;
    // The saved text is the file's, read again: put back only while the file still holds it. A file
    // gone or changed meanwhile is said to be, as any change on disk is, and the edits stay.
    auto loaded = LoadedFile::read(*tab.fileURL());
    if (!loaded || !loaded->mark || !loaded->mark->sameText(*tab.savedMark())) {
        tab.setDiskChanged(true);
        return;
    }
    tab.replaceText(loaded->text);
    tab.setSavedMark(*loaded->mark, true);
    tab.setDiskStamp(loaded->stamp);
}

// Keeps the tab's text and makes the file's present state the one a save compares with. If the
// file went from stamp A to B, the tab now holds B, and writeChecked finds B on disk and writes.
QCoro::Task<> EditorWindowModel::keepMine(EditorTabModel& tab) {
    if (!tab.fileURL()) co_return;
    const QString path = *tab.fileURL();
    QPointer<EditorTabModel> guarded(&tab);
    auto reading = offMainThread([path] { return LoadedFile::read(path); });
    const auto loaded = co_await reading;
    if (!guarded) co_return;
    if (loaded) {
        guarded->setSavedMark(loaded->mark.value_or(SavedMark::of(loaded->text)));
        guarded->setDiskStamp(loaded->stamp);
    } else {
        // With no stamp, a later save writes if the file is missing, but is refused if a file with
        // a different text has appeared there.
        guarded->setSavedMark(std::nullopt);
        guarded->setDiskStamp(std::nullopt);
    }
    // Needed as well as the new stamp, because writeSnapshot refuses to write while this flag is
    // set.
    guarded->setDiskChanged(false);
}

void EditorWindowModel::retargetTabs(const QString& from, const QString& to) {
    const QString oldKey = movableKey(from);
    // fileTabs returns a finished list, so changing the paths in the loop can't alter which tabs
    // are visited.
    for (EditorTabModel* tab : fileTabs(from)) {
        const QString path = moved(movableKey(*tab->fileURL()), oldKey, to);
        tab->setFileURL(path);
        tab->setTitle(fileName(path));
        tab->setLanguage(languageOfPath(path));
    }
    for (const auto& tab : m_tabs) {
        if (!tab->planURL()) continue;
        const QString key = movableKey(*tab->planURL());
        if (!keyIsUnder(key, oldKey)) continue;
        const QString path = moved(key, oldKey, to);
        // A title that differs from the file's name is kept. The test needs the old path, so it
        // comes before setPlanURL.
        if (tab->title() == fileName(*tab->planURL())) tab->setTitle(fileName(path));
        tab->setPlanURL(path);
    }
}

// Uses the same flag as a conflict, so a plain save is refused until the flag is cleared.
void EditorWindowModel::markFilesGone(const QString& under) {
    for (EditorTabModel* tab : fileTabs(under))
        tab->setDiskChanged(true);
}

QCoro::Task<FileTabResult> EditorWindowModel::renameFile(EditorTabModel& tab, QString name) {
    qsizetype start = 0;
    qsizetype end = name.size();
    // Only spaces and tabs at the ends go: “ a b.sql ” becomes “a b.sql”. A blank name leaves
    // start equal to end and is refused below as empty.
    while (start < end && (name[start] == u' ' || name[start] == u'\t'))
        ++start;
    while (end > start && (name[end - 1] == u' ' || name[end - 1] == u'\t'))
        --end;
    const QString trimmed = name.mid(start, end - start);
    if (!tab.fileURL() || trimmed.isEmpty() || trimmed.contains(u'/') || trimmed.contains(u':') ||
        trimmed == QStringLiteral(".") || trimmed == QStringLiteral(".."))
        co_return std::unexpected(FileTabError::system(
            QStringLiteral("This name can't be used for a file. A file name can't be empty, “.” or “..”, "
                           "or contain “/” or “:”.")));
    const QString oldPath = QDir::cleanPath(*tab.fileURL());
    const QString newPath = QFileInfo(oldPath).absolutePath() + u'/' + trimmed;
    // An unchanged name ends here as a success; the move would fail, since the target already
    // exists.
    if (newPath == oldPath) co_return FileTabResult{};
    QPointer<EditorTabModel> guarded(&tab);
    auto moving = offMainThread([oldPath, newPath] { return moveNoReplace(oldPath, newPath); });
    const FileTabResult movedFile = co_await moving;
    if (!movedFile) co_return movedFile;
    // The file keeps its new name even if the tab closed meanwhile. After a failed move the tab
    // still has the old path.
    if (guarded) {
        guarded->setFileURL(newPath);
        guarded->setTitle(trimmed);
    }
    co_return FileTabResult{};
}

} // namespace orvek
