#pragma once
// Opening tabs in the editor window: a script, a text, a link's query, a file or a table's rows in a tab, on
// a saved connection or on another tab's, and the saved connections to choose from. Most views and commands
// that put something in front of the user only open tabs; they take this rather than the whole window model.
// The window model is the one implementation. Main thread only.

#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/TabRef.h"
#include "Persistence/SavedConnection.h"
#include "SQLKit/Language/EditorLanguage.h"

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class EditorTabModel;
class ReadProgress;
struct BrowseFilter;
struct QueryHistoryEntry;
struct TableDetail;

class TabOpener : public EditorTabList {
    Q_OBJECT
public:
    using EditorTabList::EditorTabList;
    ~TabOpener() override;

    // The saved connections tabs open on; an unreadable store is no connection.
    virtual std::vector<SavedConnection> connections() const = 0;
    // The saved connection the tab works against; none without one, or when it is gone.
    virtual std::optional<SavedConnection> connection(const EditorTabModel& tab) const = 0;

    // Adds a tab made elsewhere (after restoring the session) and selects it.
    virtual EditorTabModel* adopt(std::unique_ptr<EditorTabModel> tab) = 0;
    // A new query tab titled "Query <n>", given the connection and selected.
    virtual EditorTabModel* newTab(std::optional<QUuid> connectionID, std::optional<QString> database,
                                   QString text) = 0;
    // A new query tab with the text on the tab's connection (and its database unless one is given).
    virtual EditorTabModel* openScript(const QString& text, std::optional<QString> title,
                                       const EditorTabModel& from, std::optional<QString> database) = 0;
    virtual EditorTabModel* openScript(const QString& text, std::optional<QString> title,
                                       std::optional<QUuid> connectionID,
                                       std::optional<QString> database) = 0;
    // On the saved connection of the entry's name (any letter case), else the current tab's.
    virtual EditorTabModel* openFromHistory(const QueryHistoryEntry& entry) = 0;
    // "From link <n>"; on the saved connection of exactly that name only, never the current tab's. The
    // tab is held: a link never logs in or sends its text anywhere by itself.
    virtual EditorTabModel* openFromLink(const QString& sql, std::optional<QString> connectionName,
                                         std::optional<QString> database) = 0;
    // Selects the tab of the file, or reads it off the main thread into a new tab (an SQL file on
    // the selected tab's connection and database, else the first saved connection). Two overlapping
    // opens of one file give one tab.
    virtual QCoro::Task<std::expected<TabRef, FileTabError>> openFile(QString path) = 0;
    // The same, the read telling its progress; once the progress is cancelled no tab is made, and
    // the open fails with cancelledByUser.
    virtual QCoro::Task<std::expected<TabRef, FileTabError>>
    openFile(QString path, std::shared_ptr<ReadProgress> progress) = 0;
    // A new untitled tab with this text, selected.
    virtual EditorTabModel* openText(const QString& text, EditorLanguage language, const QString& title) = 0;
    // A new query tab with the script, on that server and database, titled `title`; no tool tab.
    virtual EditorTabModel* openToolScript(const QString& script, const QString& title,
                                           std::optional<QUuid> serverID,
                                           std::optional<QString> database) = 0;
    // A new data browser tab for the table on the tab's connection (and its database unless one is
    // given). Every call opens a tab of its own, with a browser of its own.
    virtual EditorTabModel* openBrowser(const TableDetail& detail, std::vector<BrowseFilter> filters,
                                        const EditorTabModel& from, std::optional<QString> database) = 0;
    // Without the saved connection (gone or none) the tab opens without a browser.
    virtual EditorTabModel* openBrowser(const TableDetail& detail, std::vector<BrowseFilter> filters,
                                        std::optional<QUuid> connectionID,
                                        std::optional<QString> database) = 0;
};

} // namespace orvek
