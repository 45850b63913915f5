// The files pane's script folder: its root, cached listings, opening its scripts and creating one.

#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/FileOperations/FileOperations.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/MovableKey.h"
#include "AppLogic/Workspace/TabRef.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvek {

namespace {

// Creates an empty file under the first free name; the create itself never takes an existing item.
std::expected<QString, QString> createUntitled(const QString& folder) {
    // The slash is added only where it is missing, so "/" gives "/Untitled.sql" and "/a" gives
    // "/a/Untitled.sql".
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    for (qint64 n = 1;; ++n) {
        const QString candidate =
            base + (n == 1 ? QStringLiteral("Untitled.sql") : QStringLiteral("Untitled %1.sql").arg(n));
        if (FileOperations::itemExists(candidate)) continue;
        // O_EXCL makes the system refuse a taken name, even a dangling link, with EEXIST; the
        // umask narrows 0666.
        const int fd =
            ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Copied at once, as the calls that build the message may overwrite errno.
        const int error = errno;
        if (error == EEXIST) continue; // taken between the look and the create
        return std::unexpected(QStringLiteral("“%1” couldn't be created in “%2”: %3.")
                                   .arg(QFileInfo(candidate).fileName(), QFileInfo(folder).fileName(),
                                        QString::fromLocal8Bit(std::strerror(error))));
    }
}

} // namespace

// Resets the cached state before its first wait, so observers drop the old folder's entries while
// the new listing is still being read.
QCoro::Task<> EditorWindowModel::openFolder(QString folder) {
    if (m_folderRoot != folder) {
        m_folderRoot = folder;
        Q_EMIT folderRootChanged();
    }
    // Cleared even when the same folder is opened again: loadFolder below is asked without a
    // refresh and would return at once on a listing still held.
    if (!m_folderListings.empty()) {
        m_folderListings.clear();
        Q_EMIT folderListingsChanged();
    }
    if (!m_folderErrors.empty()) {
        m_folderErrors.clear();
        Q_EMIT folderErrorsChanged();
    }
    if (m_sessionStore) (void)m_sessionStore->saveFolder(folder); // a failure only forgets it
    auto loading = loadFolder(folder, false);
    co_await loading;
}

// Sets the root alone and loads no listing. A root already set wins, and a saved folder that is
// gone leaves the root unset.
void EditorWindowModel::restoreFolder() {
    if (m_folderRoot || !m_sessionStore) return;
    const auto saved = m_sessionStore->loadFolder();
    if (!saved || !FileOperations::itemExists(*saved)) return;
    m_folderRoot = *saved;
    Q_EMIT folderRootChanged();
}

// Success replaces the listing and erases the error; failure records the error and leaves an
// earlier listing in place, so both may be held for one folder.
QCoro::Task<> EditorWindowModel::loadFolder(QString folder, bool refresh) {
    const QString key = movableKey(folder);
    if (!refresh && m_folderListings.contains(key)) co_return;
    // The window may be destroyed while the folder is listed, so members are reached through this
    // pointer after the wait.
    QPointer<EditorWindowModel> self(this);
    auto listing = offMainThread([folder] { return FileTree::list(folder, false); });
    auto listed = co_await listing;
    if (!self) co_return;
    if (listed) {
        const auto held = self->m_folderListings.find(key);
        // An equal listing is not announced again; a first one is, even when empty.
        if (held == self->m_folderListings.end() || held->second != *listed) {
            self->m_folderListings[key] = std::move(*listed);
            Q_EMIT self->folderListingsChanged();
        }
        if (self->m_folderErrors.erase(key)) Q_EMIT self->folderErrorsChanged();
        co_return;
    }
    const auto old = self->m_folderErrors.find(key);
    if (old != self->m_folderErrors.end() && old->second == listed.error()) co_return;
    self->m_folderErrors[key] = listed.error();
    Q_EMIT self->folderErrorsChanged();
}

// No value means nothing is cached for the folder; an empty vector means it was listed and held
// nothing.
std::optional<std::vector<FileEntry>> EditorWindowModel::folderEntries(const QString& folder) const {
    const auto it = m_folderListings.find(movableKey(folder));
    if (it == m_folderListings.end()) return std::nullopt;
    return it->second;
}

std::optional<QString> EditorWindowModel::folderError(const QString& folder) const {
    const auto it = m_folderErrors.find(movableKey(folder));
    if (it == m_folderErrors.end()) return std::nullopt;
    return it->second;
}

// Lists the folder anew, past the cache, and opens its scripts one by one. The first that fails
// ends the run with its error; tabs opened before it are not closed here.
QCoro::Task<std::expected<std::vector<EditorTabModel*>, FileTabError>>
EditorWindowModel::openAllSQL(QString folder) {
    QPointer<EditorWindowModel> self(this);
    auto listing = offMainThread([folder] { return FileTree::list(folder, false); });
    auto listed = co_await listing;
    if (!listed) co_return std::unexpected(FileTabError::system(listed.error()));
    std::vector<EditorTabModel*> opened;
    for (const FileEntry& entry : *listed) {
        // "A.SQL" counts too; a folder named "old.sql" does not.
        if (entry.isDirectory || FileTree::extension(entry.name).toLower() != u"sql") continue;
        if (!self) break;
        auto opening = self->openFile(entry.url);
        auto tab = co_await opening;
        if (!tab) co_return std::unexpected(tab.error());
        opened.push_back(tab->tab);
    }
    co_return opened;
}

QCoro::Task<std::expected<TabRef, FileTabError>> EditorWindowModel::newFile(QString folder) {
    QPointer<EditorWindowModel> self(this);
    auto creating = offMainThread([folder] { return createUntitled(folder); });
    auto created = co_await creating;
    if (!created) co_return std::unexpected(FileTabError::system(created.error()));
    // The file is already on disk by now and stays there.
    if (!self) co_return std::unexpected(FileTabError::system(QStringLiteral("The window was closed.")));
    // Only a folder with a cached listing is read again, and with a refresh: otherwise loadFolder
    // would return on the old listing, which lacks the new file.
    if (self->folderEntries(folder)) {
        auto loading = self->loadFolder(folder, true);
        co_await loading;
    }
    if (!self) co_return std::unexpected(FileTabError::system(QStringLiteral("The window was closed.")));
    auto opening = self->openFile(*created);
    auto opened = co_await opening;
    co_return opened;
}

QCoro::Task<> EditorWindowModel::filesRestored(QString under) {
    // Guarded pointers, since a tab may close while another one's check is awaited.
    std::vector<QPointer<EditorTabModel>> tabs;
    for (EditorTabModel* tab : fileTabs(under))
        tabs.emplace_back(tab);
    QPointer<EditorWindowModel> self(this);
    for (const auto& tab : tabs) {
        if (!self) co_return;
        if (!tab) continue;
        // Cleared before the check, so that nothing set during it is wiped.
        tab->setDiskChanged(false);
        auto checking = self->checkDisk(*tab);
        co_await checking;
    }
}

} // namespace orvek
