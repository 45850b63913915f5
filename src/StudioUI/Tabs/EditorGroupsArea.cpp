/*
 * Shows the window's one or two editor groups and keeps them in step with the tab model. The area
 * answers split and orientation changes by rearranging the groups; each group answers model
 * changes by raising its selected tab's view, making it when needed. SQL editor views come from
 * one EditorTabViews that both groups share, and move between their stacks. Other views belong to
 * a single group, in maps keyed by tab identifier, except the ER view, which has a slot of its
 * own. The maps hold QPointers, so a widget that died reads as null and its entry is dropped.
 */
#include "StudioUI/Tabs/EditorGroupsArea.h"

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/ProblemsTab/ProblemReports.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "OrvekUI/Style/Divider.h"
#include "StudioUI/ActivityMonitor/ServerReportView.h"
#include "StudioUI/Analysis/ProblemsTabView.h"
#include "StudioUI/DataTools/DataBrowserView.h"
#include "StudioUI/DataTools/ERDiagramHost.h"
#include "StudioUI/Hubs/CompareEditorsCache.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Results/PlanTabHost.h"
#include "StudioUI/Tabs/CompareTabView.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/PageStack.h"
#include "StudioUI/Tabs/TabStrip.h"
#include "StudioUI/Tools/SchemaCompareTabView.h"
#include "ToolsUI/ToolTabs/ToolTabView.h"
#include "ToolsUI/Tools/EditorToolHost.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The 2-pixel accent line over the focused group's strip.
class FocusBar : public QWidget {
public:
    explicit FocusBar(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(2);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A plain widget paints no background of its own; with auto fill on, the Highlight role
        // becomes the visible line.
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Highlight);
    }
};

} // namespace

EditorGroupView::EditorGroupView(EditorHub& hub, EditorTabViews& views, int group, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub)
    , m_views(views)
    , m_group(group)
    , m_toolHost(std::make_unique<EditorToolHost>(hub.toolTabs(), hub.controllers(),
                                                  hub.model().env().timeSource())) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_focusBar = new FocusBar(this);
    m_layout->addWidget(m_focusBar);
    m_strip = new TabStrip(hub, group, this);
    m_layout->addWidget(m_strip);
    m_layout->addWidget(Divider::plain(this));
    m_stack = new PageStack(this);
    m_layout->addWidget(m_stack, 1);

    ToolTabs& model = hub.toolTabs();
    using Notify = void (ToolTabs::*)();
    for (Notify signal :
         std::initializer_list<Notify>{&ToolTabs::groupsChanged, &ToolTabs::selectedTabIDChanged,
                                       &ToolTabs::tabsChanged, &ToolTabs::focusedGroupChanged})
        connect(&model, signal, this, [this] { update(); });
    // Connected after the update above, and Qt calls slots in the order of connection: the group
    // has already turned to its new content when the closed tabs' views are pruned.
    connect(&model, &ToolTabs::tabsChanged, this, [this] {
        pruneCompareViews();
        prunePlanViews();
        pruneToolViews();
        pruneProblemsViews();
        pruneServerReportViews();
    });
    // The signals tell of later changes only, so the first content is chosen here.
    update();
}

// Defined here because the header only forward-declares EditorToolHost, and the unique_ptr needs
// the full type to delete it.
EditorGroupView::~EditorGroupView() = default;

void EditorGroupView::retire() {
    // What took the group away is often an item of its own strip's menu, a button in it or a key
    // in one of its views, and Qt goes on using that widget once the signal returns: the group
    // goes when the event is done. Until then it is out of sight and follows the model no more, so
    // nothing is put into its stack in the meantime (a new split makes a group of its own).
    QObject::disconnect(&m_hub.toolTabs(), nullptr, this, nullptr);
    hide();
    deleteLater();
}

// A query tab in both groups gives "0-<UUID>-false" in group 0 and "1-<UUID>-true" in group 1,
// where the mirror shows. In one group only it ends in "-false"; a tab that isn't shown as a query
// has no ending at all.
QString EditorGroupView::identity(EditorHub& hub, int group, const EditorTabModel* tab) {
    if (!tab) return {};
    QString id = QString::number(group) + u'-' + tab->id().toString(QUuid::WithoutBraces).toUpper();
    // The kind alone doesn't settle it: a tab with a browser, plan or compare model is shown by
    // that model's view, so it counts as no query here.
    const bool query = !tab->browser() && !tab->planDocument() && !tab->compare() && tab->kind().isQuery();
    if (query) id += (group == 1 && hub.toolTabs().isInBothGroups(*tab)) ? u"-true"_s : u"-false"_s;
    return id;
}

