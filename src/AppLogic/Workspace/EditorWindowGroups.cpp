// The panes of the editor window: selection across them, splitting, moving tabs between them, their
// reconciliation with the tab list, and their saved layout.

#include "AppLogic/Workspace/EditorWindowModel.h"

#include "AppLogic/Workspace/EditorTabModel.h"

#include <QSet>

#include <algorithm>

namespace orvek {

namespace {

// The tab a pane shows after it lost the one it showed: the one that stood at its place (to its
// right), or the last one.
std::optional<QUuid> neighbour(const std::vector<QUuid>& oldOrder, const std::vector<QUuid>& newOrder,
                               const QUuid& shown) {
    if (newOrder.empty()) return std::nullopt;
    const auto it = std::find(oldOrder.begin(), oldOrder.end(), shown);
    // With A B C and B shown, losing B gives place 1 in A C, so C. Losing C gives place 2 in A B,
    // past the end, so B. A tab not found in the old order counts as place 0.
    const std::size_t i = it == oldOrder.end() ? 0 : std::size_t(it - oldOrder.begin());
    return i < newOrder.size() ? newOrder[i] : newOrder.back();
}

} // namespace

// A copy to take before any change; publish() compares it with the members afterwards.
EditorWindowModel::PaneState EditorWindowModel::paneState() const {
    return {m_groups, m_focusedGroup, m_splitOrientation, selectedTabID()};
}

// Called once the change is complete, so that observers never read a half-moved state. With
// groupsTouched set, groupsChanged goes out even if the panes compare equal, as when the shown tab
// is selected again; the other signals need a real difference.
void EditorWindowModel::publish(const PaneState& before, bool groupsTouched) {
    if (groupsTouched || before.groups != m_groups) Q_EMIT groupsChanged();
    if (before.focused != m_focusedGroup) Q_EMIT focusedGroupChanged();
    if (before.orientation != m_splitOrientation) Q_EMIT splitOrientationChanged();
    if (before.selection != selectedTabID()) Q_EMIT selectedTabIDChanged();
}

// A pane's members are a set without an order of their own, so the order comes from the list
// passed in; members missing from that list are left out.
std::vector<QUuid> EditorWindowModel::membersInOrder(const EditorGroup& group,
                                                     const std::vector<QUuid>& order) const {
    std::vector<QUuid> out;
    for (const QUuid& id : order)
        if (group.members.contains(id)) out.push_back(id);
    return out;
}

std::optional<QUuid> EditorWindowModel::selectedTabID() const {
    if (m_focusedGroup < 0 || m_focusedGroup >= groupCount()) return std::nullopt;
    return m_groups[std::size_t(m_focusedGroup)].selectedTabID;
}

// Prefers the focused pane, then moves the focus to the first pane that holds the tab. A tab held
// by no pane joins the focused one. No value clears only the focused pane's selection.
void EditorWindowModel::setSelectedTabID(std::optional<QUuid> id) {
    if (m_focusedGroup < 0 || m_focusedGroup >= groupCount()) return;
    const PaneState before = paneState();
    if (!id) {
        m_groups[std::size_t(m_focusedGroup)].selectedTabID = std::nullopt;
    } else {
        if (!m_groups[std::size_t(m_focusedGroup)].members.contains(*id))
            for (int g = 0; g < groupCount(); ++g)
                if (m_groups[std::size_t(g)].members.contains(*id)) {
                    m_focusedGroup = g;
                    break;
                }
        EditorGroup& focused = m_groups[std::size_t(m_focusedGroup)];
        focused.members.insert(*id);
        focused.selectedTabID = *id;
    }
    publish(before, true);
}

std::vector<EditorTabModel*> EditorWindowModel::tabsInGroup(int group) const {
    std::vector<EditorTabModel*> out;
    if (group < 0 || group >= groupCount()) return out;
    for (const auto& tab : m_tabs)
        if (m_groups[std::size_t(group)].members.contains(tab->id())) out.push_back(tab.get());
    return out;
}

std::optional<QUuid> EditorWindowModel::selectedTabIDInGroup(int group) const {
    if (group < 0 || group >= groupCount()) return std::nullopt;
    return m_groups[std::size_t(group)].selectedTabID;
}

EditorTabModel* EditorWindowModel::selectedTabInGroup(int group) const {
    const auto id = selectedTabIDInGroup(group);
    return id ? tab(*id) : nullptr;
}

// Counts membership, not selection: a tab split into both panes gives 0 and 1 even if neither has
// it in front.
std::vector<int> EditorWindowModel::groupsShowing(const EditorTabModel& tab) const {
    std::vector<int> out;
    for (int g = 0; g < groupCount(); ++g)
        if (m_groups[std::size_t(g)].members.contains(tab.id())) out.push_back(g);
    return out;
}

bool EditorWindowModel::canSplit(const EditorTabModel& tab) const {
    return tab.kind().isQuery();
}

bool EditorWindowModel::canMoveToOtherGroup(const EditorTabModel& tab, int from) const {
    if (from < 0 || from >= groupCount()) return false;
    const EditorGroup& group = m_groups[std::size_t(from)];
    if (!group.members.contains(tab.id())) return false;
    // A single pane must keep another tab: moving its only one would empty it, and the collapse
    // would lead straight back to one pane. When split, the last tab of a pane may move, which
    // ends the split.
    return isSplit() || group.members.size() > 1;
}

// Unlike setSelectedTabID, this never adds the tab to a pane: one that is not a member there is
// ignored.
void EditorWindowModel::select(const QUuid& id, int group) {
    if (group < 0 || group >= groupCount() || !m_groups[std::size_t(group)].members.contains(id)) return;
    const PaneState before = paneState();
    m_focusedGroup = group;
    m_groups[std::size_t(group)].selectedTabID = id;
    publish(before, true);
}

void EditorWindowModel::focus(int group) {
    if (group < 0 || group >= groupCount()) return;
    const PaneState before = paneState();
    m_focusedGroup = group;
    publish(before);
}

// Adds the tab to the other pane without taking it from the first, so both hold it afterwards. An
// existing split is reused and only takes on the new orientation.
void EditorWindowModel::split(const EditorTabModel& splitTab, SplitOrientation orientation) {
    if (!splitTab.kind().isQuery() || !tab(splitTab.id())) return;
    const PaneState before = paneState();
    m_splitOrientation = orientation;
    const QUuid id = splitTab.id();
    if (m_groups.size() <= 1) {
        m_groups.push_back(EditorGroup{{id}, id});
        m_focusedGroup = 1;
    } else {
        // The source is the focused pane if it holds the tab, else the first that does, else pane
        // 0. The tab goes to pane 1 - source, which works because there are at most two panes:
        // held by focused pane 1, it is added to pane 0.
        int source = 0;
        if (m_groups[std::size_t(m_focusedGroup)].members.contains(id)) {
            source = m_focusedGroup;
        } else if (const auto showing = groupsShowing(splitTab); !showing.empty()) {
            source = showing.front();
        }
        EditorGroup& target = m_groups[std::size_t(1 - source)];
        target.members.insert(id);
        target.selectedTabID = id;
        m_focusedGroup = 1 - source;
    }
    publish(before, true);
}

void EditorWindowModel::moveToOtherGroup(const EditorTabModel& movedTab, int from) {
    if (!canMoveToOtherGroup(movedTab, from)) return;
    // The check above has to come first: it ensures that move() will not return early and leave
    // this empty pane behind.
    if (m_groups.size() == 1) m_groups.push_back(EditorGroup{}); // move() tells the observers
    move(movedTab.id(), from, 1 - from);
}

void EditorWindowModel::move(const QUuid& id, int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= groupCount() || to >= groupCount()) return;
    if (!m_groups[std::size_t(from)].members.contains(id)) return;
    const PaneState before = paneState();
    const std::vector<QUuid> order = tabIDs();
    EditorGroup& source = m_groups[std::size_t(from)];
    // Taken before the removal, as neighbour() needs the place the tab had.
    const std::vector<QUuid> oldOrder = membersInOrder(source, order);
    source.members.remove(id);
    if (source.selectedTabID == id)
        source.selectedTabID = neighbour(oldOrder, membersInOrder(source, order), id);
    EditorGroup& target = m_groups[std::size_t(to)];
    target.members.insert(id);
    target.selectedTabID = id;
    // Set before the collapse, which resets it when a pane goes. Moving the only tab of pane 0 to
    // pane 1 erases pane 0, and the target becomes pane 0. The references to both panes must not
    // be used after that.
    m_focusedGroup = to;
    collapseEmptyGroups();
    publish(before, true);
}

