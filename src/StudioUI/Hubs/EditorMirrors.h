#pragma once
// The second editor of a query tab shown in both groups: group 1 gets a controller over the same
// text as the tab's own, made on first need and dropped once the tab is no longer in both groups.
// Main thread only.

#include "StudioUI/Hubs/EditorMenuGroups.h"

#include <QUuid>

#include <functional>
#include <map>
#include <memory>

namespace orvek {

class SQLEditorController;
class EditorPanes;
class EditorTabModel;
class EditorValidation;
class ObjectNavigation;

class EditorMirrors {
public:
    // What the mirrors are made from and reach; all outlive the mirrors.
    struct Services {
        // The tab's own controller, made when missing: the one a mirror splits.
        std::function<std::shared_ptr<SQLEditorController>(EditorTabModel& tab)> ownEditor;
        // Which tabs are in both groups and which group has the focus.
        EditorPanes& panes;
        // The tab's live validator, which a mirror's edits feed as the tab's own editor's do.
        EditorValidation& validation;
        ObjectNavigation& navigation;
        EditorMenuGroups menuGroups;
    };

    explicit EditorMirrors(Services services);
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
    // Shared with the mirrors' hooks, which may outlive this and then reach nothing.
    std::shared_ptr<const Services> m_services;
    std::map<QUuid, std::shared_ptr<SQLEditorController>> m_byTab;
};

} // namespace orvek