QWidget* EditorGroupView::content() const {
    return m_stack->currentWidget();
}

// Pages of other kinds fail the cast and are left out. The list is a copy, so layoutGroups can
// move the views to another stack while walking it.
QList<EditorTabView*> EditorGroupView::tabViews() const {
    QList<EditorTabView*> views;
    for (int i = 0; i < m_stack->count(); ++i)
        if (auto* view = qobject_cast<EditorTabView*>(m_stack->widget(i))) views << view;
    return views;
}

void EditorGroupView::keep(EditorTabView* view) {
    // contentFor calls this on each update of a query tab, mostly for a view that is already here.
    if (m_stack->indexOf(view) >= 0) return;
    // Out of the other group's stack first, so no layout still lists it.
    if (auto* other = qobject_cast<PageStack*>(view->parentWidget())) other->removeWidget(view);
    m_stack->addWidget(view);
}

// Hides QWidget::update, so a call on a group chooses its content anew instead of asking for a
// repaint. It may run several times for one change; when the content is the same, the page isn't
// switched.
void EditorGroupView::update() {
    ToolTabs& model = m_hub.toolTabs();
    m_focusBar->setVisible(model.isSplit() && model.focusedGroup() == m_group);
    // An index the model doesn't have counts as no tab: with a groupCount of 1, group 1 gets the
    // placeholder and the model isn't asked for its selection.
    EditorTabModel* tab = m_group < model.groupCount() ? model.selectedTabInGroup(m_group) : nullptr;
    m_identity = EditorGroupView::identity(m_hub, m_group, tab);
    QWidget* content = contentFor(tab);
    if (m_stack->currentWidget() != content) m_stack->setCurrentWidget(content);
    // After the switch, so an ER view that has to go is no longer the current page.
    dropERView(content);
}

// Finds or makes the page for a tab and never returns null. A kind whose view comes back null
// falls through the checks below it, and a tab that isn't a query ends at the placeholder.
QWidget* EditorGroupView::contentFor(EditorTabModel* tab) {
    // The tab's own models first, then its kind; kinds whose views this window doesn't have yet show
    // the placeholder.
    if (tab && tab->compare()) return compareView(*tab);
    if (tab && tab->kind() == EditorTabKind::erDiagram)
        if (QWidget* view = erDiagramView(*tab)) return view;
    if (tab && tab->browser()) return browserView(*tab);
    if (tab && tab->planDocument()) return planView(*tab);
    if (tab && tab->kind() == EditorTabKind::tool) return toolView(*tab);
    if (tab && tab->kind() == EditorTabKind::schemaCompare)
        if (QWidget* view = schemaCompareView(*tab)) return view;
    if (tab && tab->kind() == EditorTabKind::problems)
        if (QWidget* view = problemsView(*tab)) return view;
    if (tab && tab->kind() == EditorTabKind::serverReport)
        if (QWidget* view = serverReportView(*tab)) return view;
    if (!tab || tab->browser() || tab->planDocument() || !tab->kind().isQuery()) return placeholder();
    // The group is part of the request because group 1 shows a mirror of a tab that both groups
    // hold.
    const std::shared_ptr<SQLEditorController> controller = m_hub.mirrors().controller(*tab, m_group);
    EditorTabView* view = m_views.view(*tab, controller, m_stack);
    keep(view);
    return view;
}

QWidget* EditorGroupView::compareView(EditorTabModel& tab) {
    // Has to come before the lookup: operator[] puts a null entry in the map for a new tab, and a
    // prune after it would erase that entry while the reference still points at it. The other
    // views that are looked up this way keep the same order.
    pruneCompareViews();
    QPointer<CompareTabView>& view = m_compareViews[tab.id()];
    if (!view) {
        view = new CompareTabView(*tab.compare(), m_hub.compareEditors().controller(tab), m_stack);
        m_stack->addWidget(view);
    }
    return view;
}

void EditorGroupView::pruneCompareViews() {
    for (auto it = m_compareViews.begin(); it != m_compareViews.end();) {
        const EditorTabModel* tab = m_hub.toolTabs().tab(it->first);
        // An entry stays only while its widget lives, its tab is open and the tab still carries a
        // compare.
        if (it->second && tab && tab->compare()) {
            ++it;
            continue;
        }
        if (it->second) it->second->deleteLater();
        it = m_compareViews.erase(it);
    }
}

