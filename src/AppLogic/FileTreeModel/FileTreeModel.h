#pragma once
// The model behind the Files pane: the folder tree under the window's folder root, listed lazily
// folder by folder, with expansion, selection (clicks, arrow keys, type-select), the inline name
// edit that creates and renames, the file actions with their undo (Trash, duplicate, drag and
// drop), a transient message, the two Files preferences, and a watch on the visible folders whose
// reports are coalesced into one refresh of just the changed folders. Main thread.

#include "AppLogic/FileOperations/FileOperations.h"
#include "AppLogic/Workspace/FileTree.h"
#include "TextKit/TimeSource.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace orvek {

class FileTabs;
class FolderWatcher;
class UserDefaults;

struct FileTreeRow {
    enum class Kind { entry, error, editor, loading, empty };
    Kind kind = Kind::entry;
    FileEntry item;  // entry rows
    QString message; // error rows
    int depth = 0;
    QString folder; // the folder the row belongs to
    QString id;
    std::optional<FileEntry> entry() const {
        return kind == Kind::entry ? std::optional(item) : std::nullopt;
    }
    bool operator==(const FileTreeRow&) const = default;
};

struct InlineEdit {
    enum class Kind { rename, newFile, newFolder };
    Kind kind = Kind::newFile;
    QString item;   // rename: the item being renamed
    QString parent; // the folder of the new item, or of the renamed one
    QString text;
    TextSelection selectedRange;
    std::optional<QString> problem;
    bool operator==(const InlineEdit&) const = default;
};

class FileTreeModel : public QObject {
    Q_OBJECT
public:
    static constexpr double watchDebounce = 0.2;
    static constexpr double toastDuration = 3;
    static constexpr double typeSelectGap = 1;
    // The key of an item in every set and map: its path without a trailing "/".
    static QString pathKey(const QString& url);
    static QString showHiddenKey();   // "filesShowHidden"
    static QString confirmTrashKey(); // "filesConfirmTrash"

    FileTreeModel(FileTabs& editor, std::shared_ptr<FileOperations> operations,
                  std::shared_ptr<UserDefaults> defaults, std::shared_ptr<TimeSource> time,
                  bool watchFolders = true, QObject* parent = nullptr);
    ~FileTreeModel() override;

    FileOperations& operations() const { return *m_operations; }

    // --- Tree.
    QCoro::Task<> rootChanged();
    QCoro::Task<> load(QString folder);
    std::optional<std::vector<FileEntry>> entries(const QString& folder) const;
    QCoro::Task<> refresh(std::optional<QSet<QString>> only = std::nullopt);
    std::vector<FileTreeRow> rows() const;
    QStringList selectedURLs() const;
    QSet<QString> visibleFolders() const;
    QCoro::Task<> expand(QString folder);
    void collapse(const QString& folder);
    QCoro::Task<> toggle(QString folder);
    void collapseAll();
    bool rootIsDropTarget() const;
    std::optional<FileNameProblem> problem(const InlineEdit& edit) const;
    // The visible entry row's item at this path; none when no row shows it.
    std::optional<FileEntry> entry(const QString& path) const;

    // --- Selection and keys.
    // Command toggles the item; shift selects the visible range from the anchor; a plain click
    // selects the item alone and opens or closes a folder.
    QCoro::Task<> click(QString path, bool command, bool shift);
    QCoro::Task<> moveRight(); // opens the selected folder, or selects its first child
    QCoro::Task<> moveLeft();  // closes the selected folder, or selects the parent
    // Selects the next visible item whose name starts with what was typed; `time` is the key's
    // monotonic time in seconds, a pause longer than typeSelectGap starts afresh.
    void typeSelect(const QString& text, double time);
    // The folder a new item goes into: the selected folder, the selected file's folder, else the root.
    std::optional<QString> targetFolder() const;
    // Copy Path: one line per item; relative lines are taken from the root ("." for the root).
    QString paths(const QStringList& items, bool relative) const;
    const std::optional<QString>& clickAnchor() const { return m_clickAnchor; }

    // --- Inline create and rename.
    QCoro::Task<> beginNew(bool isDirectory);
    void beginRename(std::optional<QString> item = std::nullopt); // none: the first selected item
    void setEditText(const QString& text);
    void cancelEdit();
    QCoro::Task<> endEditing(); // focus lost: a blank name cancels, anything else commits
    // True when the edit is finished; false without an edit or when it stays open with a problem.
    QCoro::Task<bool> commitEdit();

