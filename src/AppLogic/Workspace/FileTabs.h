#pragma once
// The editor window's file tabs and its script folder: saving, what changed on disk, moves and the
// Trash, and the folder the files pane lists. The files pane, its tree model and the file commands
// take this rather than the whole window model. The window model is the one implementation. Main
// thread only.

#include "AppLogic/Workspace/EditorPanes.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/FileTree.h"
#include "AppLogic/Workspace/TabRef.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <map>
#include <optional>
#include <vector>

namespace orvek {

class EditorTabModel;

class FileTabs : public EditorPanes {
    Q_OBJECT
public:
    using EditorPanes::EditorPanes;
    ~FileTabs() override;

    // --- File tabs.
    // The tab showing this file (matched by movableKey), in strip order; none without one.
    virtual EditorTabModel* tabForFile(const QString& path) const = 0;
    // Writes the tab's text to its file unless another program changed the file's content since the
    // tab read or wrote it. Saves of a tab run one after another in the order asked.
    virtual QCoro::Task<FileTabResult> save(EditorTabModel& tab) = 0;
    // Writes the tab to this path without any check and makes it the tab of that file.
    virtual QCoro::Task<FileTabResult> saveAs(EditorTabModel& tab, QString path) = 0;
    // File tabs with unsaved changes, in strip order.
    virtual std::vector<EditorTabModel*> dirtyTabs() const = 0;

    // --- Changes on disk and moves.
    // Takes a changed file's content into a clean tab, or flags a dirty one (diskChanged); a
    // missing or unreadable file changes nothing.
    virtual QCoro::Task<> checkDisk(EditorTabModel& tab) = 0;
    // checkDisk for every file tab, one after another, in strip order.
    virtual QCoro::Task<> checkAllFiles() = 0;
    // Replaces the tab's text with the file's; a read error leaves the tab as it was.
    virtual QCoro::Task<FileTabResult> reloadFromDisk(EditorTabModel& tab) = 0;
    // Puts the saved text back into a dirty tab.
    virtual void discardEdits(EditorTabModel& tab) = 0;
    // Keeps the editor text and takes the file as the saved state; never fails.
    virtual QCoro::Task<> keepMine(EditorTabModel& tab) = 0;
    // File tabs whose file is this item or lies below it, in strip order.
    virtual std::vector<EditorTabModel*> fileTabs(const QString& under) const = 0;
    // Points file and plan tabs under the old path at the new one (after a move or a new name).
    virtual void retargetTabs(const QString& from, const QString& to) = 0;
    // Flags the file tabs under the path (their files went to the Trash).
    virtual void markFilesGone(const QString& under) = 0;
    // Gives the tab's file a new name in its folder; never replaces an existing item.
    virtual QCoro::Task<FileTabResult> renameFile(EditorTabModel& tab, QString name) = 0;

    // --- Script folder.
    virtual const std::optional<QString>& folderRoot() const = 0;
    // Listings and failure texts by folder key (movableKey).
    virtual const std::map<QString, std::vector<FileEntry>>& folderListings() const = 0;
    virtual const std::map<QString, QString>& folderErrors() const = 0;
    // Makes the folder the root (remembered for the next launch) and lists it.
    virtual QCoro::Task<> openFolder(QString folder) = 0;
    // The remembered folder becomes the root while there is none and it still exists.
    virtual void restoreFolder() = 0;
    // Lists the folder off the main thread unless its listing is cached and `refresh` is false.
    virtual QCoro::Task<> loadFolder(QString folder, bool refresh) = 0;
    virtual std::optional<std::vector<FileEntry>> folderEntries(const QString& folder) const = 0;
    virtual std::optional<QString> folderError(const QString& folder) const = 0;
    // Opens the folder's .sql files (not those of subfolders) in listing order; stops at the first
    // failure, keeping the tabs opened before it.
    virtual QCoro::Task<std::expected<std::vector<EditorTabModel*>, FileTabError>>
    openAllSQL(QString folder) = 0;
    // Creates an empty "Untitled.sql" (or "Untitled <n>.sql", the first free n) and opens it.
    virtual QCoro::Task<std::expected<TabRef, FileTabError>> newFile(QString folder) = 0;
    // Files that came back from the Trash: their tabs lose the flag and are checked again.
    virtual QCoro::Task<> filesRestored(QString under) = 0;

Q_SIGNALS:
    void folderRootChanged();
    void folderListingsChanged();
    void folderErrorsChanged();
};

} // namespace orvek
