#pragma once
// The saved split of the editor window in editor-layout.json: per pane its query tabs and shown
// tab, the orientation and the focused pane. Any bad value makes the whole file unreadable.

#include "AppLogic/Workspace/EditorGroup.h"

#include <QJsonObject>
#include <QUuid>

#include <optional>
#include <vector>

namespace orvek {

struct EditorLayoutState {
    struct Group {
        std::vector<QUuid> tabIDs; // window tab order
        std::optional<QUuid> selected;
        bool operator==(const Group&) const = default;
    };

    SplitOrientation orientation = SplitOrientation::right;
    std::vector<Group> groups;
    int focused = 0;

    bool operator==(const EditorLayoutState&) const = default;

    QJsonObject toJson() const;
    static std::optional<EditorLayoutState> fromJson(const QJsonValue& value);
};

} // namespace orvek