QWidget* EditorGroupView::erDiagramView(EditorTabModel& tab) {
    // Asked again for the tab it already shows, as on a focus change, the group keeps the view it
    // has.
    if (m_erView && m_erTab == tab.id()) return m_erView;
    if (!m_hub.erDiagrams()) return nullptr;
    QWidget* view = m_hub.erDiagrams()->makeView(tab, m_stack);
    // Leaves before the old view is touched; update drops that one after raising whatever is shown
    // instead.
    if (!view) return nullptr;
    dropERView(nullptr);
    m_erView = view;
    m_erTab = tab.id();
    m_stack->addWidget(view);
    return view;
}

// Removes the ER view unless it is the page to keep; null removes whichever there is. m_erTab
// keeps its old value, which does no harm, as it is read only together with a live m_erView.
void EditorGroupView::dropERView(QWidget* keep) {
    if (!m_erView || m_erView == keep) return;
    QWidget* gone = m_erView;
    m_erView = nullptr;
    m_stack->removeWidget(gone);
    gone->hide();
    // Later, as its own menu may be what switched tabs; dying, it hands its tab's scroll area back.
    gone->deleteLater();
}

QWidget* EditorGroupView::browserView(EditorTabModel& tab) {
    // Made afresh each time the tab comes to the front (its view states start over), kept while shown.
    QPointer<QWidget>& view = m_browserViews[tab.id()];
    if (view && m_stack->currentWidget() == view) return view;
    // The page on screen is spared until the next switch. Going from A to B makes B's view and
    // leaves A's alone; going back to A finds A's old view off screen, schedules its deletion and
    // makes a new one in its place.
    for (auto& [id, other] : m_browserViews)
        if (other && other != m_stack->currentWidget()) other->deleteLater();
    // Also erases the null entry that the first lookup made for a new tab, which leaves that
    // reference dangling, so the entry is looked up again below.
    std::erase_if(m_browserViews, [](const auto& entry) { return !entry.second; });
    QPointer<QWidget>& fresh = m_browserViews[tab.id()];
    fresh = new DataBrowserView(&m_hub.model(), &tab, tab.browser().get(), m_stack);
    m_stack->addWidget(fresh);
    return fresh;
}

void EditorGroupView::prunePlanViews() {
    // The predicate does two jobs: it returns true for entries to erase and, on the way, schedules
    // their widgets for deletion.
    std::erase_if(m_planViews, [this](auto& entry) {
        if (entry.second && m_hub.toolTabs().tab(entry.first)) return false;
        if (entry.second) entry.second->deleteLater();
        return true;
    });
}

QWidget* EditorGroupView::planView(EditorTabModel& tab) {
    // Kept while the tab lives, so its mode, selection and zoom are there when the tab comes back.
    prunePlanViews();
    QPointer<QWidget>& view = m_planViews[tab.id()];
    if (!view) {
        view = PlanTabHost::make(m_hub, tab, m_stack);
        m_stack->addWidget(view);
    }
    return view;
}

void EditorGroupView::pruneToolViews() {
    std::erase_if(m_toolViews, [this](auto& entry) {
        const EditorTabModel* tab = m_hub.toolTabs().tab(entry.first);
        const ToolTabContent* content = tab ? m_hub.toolTabs().tool(*tab) : nullptr;
        // Comparing the models catches a tab that stayed open but was handed other content; its
        // old view goes and toolView makes another.
        if (entry.second && content && content->model == entry.second->model()) return false;
        if (entry.second) {
            // Out of the stack at once, because deleteLater leaves the widget alive until control
            // is back in the event loop.
            m_stack->removeWidget(entry.second);
            entry.second->deleteLater();
        }
        return true;
    });
}

QWidget* EditorGroupView::toolView(EditorTabModel& tab) {
    pruneToolViews();
    const ToolTabContent* content = m_hub.toolTabs().tool(tab);
    // Returns before the lookup, so a tab without content leaves no empty entry in the map.
    if (!content) return placeholder();
    QPointer<ToolTabView>& view = m_toolViews[tab.id()];
    if (!view) {
        view = new ToolTabView(*content, *m_toolHost, m_stack);
        m_stack->addWidget(view);
    }
    return view;
}

