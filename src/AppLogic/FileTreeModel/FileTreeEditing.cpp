// The inline name field of the Files pane: new files and folders typed into a row at the top of
// their folder, renames typed into the item's own row, checked on every keystroke and committed
// through the file operations; and the two steps the pane's actions share, bringing an item into
// view and carrying the pane's state over to a moved item.

#include "AppLogic/FileTreeModel/FileTreeModel.h"

#include "AppLogic/FileTreeModel/FolderWatcher.h"
#include "AppLogic/Workspace/FileTabs.h"

#include <QFileInfo>

namespace orvek {

QCoro::Task<> FileTreeModel::beginNew(bool isDirectory) {
    QPointer<FileTreeModel> self(this);
    const std::optional<QString> target = targetFolder();
    if (!target) co_return;
    if (!(m_root && *target == *m_root)) {
        // The new-item row stands in the folder's rows: they must be shown.
        auto expanding = expand(*target);
        co_await std::move(expanding);
        if (!self) co_return;
    }
    self->setEdit(InlineEdit{isDirectory ? InlineEdit::Kind::newFolder : InlineEdit::Kind::newFile,
                             {},
                             *target,
                             {},
                             {},
                             std::nullopt});
}

void FileTreeModel::beginRename(std::optional<QString> item) {
    if (!item) {
        const QStringList selected = selectedURLs();
        if (selected.isEmpty()) return;
        item = selected.first();
    }
    const std::optional<FileEntry> shown = entry(*item);
    if (!shown) return;
    const QString path = pathKey(shown->url);
    setEdit(InlineEdit{InlineEdit::Kind::rename, path, QFileInfo(path).path(), shown->name,
                       FileOperations::renameSelection(shown->name, shown->isDirectory), std::nullopt});
}

void FileTreeModel::setEditText(const QString& text) {
    if (!m_edit) return;
    InlineEdit changed = *m_edit;
    changed.text = text;
    const std::optional<FileNameProblem> found = problem(changed);
    changed.problem = found ? std::optional(found->text()) : std::nullopt;
    setEdit(std::move(changed));
}

void FileTreeModel::cancelEdit() {
    setEdit(std::nullopt);
}

QCoro::Task<> FileTreeModel::endEditing() {
    if (!m_edit) co_return;
    if (m_edit->text.trimmed().isEmpty()) {
        setEdit(std::nullopt);
        co_return;
    }
    auto committing = commitEdit();
    co_await std::move(committing);
}

QCoro::Task<bool> FileTreeModel::commitEdit() {
    QPointer<FileTreeModel> self(this);
    if (!m_edit) co_return false;
    // The commit works on the edit as it stands now, whatever is typed while it runs.
    InlineEdit edit = *m_edit;
    if (const std::optional<FileNameProblem> found = problem(edit)) {
        edit.problem = found->text();
        setEdit(std::move(edit));
        co_return false;
    }
    if (edit.kind != InlineEdit::Kind::rename) {
        const bool isDirectory = edit.kind == InlineEdit::Kind::newFolder;
        const auto created = m_operations->create(edit.text, edit.parent, isDirectory);
        if (!created) {
            edit.problem = errorText(created.error());
            setEdit(std::move(edit));
            co_return false;
        }
        const QString item = pathKey(*created);
        setEdit(std::nullopt); // before listing, so the new rows no longer hold the name field
        auto revealing = reveal(item, pathKey(edit.parent));
        co_await std::move(revealing);
        if (!self) co_return true;
        if (!isDirectory) {
            // A file that can't be opened stays created and selected.
            auto opening = self->m_editor.openFile(item);
            (void)co_await std::move(opening);
        }
        co_return true;
    }
    const QString name = edit.text.trimmed();
    if (name == QFileInfo(edit.item).fileName()) {
        setEdit(std::nullopt);
        co_return true;
    }
    const auto renamed = m_operations->rename(edit.item, name);
    if (!renamed) {
        edit.problem = errorText(renamed.error());
        setEdit(std::move(edit));
        co_return false;
    }
    const QString target = pathKey(*renamed);
    setEdit(std::nullopt);
    moved(edit.item, target);
    auto refreshing = refresh(std::nullopt);
    co_await std::move(refreshing);
    if (!self) co_return true;
    self->setSelection({target});
    co_return true;
}

void FileTreeModel::moved(const QString& from, const QString& to) {
    const QString old = pathKey(from);
    const QString now = pathKey(to);
    m_editor.retargetTabs(old, now);
    const auto remap = [&](const QSet<QString>& paths) {
        QSet<QString> out;
        for (const QString& path : paths)
            out.insert(FileOperations::isSelfOrDescendant(path, old) ? now + path.mid(old.size()) : path);
        return out;
    };
    if (QSet<QString> expanded = remap(m_expanded); expanded != m_expanded) {
        m_expanded = std::move(expanded);
        Q_EMIT expandedChanged();
    }
    setSelection(remap(m_selection));
    // Listings of the item and below are read again under their new paths.
    for (auto it = m_listings.begin(); it != m_listings.end();) {
        if (FileOperations::isSelfOrDescendant(it.key(), old))
            it = m_listings.erase(it);
        else
            ++it;
    }
    Q_EMIT listingsChanged();
}

QCoro::Task<> FileTreeModel::reveal(QString item, QString top) {
    QPointer<FileTreeModel> self(this);
    item = pathKey(item);
    top = pathKey(top);
    QStringList chain; // outermost first; neither the top folder nor the item
    for (QString folder = QFileInfo(item).path(); folder.size() >= top.size() && folder != top;) {
        chain.prepend(folder);
        const QString up = QFileInfo(folder).path();
        if (up == folder) break;
        folder = up;
    }
    auto listingTop = load(top);
    co_await std::move(listingTop);
    if (!self) co_return;
    for (const QString& folder : std::as_const(chain)) {
        self->m_expanded.insert(folder);
        Q_EMIT self->expandedChanged();
        auto listing = self->load(folder);
        co_await std::move(listing);
        if (!self) co_return;
    }
    if (self->m_watcher) self->m_watcher->watch(self->visibleFolders());
    self->setSelection({item});
}

} // namespace orvek
