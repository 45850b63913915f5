// The editor window's panes: splitting, moving, closing within a pane and the reconciliation with the
// tab list.

#include "AppLogic/Workspace/EditorTabModel.h"
#include "TextKit/TimeSource.h"
#include "WorkspaceTestSupport.h"

#include <QSignalSpy>

namespace orvek::testing {
namespace {

void dropClosed() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

EditorTabModel* planTab(EditorWindowModel& window) {
    return window.adopt(std::make_unique<EditorTabModel>(EditorTabKind::plan));
}

QSet<QUuid> ids(std::initializer_list<const EditorTabModel*> tabs) {
    QSet<QUuid> out;
    for (auto* t : tabs)
        out.insert(t->id());
    return out;
}

TEST(EditorGroups, SplitShowsAQueryTabInBothPanes) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* a = window.newTab({}, {}, {});
    auto* q = window.newTab({}, {}, {});
    auto* b = window.newTab({}, {}, {});
    auto* plan = planTab(window);
    window.setSelectedTabID(b->id());
    QSignalSpy orientation(&window, &EditorWindowModel::splitOrientationChanged);

    window.split(*plan, SplitOrientation::down); // not a query tab: nothing, not even the orientation
    EditorTabModel stranger;
    window.split(stranger, SplitOrientation::down);
    EXPECT_FALSE(window.isSplit());
    EXPECT_EQ(orientation.count(), 0);

    window.split(*q, SplitOrientation::right);
    ASSERT_EQ(window.groupCount(), 2);
    EXPECT_EQ(window.groups()[0].members, ids({a, q, b, plan}));
    EXPECT_EQ(window.selectedTabIDInGroup(0), b->id());
    EXPECT_EQ(window.groups()[1], (EditorGroup{ids({q}), q->id()}));
    EXPECT_EQ(window.focusedGroup(), 1);
    EXPECT_TRUE(window.isInBothGroups(*q));
    EXPECT_EQ(window.groupsShowing(*q), (std::vector<int>{0, 1}));

    // Splitting again turns the split and shows the tab in the other pane than its source.
    window.split(*a, SplitOrientation::down);
    EXPECT_EQ(window.splitOrientation(), SplitOrientation::down);
    EXPECT_EQ(window.groupCount(), 2);
    EXPECT_EQ(window.focusedGroup(), 1);
    EXPECT_EQ(window.selectedTabIDInGroup(1), a->id());
    EXPECT_EQ(orientation.count(), 1);
}

TEST(EditorGroups, ClosingTheShownTabShowsItsNeighbour) {
    struct Case {
        const char* name;
        std::vector<int> close; // indices into A, B, C, D, one close after another
        int shown;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"middle shows right", {1}, 1, 2},
        {"last shows left", {3}, 3, 2},
        {"unshown keeps selection", {0}, 2, 2},
        {"all", {0, 1, 2, 3}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
        std::vector<EditorTabModel*> tabs;
        for (int i = 0; i < 4; ++i)
            tabs.push_back(window.newTab({}, {}, {}));
        window.setSelectedTabID(tabs[std::size_t(c.shown)]->id());
        for (int i : c.close)
            window.close(tabs[std::size_t(i)]->id());
        const auto expected =
            c.expected ? std::optional<QUuid>(tabs[std::size_t(*c.expected)]->id()) : std::nullopt;
        EXPECT_EQ(window.selectedTabID(), expected);
        if (!c.expected) {
            EXPECT_TRUE(window.groups()[0].members.isEmpty());
        }
        dropClosed();
    }
}

TEST(EditorGroups, OneChangeRemovingTwoTabsShowsTheNeighbourByTheOldOrder) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* a = window.newTab({}, {}, {});
    auto* d = window.newTab({}, {}, {});
    // B and C stand between A and D in the old list; the pane still holds them and shows C.
    const QUuid b = QUuid::createUuid(), c = QUuid::createUuid();
    window.setSelectedTabID(b);
    window.setSelectedTabID(c);
    window.syncGroups({a->id(), b, c, d->id()});
    EXPECT_EQ(window.groups()[0], (EditorGroup{ids({a, d}), d->id()})); // position 2, clamped to the last
}