QWidget* EditorGroupView::schemaCompareView(EditorTabModel& tab) {
    std::erase_if(m_schemaCompareViews, [this](auto& entry) {
        const EditorTabModel* open = m_hub.toolTabs().tab(entry.first);
        if (entry.second && open && m_hub.toolTabs().schemaCompare(*open)) return false;
        if (entry.second) {
            m_stack->removeWidget(entry.second);
            entry.second->deleteLater();
        }
        return true;
    });
    const std::shared_ptr<SchemaCompareModel> compare = m_hub.toolTabs().schemaCompare(tab);
    // No model means no entry in the map, and the null sends contentFor on to its later checks.
    if (!compare) return nullptr;
    QPointer<QWidget>& view = m_schemaCompareViews[tab.id()];
    if (!view) {
        view = new SchemaCompareTabView(m_hub.toolTabs(), *compare, m_hub.compareEditors().controller(tab),
                                        m_stack);
        m_stack->addWidget(view);
    }
    return view;
}

void EditorGroupView::pruneProblemsViews() {
    std::erase_if(m_problemsViews, [this](auto& entry) {
        const EditorTabModel* tab = m_hub.toolTabs().tab(entry.first);
        // The reports are asked here, not the tab's kind: a tab that is still open loses its view
        // once its report is gone.
        if (entry.second && tab && m_hub.problemReports().problems(*tab)) return false;
        if (entry.second) {
            m_stack->removeWidget(entry.second);
            entry.second->deleteLater();
        }
        return true;
    });
}

QWidget* EditorGroupView::problemsView(EditorTabModel& tab) {
    // Kept while the tab lives, so its filters and selection are there when the tab comes back.
    pruneProblemsViews();
    ProblemsTabModel* problems = m_hub.problemReports().problems(tab);
    if (!problems) return nullptr;
    QPointer<QWidget>& view = m_problemsViews[tab.id()];
    if (!view) {
        view = new ProblemsTabView(m_hub, *problems, m_stack);
        m_stack->addWidget(view);
    }
    return view;
}

void EditorGroupView::pruneServerReportViews() {
    std::erase_if(m_serverReportViews, [this](auto& entry) {
        const EditorTabModel* tab = m_hub.toolTabs().tab(entry.first);
        if (entry.second && tab && m_hub.toolTabs().serverReport(*tab)) return false;
        if (entry.second) {
            m_stack->removeWidget(entry.second);
            entry.second->deleteLater();
        }
        return true;
    });
}

QWidget* EditorGroupView::serverReportView(EditorTabModel& tab) {
    // Kept while the tab lives, so "Show passed checks" and each card's script stay as the user left
    // them; a new analysis in the same tab is followed by the same view.
    pruneServerReportViews();
    std::shared_ptr<ServerReportModel> report = m_hub.toolTabs().serverReport(tab);
    if (!report) return nullptr;
    QPointer<ServerReportView>& view = m_serverReportViews[tab.id()];
    if (!view) {
        view = new ServerReportView(m_hub.toolTabs(), std::move(report), m_stack);
        m_stack->addWidget(view);
    } else {
        // Runs on each update while the tab is selected, so the model passed is often the one the
        // view already has.
        view->setModel(std::move(report));
    }
    return view;
}

