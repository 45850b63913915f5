#include "AppLogic/FileTreeModel/FileTreeModel.h"

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/FileTreeModel/FolderWatcher.h"
#include "AppLogic/Workspace/FileTabs.h"
#include "Persistence/UserDefaults.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString FileTreeModel::pathKey(const QString& url) {
    QString path = url;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString FileTreeModel::showHiddenKey() {
    return u"filesShowHidden"_s;
}
QString FileTreeModel::confirmTrashKey() {
    return u"filesConfirmTrash"_s;
}

FileTreeModel::FileTreeModel(FileTabs& editor, std::shared_ptr<FileOperations> operations,
                             std::shared_ptr<UserDefaults> defaults, std::shared_ptr<TimeSource> time,
                             bool watchFolders, QObject* parent)
    : QObject(parent)
    , m_editor(editor)
    , m_operations(operations ? std::move(operations) : std::make_shared<FileOperations>())
    , m_defaults(std::move(defaults))
    , m_time(std::move(time)) {
    if (m_defaults) {
        m_showHidden = m_defaults->boolean(showHiddenKey()).value_or(false);
        m_confirmTrash = m_defaults->boolean(confirmTrashKey()).value_or(true);
    }
    if (watchFolders) {
        QPointer<FileTreeModel> self(this);
        m_watcher = new FolderWatcher(
            [self](const QString& path) {
                if (self) self->folderChanged(path);
            },
            this);
    }
}

FileTreeModel::~FileTreeModel() {
    if (m_cancelPendingRefresh) m_cancelPendingRefresh();
    if (m_cancelToast) m_cancelToast();
}

// --- Tree.

QCoro::Task<> FileTreeModel::rootChanged() {
    QPointer<FileTreeModel> self(this);
    const std::optional<QString> now =
        m_editor.folderRoot() ? std::optional(pathKey(*m_editor.folderRoot())) : std::nullopt;
    if (now == m_root) {
        if (!m_root || m_listings.contains(*m_root)) co_return;
    }
    m_root = now;
    m_listings.clear();
    m_errors.clear();
    m_expanded.clear();
    m_selection.clear();
    m_edit.reset();
    Q_EMIT rootChangedSignal();
    Q_EMIT listingsChanged();
    Q_EMIT expandedChanged();
    Q_EMIT selectionChanged();
    Q_EMIT editChanged();
    if (m_root) {
        auto loading = load(*m_root);
        co_await std::move(loading);
        if (!self) co_return;
    }
    rearm();
}

QCoro::Task<> FileTreeModel::load(QString folder) {
    QPointer<FileTreeModel> self(this);
    const bool showHidden = m_showHidden;
    const QString key = pathKey(folder);
    auto future = QtConcurrent::run([key, showHidden] { return FileTree::list(key, showHidden); });
    auto listed = co_await std::move(future);
    if (!self) co_return;
    if (listed) {
        self->m_listings.insert(key, std::move(*listed));
        self->m_errors.remove(key);
    } else {
        self->m_listings.remove(key);
        self->m_errors.insert(key, listed.error());
    }
    Q_EMIT self->listingsChanged();
}

std::optional<std::vector<FileEntry>> FileTreeModel::entries(const QString& folder) const {
    const auto it = m_listings.find(pathKey(folder));
    if (it == m_listings.end()) return std::nullopt;
    return *it;
}

QCoro::Task<> FileTreeModel::refresh(std::optional<QSet<QString>> only) {
    QPointer<FileTreeModel> self(this);
    if (!m_root) co_return;
    QSet<QString> expanded;
    for (const QString& path : std::as_const(m_expanded))
        if (QFileInfo(path).isDir()) expanded.insert(path);
    QSet<QString> selection;
    for (const QString& path : std::as_const(m_selection))
        if (FileOperations::itemExists(path)) selection.insert(path);
    if (expanded != m_expanded) {
        m_expanded = expanded;
        Q_EMIT expandedChanged();
    }
    setSelection(selection);
    QSet<QString> folders = expanded;
    folders.insert(*m_root);
    if (only) {
        QSet<QString> wanted;
        for (const QString& path : *only)
            wanted.insert(pathKey(path));
        folders.intersect(wanted);
    } else {
        for (auto it = m_listings.begin(); it != m_listings.end();) {
            if (!folders.contains(it.key()))
                it = m_listings.erase(it);
            else
                ++it;
        }
        Q_EMIT listingsChanged();
    }
    QStringList ordered(folders.begin(), folders.end());
    std::sort(ordered.begin(), ordered.end()); // a folder before the folders inside it
    for (const QString& folder : ordered) {
        auto loading = self->load(folder);
        co_await std::move(loading);
        if (!self) co_return;
    }
    self->rearm();
}

