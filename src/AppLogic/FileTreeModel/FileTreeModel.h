#pragma once
// The model behind the Files pane: the folder tree under the window's folder root, listed lazily
// folder by folder, with expansion, selection, the inline name edit, the two Files preferences,
// and a watch on the visible folders whose reports are coalesced into one refresh of just the
// changed folders. Main thread.

#include "AppLogic/FileOperations/FileOperations.h"
#include "AppLogic/Workspace/FileTree.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace orvek {

class EditorWindowModel;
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
    // Delays an action; returns a function that cancels it if it has not run yet.
    using Scheduler = std::function<std::function<void()>(double seconds, std::function<void()> action)>;

    static constexpr double watchDebounce = 0.2;
    static constexpr double toastDuration = 3;
    static constexpr double typeSelectGap = 1;
    static QString showHiddenKey();   // "filesShowHidden"
    static QString confirmTrashKey(); // "filesConfirmTrash"

    FileTreeModel(EditorWindowModel& editor, std::shared_ptr<FileOperations> operations,
                  std::shared_ptr<UserDefaults> defaults, Scheduler scheduler = {}, bool watchFolders = true,
                  QObject* parent = nullptr);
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
    QCoro::Task<> runQueuedRefreshes();

    EditorWindowModel& m_editor;
    std::shared_ptr<FileOperations> m_operations;
    std::shared_ptr<UserDefaults> m_defaults;
    Scheduler m_schedule;
    FolderWatcher* m_watcher = nullptr;
    QSet<QString> m_pendingChanges;
    std::function<void()> m_cancelPendingRefresh;
    std::vector<QSet<QString>> m_queuedRefreshes; // coalesced refreshes waiting their turn
    bool m_refreshRunning = false;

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
    std::optional<QString> m_revealRequest;
};

} // namespace orvek