// Made on first need and kept for the life of the group, so each group has its own page and
// button.
QWidget* EditorGroupView::placeholder() {
    if (m_placeholder) return m_placeholder;
    auto* box = new QWidget(m_stack);
    auto* stack = new QVBoxLayout(box);
    stack->setSpacing(12);
    // This stretch and the one added last share the spare height, which centres the note and
    // button.
    stack->addStretch(1);
    auto* note = new QLabel(u"No query tabs open."_s, box);
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setAlignment(Qt::AlignCenter);
    stack->addWidget(note);
    auto* button = new QPushButton(u"New Query"_s, box);
    button->setObjectName(u"newQueryButton"_s);
    // The key is the menu's "New Query Tab": a second holder of the chord in the window would leave
    // it ambiguous, and Qt fires neither. The tip names the keymap's chord.
    const auto tip = [button, keys = QPointer<KeymapStore>(&m_hub.keys())] {
        const auto chord = keys ? keys->chord(KeyCommand::newQueryTab) : std::nullopt;
        button->setToolTip(chord ? u"New Query ("_s + chord->displayText() + u")"_s : u"New Query"_s);
    };
    tip();
    connect(&m_hub.keys(), &KeymapStore::keymapChanged, button, tip);
    stack->addWidget(button, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    connect(button, &QPushButton::clicked, this, [this] {
        ToolTabs& model = m_hub.toolTabs();
        // Focus moves first, so the new tab is meant for the group whose button was clicked, even
        // if the other had the focus.
        model.focus(m_group);
        const auto saved = model.connections();
        // Starts on the first saved connection, or on none when the list is empty.
        model.newTab(saved.empty() ? std::nullopt : std::optional<QUuid>(saved.front().id), std::nullopt,
                     QString());
    });
    m_placeholder = box;
    m_stack->addWidget(box);
    return box;
}

EditorGroupsArea::EditorGroupsArea(EditorHub& hub, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub)
    , m_views(hub) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    ToolTabs& model = hub.toolTabs();
    // The groups are rearranged before anything is pruned, so on an unsplit the second group's
    // views already stand in the first one's stack when m_views drops what it no longer needs.
    connect(&model, &ToolTabs::groupsChanged, this, [this] {
        layoutGroups();
        m_hub.mirrors().prune();
        m_views.prune();
    });
    connect(&model, &ToolTabs::tabsChanged, this, [this] { m_views.prune(); });
    connect(&model, &ToolTabs::splitOrientationChanged, this, [this] { layoutGroups(); });
    // Comes after the connections, so the area's slots run before those of the groups made here:
    // when groupsChanged arrives, the layout is settled before a group updates.
    layoutGroups();
}

// Null for an index outside 0 and 1, and for group 1 while the window isn't split.
EditorGroupView* EditorGroupsArea::groupView(int group) const {
    return group >= 0 && group < 2 ? m_groups[group].data() : nullptr;
}

void EditorGroupsArea::layoutGroups() {
    const ToolTabs& model = m_hub.toolTabs();
    const int count = model.isSplit() ? 2 : 1;
    const bool down = model.splitOrientation() == SplitOrientation::down;
    // Orientation matters only with two groups. If it changes while there is one, this returns and
    // leaves the remembered value alone; the next split changes the count from 1 to 2, gets past
    // this line and reads the orientation then.
    if (m_groups[0] && count == m_shownCount && (count == 1 || down == m_shownSplitDown)) return;
    m_shownCount = count;
    m_shownSplitDown = down;
    // The first group stays through splits, so its tabs keep their views.
    if (!m_groups[0]) {
        m_groups[0] = new EditorGroupView(m_hub, m_views, 0, this);
        m_layout->addWidget(m_groups[0]);
    }
    EditorGroupView* first = m_groups[0];
    if (count == 1) {
        if (EditorGroupView* second = m_groups[1]) {
            // The second group's tabs join the first; their views go with them.
            for (EditorTabView* view : second->tabViews())
                first->keep(view);
            // Cleared at once, not when the widget dies: groupView(1) answers null from here on,
            // and a new split builds a fresh group even if the old one still awaits deletion.
            m_groups[1] = nullptr;
            second->retire();
        }
        if (m_splitter) {
            // The first group has to leave the splitter before that is deleted, since a widget
            // takes its children with it.
            first->setParent(this);
            m_layout->addWidget(first);
            // Gone later too: it still holds the second group until that goes.
            m_layout->removeWidget(m_splitter);
            m_splitter->hide();
            m_splitter->deleteLater();
            m_splitter = nullptr;
        }
        // Lifts the minimum that a split had set.
        first->setMinimumSize(0, 0);
        first->show();
        return;
    }
    if (!m_splitter) {
        m_layout->removeWidget(first);
        m_splitter = new QSplitter(this);
        // Dragging the handle can then shrink a group to its minimum size but not to nothing.
        m_splitter->setChildrenCollapsible(false);
        m_splitter->addWidget(first);
        m_layout->addWidget(m_splitter);
    }
    m_splitter->setOrientation(down ? Qt::Vertical : Qt::Horizontal);
    if (!m_groups[1]) {
        m_groups[1] = new EditorGroupView(m_hub, m_views, 1, m_splitter);
        m_splitter->addWidget(m_groups[1]);
    }
    for (EditorGroupView* group : {first, m_groups[1].data()}) {
        // Only the direction of the split is limited: 300 wide when side by side, 200 high when
        // stacked, and 0 the other way.
        group->setMinimumSize(down ? QSize(0, minimumGroupHeight) : QSize(minimumGroupWidth, 0));
        group->show();
    }
    // Halves, whichever way the groups now stand.
    m_splitter->setSizes({1, 1});
}

} // namespace orvek