// Takes the tab out of one pane only while another still holds it, so no open tab ends up without
// a pane; returns false otherwise.
bool EditorWindowModel::detach(const EditorTabModel& detached, int group) {
    if (group < 0 || group >= groupCount()) return false;
    if (!m_groups[std::size_t(group)].members.contains(detached.id()) || groupsShowing(detached).size() < 2)
        return false;
    const PaneState before = paneState();
    const std::vector<QUuid> order = tabIDs();
    EditorGroup& g = m_groups[std::size_t(group)];
    const std::vector<QUuid> oldOrder = membersInOrder(g, order);
    g.members.remove(detached.id());
    if (g.selectedTabID == detached.id())
        g.selectedTabID = neighbour(oldOrder, membersInOrder(g, order), detached.id());
    collapseEmptyGroups();
    publish(before, true);
    return true;
}

// Removes at most one pane and keeps the last one even when it is empty. Emits nothing: the caller
// publishes.
void EditorWindowModel::collapseEmptyGroups() {
    if (m_groups.size() <= 1) return;
    const auto empty = std::find_if(m_groups.begin(), m_groups.end(),
                                    [](const EditorGroup& g) { return g.members.isEmpty(); });
    if (empty == m_groups.end()) return;
    m_groups.erase(empty);
    // Of two panes one is left, so 0 is the only valid index.
    m_focusedGroup = 0;
}

