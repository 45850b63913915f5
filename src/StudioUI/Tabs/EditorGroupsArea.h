#pragma once
// The middle of the editor window: one editor group, or two side by side or stacked when the window
// is split. Each group is its tab strip over a stack of the views of its tabs, raising the selected
// tab's, chosen by the tab's own models first, then its kind. A tab's view is made the first time the
// tab shows and kept until the tab leaves (switching only raises it); splitting keeps the first group
// and its views, and unsplitting hands the second group's views to the first. Groups, selection,
// focus and orientation are the window model's; editors come from the controller caches.

#include "StudioUI/Tabs/EditorTabViews.h"

#include <QList>
#include <QUuid>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>

class QSplitter;
class QVBoxLayout;

namespace orvek {

class EditorHub;
class EditorTabModel;
class CompareTabView;
class EditorToolHost;
class ToolTabView;
class EditorTabView;
class PageStack;
class ServerReportView;
class TabStrip;

class EditorGroupView : public QWidget {
    Q_OBJECT
public:
    EditorGroupView(EditorHub& hub, EditorTabViews& views, int group, QWidget* parent = nullptr);
    ~EditorGroupView() override;

    int group() const { return m_group; }
    TabStrip* strip() const { return m_strip; }
    QWidget* focusBar() const { return m_focusBar; }
    // What the group shows now: the selected tab's view or the placeholder.
    QWidget* content() const;
    // The tab views in this group's stack, the shown one and the ones kept for switching back.
    QList<EditorTabView*> tabViews() const;
    // Keeps a view in the stack without showing it.
    void keep(EditorTabView* view);
    // Hides the group, stops it following the model and deletes it once the event being handled
    // is done. Its tabs' editor views are to be kept elsewhere first.
    void retire();
    // The content's identity: group, "-", the tab's identifier, and for query tabs "-" and whether the
    // mirror is shown; empty for the placeholder.
    const QString& identity() const { return m_identity; }

    // The identity the content of a tab in a group carries.
    static QString identity(EditorHub& hub, int group, const EditorTabModel* tab);

private:
    void update();
    QWidget* contentFor(EditorTabModel* tab);
    QWidget* placeholder();
    QWidget* compareView(EditorTabModel& tab);
    // The data browser view of a browser tab, made on first use and kept while the tab lives.
    QWidget* browserView(EditorTabModel& tab);
    void pruneCompareViews();
    // The plan pane of a plan tab, made on first use and kept while the tab lives.
    QWidget* planView(EditorTabModel& tab);
    void prunePlanViews();
    QWidget* erDiagramView(EditorTabModel& tab);
    void dropERView(QWidget* keep);
    // The view of a tool tab, kept while the tab lives and shows the same model, so each tool's state
    // is there when the tab comes back; a reused tab handed a new model gets a new view.
    QWidget* toolView(EditorTabModel& tab);
    void pruneToolViews();
    // The view of a schema compare tab, kept while the tab lives; its editors live in the cache.
    QWidget* schemaCompareView(EditorTabModel& tab);
    // The report view of a Problems tab, kept while the tab lives; none when the window holds no
    // report for the tab.
    QWidget* problemsView(EditorTabModel& tab);
    void pruneProblemsViews();
    // The view of a server report tab, kept while the tab lives; none without a report model.
    QWidget* serverReportView(EditorTabModel& tab);
    void pruneServerReportViews();

    EditorHub& m_hub;
    EditorTabViews& m_views;
    int m_group = 0;
    QVBoxLayout* m_layout = nullptr;
    TabStrip* m_strip = nullptr;
    QWidget* m_focusBar = nullptr;
    PageStack* m_stack = nullptr;
    QWidget* m_placeholder = nullptr;
    QString m_identity;
    std::map<QUuid, QPointer<CompareTabView>> m_compareViews;
    // The shown ER tab's view: built when the tab shows, gone when another shows, so the tab's one
    // scroll area can follow it into whichever group shows it.
    QPointer<QWidget> m_erView;
    QUuid m_erTab;
    std::map<QUuid, QPointer<QWidget>> m_browserViews;
    std::map<QUuid, QPointer<QWidget>> m_planViews;
    std::unique_ptr<EditorToolHost> m_toolHost;
    std::map<QUuid, QPointer<ToolTabView>> m_toolViews;
    std::map<QUuid, QPointer<QWidget>> m_schemaCompareViews;
    std::map<QUuid, QPointer<QWidget>> m_problemsViews;
    std::map<QUuid, QPointer<ServerReportView>> m_serverReportViews;
};

class EditorGroupsArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumGroupWidth = 300;
    static constexpr int minimumGroupHeight = 200;

    explicit EditorGroupsArea(EditorHub& hub, QWidget* parent = nullptr);

    EditorGroupView* groupView(int group) const;
    QSplitter* splitter() const { return m_splitter; }
    EditorTabViews& tabViews() { return m_views; }

private:
    void layoutGroups();

    EditorHub& m_hub;
    EditorTabViews m_views;
    QVBoxLayout* m_layout = nullptr;
    QSplitter* m_splitter = nullptr;
    QPointer<EditorGroupView> m_groups[2];
    int m_shownCount = 0;
    bool m_shownSplitDown = false;
};

} // namespace orvek