    // --- File actions. Each re-lists the tree, also when it fails; what was done stays undoable.
    using ActionResult = std::expected<void, FileOperationError>;
    QCoro::Task<ActionResult> trash(QStringList items);
    QCoro::Task<ActionResult> duplicate(QStringList items);
    // False when a dragged folder would land on itself or inside itself.
    bool canDrop(const QStringList& items, const QString& folder) const;
    QCoro::Task<ActionResult> drop(QStringList items, QString folder, bool copy,
                                   FileOperations::Resolver resolve);
    // None on success; else the failure's text, also shown as the toast.
    QCoro::Task<std::optional<QString>> undo();
    // Opens the folders down to the tab's file and selects it; false (with a toast) when it has
    // no file or lies outside the root.
    QCoro::Task<bool> locate(std::optional<QString> file);
    // Shows the text for toastDuration; a newer toast replaces it at once.
    void showToast(const QString& text);

    // --- Watching.
    void folderChanged(const QString& folder);
    QCoro::Task<> settle();
    void stopWatching();
    FolderWatcher* watcher() const { return m_watcher; }

    // --- Observed state.
    const std::optional<QString>& root() const { return m_root; }
    const QSet<QString>& expanded() const { return m_expanded; }
    const QSet<QString>& selection() const { return m_selection; }
    void setSelection(QSet<QString> selection);
    const std::optional<InlineEdit>& edit() const { return m_edit; }
    void setEdit(std::optional<InlineEdit> edit);
    const std::optional<QString>& dropTarget() const { return m_dropTarget; }
    void setDropTarget(std::optional<QString> target);
    const std::optional<QString>& toast() const { return m_toast; }
    int refreshCount() const { return m_refreshCount; }
    bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool show);
    bool confirmTrash() const { return m_confirmTrash; }
    void setConfirmTrash(bool confirm);
    const std::optional<QString>& revealRequest() const { return m_revealRequest; }
    void setRevealRequest(std::optional<QString> path);

Q_SIGNALS:
    void rootChangedSignal();
    void listingsChanged();
    void expandedChanged();
    void selectionChanged();
    void editChanged();
    void dropTargetChanged();
    void toastChanged();
    void refreshCountChanged();
    void showHiddenChanged();
    void confirmTrashChanged();
    void revealRequestChanged();
    void refreshesSettled(); // the chain of coalesced refreshes ran dry

private:
    void rearm();
    void addRows(const QString& folder, int depth, std::vector<FileTreeRow>& out) const;
    std::vector<FileEntry> visibleEntries() const;
    void setToast(std::optional<QString> text);
    // Carries tabs, open folders and selected paths over to a moved item's new place.
    void moved(const QString& from, const QString& to);
    // Lists and opens the folders from `top` down to the item, then selects it.
    QCoro::Task<> reveal(QString item, QString top);
    QCoro::Task<> runQueuedRefreshes();

    FileTabs& m_editor;
    std::shared_ptr<FileOperations> m_operations;
    std::shared_ptr<UserDefaults> m_defaults;
    std::shared_ptr<TimeSource> m_time;
    FolderWatcher* m_watcher = nullptr;
    QSet<QString> m_pendingChanges;
    std::function<void()> m_cancelPendingRefresh;
    std::vector<QSet<QString>> m_queuedRefreshes; // coalesced refreshes waiting their turn
    bool m_refreshRunning = false;
    std::function<void()> m_cancelToast;
    QString m_typed; // lower case
    double m_lastTyped = -std::numeric_limits<double>::infinity();

    std::optional<QString> m_root;
    QHash<QString, std::vector<FileEntry>> m_listings;
    QHash<QString, QString> m_errors;
    QSet<QString> m_expanded;
    QSet<QString> m_selection;
    std::optional<InlineEdit> m_edit;
    std::optional<QString> m_dropTarget;
    std::optional<QString> m_toast;
    int m_refreshCount = 0;
    bool m_showHidden = false;
    bool m_confirmTrash = true;
    std::optional<QString> m_clickAnchor;
    std::optional<QString> m_revealRequest;
};

} // namespace orvek