void FileTreeModel::addRows(const QString& folder, int depth, std::vector<FileTreeRow>& out) const {
    bool editorHere = false;
    if (m_edit && m_edit->kind != InlineEdit::Kind::rename && pathKey(m_edit->parent) == folder) {
        out.push_back({FileTreeRow::Kind::editor, {}, {}, depth, folder, u"+edit:"_s + folder});
        editorHere = true;
    }
    if (const auto it = m_listings.find(folder); it != m_listings.end()) {
        if (it->empty()) {
            if (!editorHere)
                out.push_back({FileTreeRow::Kind::empty, {}, {}, depth, folder, u"empty:"_s + folder});
            return;
        }
        for (const FileEntry& entry : *it) {
            out.push_back({FileTreeRow::Kind::entry, entry, {}, depth, folder, pathKey(entry.url)});
            if (entry.isDirectory && m_expanded.contains(pathKey(entry.url)))
                addRows(pathKey(entry.url), depth + 1, out);
        }
        return;
    }
    if (const auto error = m_errors.find(folder); error != m_errors.end()) {
        out.push_back({FileTreeRow::Kind::error, {}, *error, depth, folder, u"error:"_s + folder});
        return;
    }
    out.push_back({FileTreeRow::Kind::loading, {}, {}, depth, folder, u"loading:"_s + folder});
}

std::vector<FileTreeRow> FileTreeModel::rows() const {
    std::vector<FileTreeRow> out;
    if (m_root) addRows(*m_root, 0, out);
    return out;
}

QStringList FileTreeModel::selectedURLs() const {
    QStringList urls;
    for (const FileTreeRow& row : rows())
        if (row.kind == FileTreeRow::Kind::entry && m_selection.contains(row.id)) urls << row.item.url;
    return urls;
}

QSet<QString> FileTreeModel::visibleFolders() const {
    QSet<QString> folders;
    if (!m_root) return folders;
    folders.insert(*m_root);
    for (const FileTreeRow& row : rows())
        if (row.kind == FileTreeRow::Kind::entry && row.item.isDirectory && m_expanded.contains(row.id))
            folders.insert(row.id);
    return folders;
}

QCoro::Task<> FileTreeModel::expand(QString folder) {
    QPointer<FileTreeModel> self(this);
    const QString key = pathKey(folder);
    m_expanded.insert(key);
    Q_EMIT expandedChanged();
    if (!m_listings.contains(key)) {
        auto loading = load(key);
        co_await std::move(loading);
        if (!self) co_return;
    }
    self->rearm();
}

void FileTreeModel::collapse(const QString& folder) {
    m_expanded.remove(pathKey(folder));
    Q_EMIT expandedChanged();
    rearm();
}

QCoro::Task<> FileTreeModel::toggle(QString folder) {
    if (m_expanded.contains(pathKey(folder))) {
        collapse(folder);
        co_return;
    }
    auto expanding = expand(std::move(folder));
    co_await std::move(expanding);
}

void FileTreeModel::collapseAll() {
    m_expanded.clear();
    Q_EMIT expandedChanged();
    rearm();
}

bool FileTreeModel::rootIsDropTarget() const {
    return m_dropTarget && m_editor.folderRoot() && *m_dropTarget == pathKey(*m_editor.folderRoot());
}

std::optional<FileNameProblem> FileTreeModel::problem(const InlineEdit& edit) const {
    if (edit.kind != InlineEdit::Kind::rename)
        return FileOperations::problemCreating(edit.text, edit.parent,
                                               edit.kind == InlineEdit::Kind::newFolder);
    const QString name = edit.text.trimmed();
    const QString current = QFileInfo(pathKey(edit.item)).fileName();
    if (name == current) return std::nullopt;
    if (auto problem = FileOperations::problemInSingleName(name)) return problem;
    const QString target = QFileInfo(pathKey(edit.item)).path() + u'/' + name;
    if (FileOperations::itemExists(target) && name.toLower() != current.toLower())
        return FileNameProblem{FileNameProblem::Kind::exists, name};
    return std::nullopt;
}