TEST(EditorGroups, ReorderingChangesNoPaneAndNewTabsJoinTheFocusedPane) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* a = window.newTab({}, {}, {});
    auto* b = window.newTab({}, {}, {});
    window.moveToOtherGroup(*b, 0);
    ASSERT_EQ(window.focusedGroup(), 1);
    const auto before = window.groups();
    window.setTabOrder({b->id(), a->id()});
    EXPECT_EQ(window.groups(), before);
    auto* c = window.newTab({}, {}, {});
    EXPECT_EQ(window.groups()[1].members, ids({b, c}));
    EXPECT_EQ(window.groups()[0].members, ids({a}));
    EXPECT_EQ(window.tabsInGroup(1), (std::vector<EditorTabModel*>{b, c}));
}

TEST(EditorGroups, AnEmptiedPaneCollapsesAndTheOtherIsFocused) {
    for (int closedGroup : {1, 0}) {
        SCOPED_TRACE(closedGroup);
        EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
        auto* a = window.newTab({}, {}, {});
        auto* b = window.newTab({}, {}, {});
        window.moveToOtherGroup(*b, 0);
        window.focus(closedGroup == 1 ? 0 : 1);
        window.close(closedGroup == 1 ? b->id() : a->id());
        EXPECT_EQ(window.groupCount(), 1);
        EXPECT_EQ(window.focusedGroup(), 0);
        EXPECT_EQ(window.groups()[0].members, ids({closedGroup == 1 ? a : b}));
        dropClosed();
    }
}

TEST(EditorGroups, DetachMoveAndCanMove) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* a = window.newTab({}, {}, {});
    EXPECT_FALSE(window.canMoveToOtherGroup(*a, 0)); // the only tab of a single pane
    auto* plan = planTab(window);
    EXPECT_TRUE(window.canMoveToOtherGroup(*plan, 0)); // any kind
    EXPECT_FALSE(window.canMoveToOtherGroup(*a, 1));
    EXPECT_FALSE(window.detach(*a, 0)); // shown in one pane only

    window.split(*a, SplitOrientation::right);
    EXPECT_TRUE(window.detach(*a, 1)); // stays open in pane 0; pane 1 emptied and gone
    EXPECT_EQ(window.groupCount(), 1);
    EXPECT_NE(window.tab(a->id()), nullptr);

    window.split(*a, SplitOrientation::right);
    const auto before = window.groups();
    window.move(a->id(), 1, 1);
    window.move(a->id(), 0, 5);
    window.move(QUuid::createUuid(), 0, 1);
    EXPECT_EQ(window.groups(), before);
    window.moveToOtherGroup(*a, 0); // shown in both: afterwards only in the target
    EXPECT_EQ(window.groupsShowing(*a), (std::vector<int>{1}));

    const auto before2 = window.groups();
    window.select(plan->id(), 1); // not a member of pane 1: nothing, not even the focus
    window.select(a->id(), 7);
    EXPECT_EQ(window.groups(), before2);
    EXPECT_TRUE(window.tabsInGroup(-1).empty());
    EXPECT_TRUE(window.tabsInGroup(2).empty());
    EXPECT_EQ(window.selectedTabIDInGroup(-1), std::nullopt);
    EXPECT_EQ(window.selectedTabInGroup(9), nullptr);
}

TEST(EditorGroups, UnsplitMergesAndKeepsTheFocusedSelection) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* a = window.newTab({}, {}, {});
    auto* q = window.newTab({}, {}, {});
    auto* b = window.newTab({}, {}, {});
    window.moveToOtherGroup(*b, 0);           // {A, Q} and {B}
    window.split(*q, SplitOrientation::down); // source is pane 0: {A, Q} and {Q, B}, pane 1 shows Q
    window.select(b->id(), 1);
    window.unsplit();
    ASSERT_EQ(window.groupCount(), 1);
    EXPECT_EQ(window.groups()[0], (EditorGroup{ids({a, q, b}), b->id()}));
    EXPECT_EQ(window.focusedGroup(), 0);
    EXPECT_EQ(window.splitOrientation(), SplitOrientation::down);
}

} // namespace
} // namespace orvek::testing
