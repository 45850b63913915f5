#pragma once
// One pane of the editor window: the set of tabs it shows (in the window's tab order) and the one
// it shows now. The window holds one or two.

#include <QSet>
#include <QUuid>

#include <optional>

namespace orvek {

struct EditorGroup {
    QSet<QUuid> members;
    std::optional<QUuid> selectedTabID;
    bool operator==(const EditorGroup&) const = default;
};

// Where the second pane stands: "right" or "down".
enum class SplitOrientation { right, down };

namespace SplitOrientations {
QString rawValue(SplitOrientation orientation);
std::optional<SplitOrientation> fromRawValue(const QString& raw);
} // namespace SplitOrientations

} // namespace orvek