std::optional<FileEntry> FileTreeModel::entry(const QString& path) const {
    const QString key = pathKey(path);
    for (const FileTreeRow& row : rows())
        if (row.kind == FileTreeRow::Kind::entry && row.id == key) return row.item;
    return std::nullopt;
}

std::vector<FileEntry> FileTreeModel::visibleEntries() const {
    std::vector<FileEntry> entries;
    for (const FileTreeRow& row : rows())
        if (row.kind == FileTreeRow::Kind::entry) entries.push_back(row.item);
    return entries;
}

// --- Watching.

void FileTreeModel::rearm() {
    if (m_watcher) m_watcher->watch(visibleFolders());
}

void FileTreeModel::stopWatching() {
    if (m_watcher) m_watcher->watch({});
}

void FileTreeModel::folderChanged(const QString& folder) {
    m_pendingChanges.insert(pathKey(folder));
    if (m_cancelPendingRefresh) m_cancelPendingRefresh();
    QPointer<FileTreeModel> self(this);
    m_cancelPendingRefresh = m_time->schedule(watchDebounce, [self] {
        if (!self) return;
        QSet<QString> changed = std::exchange(self->m_pendingChanges, {});
        self->m_cancelPendingRefresh = nullptr;
        ++self->m_refreshCount;
        Q_EMIT self->refreshCountChanged();
        self->m_queuedRefreshes.push_back(std::move(changed));
        if (!self->m_refreshRunning) self->runQueuedRefreshes();
    });
}

// Coalesced refreshes run one at a time, in the order they were started.
QCoro::Task<> FileTreeModel::runQueuedRefreshes() {
    QPointer<FileTreeModel> self(this);
    m_refreshRunning = true;
    while (self && !self->m_queuedRefreshes.empty()) {
        QSet<QString> changed = std::move(self->m_queuedRefreshes.front());
        self->m_queuedRefreshes.erase(self->m_queuedRefreshes.begin());
        auto refreshing = self->refresh(std::move(changed));
        co_await std::move(refreshing);
    }
    if (!self) co_return;
    self->m_refreshRunning = false;
    Q_EMIT self->refreshesSettled();
}

QCoro::Task<> FileTreeModel::settle() {
    QPointer<FileTreeModel> self(this);
    while (self && self->m_refreshRunning) {
        auto wait = nextEmission(self.data(), &FileTreeModel::refreshesSettled);
        co_await std::move(wait);
    }
}

// --- Observed state.

void FileTreeModel::setSelection(QSet<QString> selection) {
    if (selection == m_selection) return;
    m_selection = std::move(selection);
    Q_EMIT selectionChanged();
}

void FileTreeModel::setEdit(std::optional<InlineEdit> edit) {
    if (edit == m_edit) return;
    m_edit = std::move(edit);
    Q_EMIT editChanged();
}

void FileTreeModel::setDropTarget(std::optional<QString> target) {
    if (target == m_dropTarget) return;
    m_dropTarget = std::move(target);
    Q_EMIT dropTargetChanged();
}

void FileTreeModel::setRevealRequest(std::optional<QString> path) {
    if (path == m_revealRequest) return;
    m_revealRequest = std::move(path);
    Q_EMIT revealRequestChanged();
}

void FileTreeModel::setShowHidden(bool show) {
    if (m_defaults) m_defaults->setBoolean(showHiddenKey(), show);
    if (show == m_showHidden) return;
    m_showHidden = show;
    Q_EMIT showHiddenChanged();
    refresh(std::nullopt);
}

void FileTreeModel::setConfirmTrash(bool confirm) {
    if (m_defaults) m_defaults->setBoolean(confirmTrashKey(), confirm);
    if (confirm == m_confirmTrash) return;
    m_confirmTrash = confirm;
    Q_EMIT confirmTrashChanged();
}

} // namespace orvek