void EditorWindowModel::unsplit() {
    if (!isSplit()) return;
    const PaneState before = paneState();
    EditorGroup merged;
    for (const EditorGroup& g : m_groups)
        merged.members.unite(g.members);
    // Read before the panes are replaced; the other pane's selection is dropped.
    merged.selectedTabID = m_groups[std::size_t(m_focusedGroup)].selectedTabID;
    m_groups = {merged};
    m_focusedGroup = 0;
    publish(before);
}

// Needs the tab order from before the change, to find the neighbour of a closed tab that was
// shown.
void EditorWindowModel::syncGroups(const std::vector<QUuid>& oldTabs) {
    const PaneState before = paneState();
    const std::vector<QUuid> current = tabIDs();
    const QSet<QUuid> currentSet(current.begin(), current.end());
    const std::size_t count = m_groups.size();
    for (std::size_t g = 0; g < count; ++g) {
        EditorGroup& group = m_groups[g];
        const std::vector<QUuid> oldOrder = membersInOrder(group, oldTabs);
        // Closed tabs leave here, so the old order has to be worked out above.
        group.members.intersect(currentSet);
        if (group.selectedTabID && !group.members.contains(*group.selectedTabID))
            group.selectedTabID = neighbour(oldOrder, membersInOrder(group, current), *group.selectedTabID);
    }
    QSet<QUuid> shown;
    for (const EditorGroup& group : m_groups)
        shown.unite(group.members);
    // Tabs held by no pane join the focused one, without being selected here. At least one pane
    // must exist, or the index would be -1.
    EditorGroup& target = m_groups[std::size_t(std::min(m_focusedGroup, groupCount() - 1))];
    for (const QUuid& id : current)
        if (!shown.contains(id)) target.members.insert(id);
    collapseEmptyGroups();
    publish(before);
}

// Saves query tabs only; a pane that shows another kind of tab is saved without a selection.
EditorLayoutState EditorWindowModel::layoutState() const {
    QSet<QUuid> queries;
    for (const auto& t : m_tabs)
        if (t->kind().isQuery()) queries.insert(t->id());
    EditorLayoutState state;
    state.orientation = m_splitOrientation;
    state.focused = m_focusedGroup;
    const std::vector<QUuid> order = tabIDs();
    for (const EditorGroup& g : m_groups) {
        EditorLayoutState::Group saved;
        for (const QUuid& id : membersInOrder(g, order))
            if (queries.contains(id)) saved.tabIDs.push_back(id);
        if (g.selectedTabID && queries.contains(*g.selectedTabID)) saved.selected = g.selectedTabID;
        // A pane left without tabs is saved too, so that the focused index still points at the
        // right one.
        state.groups.push_back(std::move(saved));
    }
    return state;
}

// Builds the panes aside and swaps them in at the end, so a layout with none of the open tabs
// changes nothing.
void EditorWindowModel::applyLayout(const EditorLayoutState& layout) {
    const std::vector<QUuid> order = tabIDs();
    const QSet<QUuid> open(order.begin(), order.end());
    std::vector<EditorGroup> built;
    for (std::size_t i = 0; i < layout.groups.size() && i < 2; ++i) {
        EditorGroup g;
        for (const QUuid& id : layout.groups[i].tabIDs)
            if (open.contains(id)) g.members.insert(id);
        if (layout.groups[i].selected && open.contains(*layout.groups[i].selected))
            g.selectedTabID = layout.groups[i].selected;
        if (!g.members.isEmpty()) built.push_back(std::move(g));
    }
    if (built.empty()) return;
    QSet<QUuid> placed;
    for (const EditorGroup& g : built)
        placed.unite(g.members);
    // Open tabs the layout does not name, such as those layoutState leaves out, go to the first
    // pane.
    for (const QUuid& id : order)
        if (!placed.contains(id)) built.front().members.insert(id);
    for (EditorGroup& g : built)
        if (!g.selectedTabID) g.selectedTabID = membersInOrder(g, order).front();
    const PaneState before = paneState();
    m_splitOrientation = layout.orientation;
    m_groups = std::move(built);
    // Dropped panes may leave the saved index too high: 1 with a single pane left becomes 0.
    m_focusedGroup = std::clamp(layout.focused, 0, groupCount() - 1);
    publish(before);
}

} // namespace orvek
