#pragma once
// The editor window's stores and shared settings, the local history of its query tabs and its saved
// session: the history and snippet views, the plan toggles and the quit flow take this rather than
// the whole window model. The window model is the one implementation. Main thread only.

#include "AppLogic/LocalHistory/LocalHistoryVersion.h"
#include "AppLogic/Workspace/FileTabs.h"
#include "SQLKit/Text/PackedText.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>
#include <vector>

namespace orvek {

class EditorSessionStore;
class EditorTabModel;
class FavoritesStore;
class HistoryStore;
class LocalHistoryStore;
class PersistedToggle;
class SnippetStore;
struct AppEnvironment;

class WindowStores : public FileTabs {
    Q_OBJECT
public:
    using FileTabs::FileTabs;
    ~WindowStores() override;

    // --- Stores and shared settings.
    virtual HistoryStore* history() const = 0;
    virtual PersistedToggle* actualPlan() const = 0;
    virtual PersistedToggle* statistics() const = 0;
    virtual LocalHistoryStore* localHistory() const = 0;
    virtual FavoritesStore* favorites() const = 0;
    virtual SnippetStore* snippets() const = 0;
    virtual EditorSessionStore* sessionStore() const = 0;
    virtual const AppEnvironment& env() const = 0;
    // Reads the saved connections and gives, once, the text telling what the store had to set aside
    // (a damaged file, or entries it could not read) and where it went; none when all could be read.
    virtual std::optional<QString> takeConnectionsNotice() const = 0;
    // The same for the settings file, favourites and snippets: each store is read here first, so
    // that what it set aside at launch is told then, once.
    virtual std::optional<QString> takeSettingsNotice() const = 0;
    virtual std::optional<QString> takeFavoritesNotice() const = 0;
    virtual std::optional<QString> takeSnippetsNotice() const = 0;

    // --- Local history of query tabs.
    // Keeps the text as a version of the tab in the background and makes it the tab's baseline;
    // blank texts and tabs other than query tabs are not kept.
    virtual void recordLocalHistory(EditorTabModel& tab, const QString& text, LocalHistoryReason reason) = 0;
    virtual void recordLocalHistory(EditorTabModel& tab, LocalHistoryReason reason) = 0;
    // The versions of all the tab's keys, newest first. Answered once the history queue has run the
    // records queued before the call: the window never waits for it.
    virtual QCoro::Task<std::vector<LocalHistoryVersion>> localVersions(const EditorTabModel& tab) const = 0;
    // One tick of the window's two-second timer: an Auto version after 300 seconds of edits that no
    // version holds. A changed text is hashed off the main thread, and the tab marked when the hash
    // answers; a tab without a mark yet gets one when the history answers with its last version. The
    // tick waits for neither.
    virtual void snapshotEdits(const QDateTime& now) = 0;
    // Once the version's text is read: keeps the current text as an Auto version, then puts the
    // version's text in the tab. True when the tab changed (not when the text can't be read, equals
    // the tab's, or the tab is gone by then).
    virtual QCoro::Task<bool> revert(EditorTabModel& tab, LocalHistoryVersion version) = 0;
    // Once the version's text is read: the text in a new query tab titled after the source tab and
    // the reason. None when the text can't be read.
    virtual QCoro::Task<EditorTabModel*> openVersionAsNewTab(const EditorTabModel& tab,
                                                             LocalHistoryVersion version) = 0;

    // --- Session.
    // The first call brings the saved tabs back in front of those already open; later calls do
    // nothing.
    virtual void restoreSession() = 0;
    // Writes every query tab, then the layout, on this thread and whole, after any background save
    // still going: the save of the way out. After a damaged session file could not be set aside
    // nothing is written, and that is no error.
    virtual std::expected<void, QString> saveSession() = 0;
    // The periodic save: when the tabs or the layout changed since the last save, hands them to the
    // store to be written off the main thread; a failed write is tried again at the next call.
    virtual void saveSessionInBackground() = 0;
    virtual bool sessionRestored() const = 0;
    virtual bool sessionSaveBlocked() const = 0;
    virtual const std::optional<QString>& sessionNotice() const = 0;
    virtual void setSessionNotice(std::optional<QString> notice) = 0;
    // The notice's title: what became of the session, whole ("Editor session not restored") or in
    // part ("1 of 7 tabs couldn’t be restored").
    virtual const QString& sessionNoticeTitle() const = 0;

Q_SIGNALS:
    void sessionNoticeChanged();
    // A local-history version of a tab's text was recorded: the text, or none where the version is
    // read from the file (the file as it was before a save).
    void localHistoryRecorded(const QUuid& tabID, const PackedText& text, LocalHistoryReason reason);
};

} // namespace orvek
