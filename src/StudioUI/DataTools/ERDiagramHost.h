#pragma once
// The ER diagram tabs of one editor window: their models (read over the object explorer's catalog
// session of their server, boxes kept in the positions store), the scroll area of each tab, and the
// view of a tab built for the group that shows it. The window's owner keeps one. Main thread only.

#include "AppLogic/Workspace/ERDiagramTabs.h"
#include "StudioUI/DataTools/ERDiagramControllers.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace orvek {

class EditorTabModel;
class ERPositionStore;
class ObjectActions;
class ObjectExplorerModel;
class TabOpener;

// What the tabs' views act with; the pointers must outlive the host or be null. No store: the one in
// the support folder.
struct ERDiagramServices {
    TabOpener* editor = nullptr;
    // The catalog sessions of the servers; null: every server action says the server is gone.
    ObjectExplorerModel* explorer = nullptr;
    // The dependency sheet; null: "Find Usages" and "Dependencies" do nothing.
    ObjectActions* actions = nullptr;
    std::shared_ptr<ERPositionStore> store;
};

class ERDiagramHost : public QObject {
    Q_OBJECT
public:
    explicit ERDiagramHost(ERDiagramServices services, QObject* parent = nullptr);
    ~ERDiagramHost() override;

    const ERDiagramServices& services() const { return m_services; }
    // A new ER tab of the database cut to the scope, added to the window and selected; its view
    // reads the tables when it first shows.
    EditorTabModel* open(const QUuid& serverID, const QString& database, const ERScope& scope);
    ERDiagramModel* diagram(const EditorTabModel& tab) const { return m_tabs.erDiagram(tab); }
    ERDiagramControllers& controllers() { return m_controllers; }
    // A new view of the tab over its scroll area; null when the tab has no diagram here.
    QWidget* makeView(EditorTabModel& tab, QWidget* parent);

private:
    ERDiagramServices m_services;
    ERDiagramTabs m_tabs;
    ERDiagramControllers m_controllers;
};

} // namespace orvek
