/*
 * Turns the saved pane split into JSON and back, with the orientation names both directions share.
 * Reading is strict: fromJson fills a local state and returns it only when every required value
 * has parsed, so callers never get a partial layout. Whether the tabs exist, or the focused index
 * fits the groups, is not checked here.
 */
#include "AppLogic/Workspace/EditorLayoutState.h"

#include "AppLogic/Workspace/EditorTabState.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace orvek {

namespace SplitOrientations {
QString rawValue(SplitOrientation orientation) {
    return orientation == SplitOrientation::down ? QStringLiteral("down") : QStringLiteral("right");
}
// The match is exact and case-sensitive, so "Right" gives none and fromJson then rejects the
// layout.
std::optional<SplitOrientation> fromRawValue(const QString& raw) {
    if (raw == u"right") return SplitOrientation::right;
    if (raw == u"down") return SplitOrientation::down;
    return std::nullopt;
}
} // namespace SplitOrientations

QJsonObject EditorLayoutState::toJson() const {
    QJsonArray array;
    for (const Group& g : groups) {
        QJsonArray ids;
        for (const QUuid& id : g.tabIDs)
            ids.append(uuidText(id));
        QJsonObject o{{QStringLiteral("tabIDs"), ids}};
        // A pane without a shown tab leaves the key out, which fromJson reads back as none.
        if (g.selected) o.insert(QStringLiteral("selected"), uuidText(*g.selected));
        array.append(o);
    }
    return QJsonObject{{QStringLiteral("orientation"), SplitOrientations::rawValue(orientation)},
                       {QStringLiteral("groups"), array},
                       {QStringLiteral("focused"), focused}};
}

std::optional<EditorLayoutState> EditorLayoutState::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    EditorLayoutState state;
    const QJsonValue orientation = o.value(QStringLiteral("orientation"));
    if (!orientation.isString()) return std::nullopt;
    const auto parsed = SplitOrientations::fromRawValue(orientation.toString());
    if (!parsed) return std::nullopt;
    state.orientation = *parsed;
    const QJsonValue focused = o.value(QStringLiteral("focused"));
    if (!focused.isDouble()) return std::nullopt;
    const double f = focused.toDouble();
    // JSON numbers arrive as doubles: 1.0 passes as 1, while 1.5 is refused. The range is then
    // limited before the cast, because converting a double that int can't hold is undefined
    // behaviour.
    if (f != std::floor(f)) return std::nullopt;
    // Clamped later to the groups there are; only its sign and size matter.
    state.focused = f < std::numeric_limits<int>::min()   ? std::numeric_limits<int>::min()
                    : f > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                          : int(f);
    const QJsonValue groups = o.value(QStringLiteral("groups"));
    if (!groups.isArray()) return std::nullopt;
    for (const QJsonValue& g : groups.toArray()) {
        if (!g.isObject()) return std::nullopt;
        const QJsonObject go = g.toObject();
        Group group;
        const QJsonValue ids = go.value(QStringLiteral("tabIDs"));
        if (!ids.isArray()) return std::nullopt;
        for (const QJsonValue& id : ids.toArray()) {
            if (!id.isString()) return std::nullopt;
            const auto uuid = uuidFromText(id.toString());
            if (!uuid) return std::nullopt;
            group.tabIDs.push_back(*uuid);
        }
        const QJsonValue selected = go.value(QStringLiteral("selected"));
        // A missing key and an explicit null both mean no shown tab; any other value must be a
        // readable id. It need not be among the pane's tabIDs.
        if (!selected.isUndefined() && !selected.isNull()) {
            if (!selected.isString()) return std::nullopt;
            group.selected = uuidFromText(selected.toString());
            if (!group.selected) return std::nullopt;
        }
        state.groups.push_back(std::move(group));
    }
    return state;
}

} // namespace orvek
