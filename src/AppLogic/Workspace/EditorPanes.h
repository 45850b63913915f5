#pragma once
// The editor window's one or two panes (groups) and what their strips do to the tabs: select,
// focus, split and move, pin, duplicate, rename, close and reopen. The strips, the pane area and
// the tab menus take this rather than the whole window model, so that a change to the window's
// other parts does not rebuild them. The window model is the one implementation. Main thread only.

#include "AppLogic/Workspace/ClosedTab.h"
#include "AppLogic/Workspace/EditorGroup.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/TabClosePrompts.h"
#include "AppLogic/Workspace/TabOpener.h"

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <deque>
#include <expected>
#include <optional>
#include <vector>

namespace orvek {

class EditorTabModel;

class EditorPanes : public TabOpener {
    Q_OBJECT
public:
    using TabOpener::TabOpener;
    ~EditorPanes() override;

    // --- Panes.
    virtual const std::vector<EditorGroup>& groups() const = 0;
    virtual SplitOrientation splitOrientation() const = 0;
    virtual int focusedGroup() const = 0;
    bool isSplit() const { return groups().size() > 1; }
    int groupCount() const { return int(groups().size()); }
    virtual std::vector<EditorTabModel*> tabsInGroup(int group) const = 0;
    virtual std::optional<QUuid> selectedTabIDInGroup(int group) const = 0;
    virtual EditorTabModel* selectedTabInGroup(int group) const = 0;
    virtual std::vector<int> groupsShowing(const EditorTabModel& tab) const = 0;
    bool isInBothGroups(const EditorTabModel& tab) const { return groupsShowing(tab).size() > 1; }
    virtual bool canSplit(const EditorTabModel& tab) const = 0;
    virtual bool canMoveToOtherGroup(const EditorTabModel& tab, int from) const = 0;

    virtual void select(const QUuid& id, int group) = 0;
    virtual void focus(int group) = 0;
    virtual void split(const EditorTabModel& tab, SplitOrientation orientation) = 0;
    virtual void moveToOtherGroup(const EditorTabModel& tab, int from) = 0;
    virtual void move(const QUuid& id, int from, int to) = 0;
    // True when the tab stays open in the other pane; false: the caller closes it.
    virtual bool detach(const EditorTabModel& tab, int group) = 0;
    virtual void unsplit() = 0;

    // --- Closing.
    // The recently closed query tabs, oldest first, newest last.
    virtual const std::deque<ClosedTab>& closedTabs() const = 0;
    // Brings back the newest closed tab: a file tab through openFile (the file as it is now), or,
    // when that fails or it had no file, an untitled tab with the remembered text. None when empty.
    virtual QCoro::Task<EditorTabModel*> reopenClosedTab() = 0;
    // Pins or unpins the tab and places it right after the pinned tabs.
    virtual void setPinned(bool pinned, EditorTabModel& tab) = 0;
    // The unpinned tabs a bulk close of that scope takes around the tab, in strip order.
    virtual std::vector<EditorTabModel*> tabsToClose(TabCloseScope scope, const QUuid& around) const = 0;
    // An unpinned untitled copy of the tab right after it, selected.
    virtual EditorTabModel* duplicate(const EditorTabModel& tab) = 0;
    // A file tab renames its file (keeping its extension when the name brings none); any other tab
    // takes the name as title. False for a blank name.
    virtual QCoro::Task<std::expected<bool, FileTabError>> renameTab(EditorTabModel& tab, QString name) = 0;
    // Closes the tab at once, without asking: remembers a query tab for reopening, cancels its run,
    // closes its data browser and removes it. The tab object is deleted once control returns to the
    // event loop.
    virtual void close(const QUuid& id) = 0;
    // Tabs whose session may hold an open transaction, in tab order.
    virtual std::vector<EditorTabModel*> tabsWithOpenTransactions() const = 0;
    // Tabs whose grids hold pending edits, in strip order.
    virtual std::vector<EditorTabModel*> tabsWithPendingEdits() const = 0;
    // Settles the tab's transaction, pending edits and unsaved text, then closes it.
    virtual QCoro::Task<bool> closeTab(EditorTabModel& tab, TabClosePrompts prompts) = 0;
    // The same for each tab in order; stops at the first that stays open.
    virtual QCoro::Task<bool> closeTabs(std::vector<EditorTabModel*> tabs, TabClosePrompts prompts) = 0;

Q_SIGNALS:
    void groupsChanged();
    void splitOrientationChanged();
    void focusedGroupChanged();
    void closedTabsChanged();
};

} // namespace orvek
