#pragma once
// The second editor of a query tab shown in both groups: group 1 gets a controller over the same
// text as the tab's own, made on first need and dropped once the tab is no longer in both groups.
// Main thread only.

#include <QUuid>

#include <map>
#include <memory>

namespace orvek {

class SQLEditorController;
class EditorHub;
class EditorTabModel;

class EditorMirrors {
public:
    explicit EditorMirrors(EditorHub& hub);
    ~EditorMirrors();

    // The controller the group shows for the tab: the mirror in group 1 while the tab is in both
    // groups, the tab's own otherwise (made first in every case).
    std::shared_ptr<SQLEditorController> controller(EditorTabModel& tab, int group);
    // The mirror while the user works in it (group 1 focused, the tab in both groups), else none.
    SQLEditorController* focused(const QUuid& id) const;
    SQLEditorController* mirror(const QUuid& id) const;
    // Drops the mirrors of tabs no longer shown in both groups.
    void prune();
    void remove(const QUuid& id);

private:
    EditorHub& m_hub;
    std::map<QUuid, std::shared_ptr<SQLEditorController>> m_byTab;
};

} // namespace orvek
