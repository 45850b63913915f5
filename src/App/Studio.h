#pragma once
// The running studio: the editor window model over the live environment and the stores in the
// support directory, the hub the editor's views share, the object explorer and saved connections, the
// windows, the quit flow and the application delegate, made once at start and kept for the whole run. Main
// thread only.

#include "AppLogic/Query/PersistedToggle.h"

#include <QObject>

#include <memory>

class QWidget;

namespace orvek {

class AppDelegate;
class ConnectionsViewModel;
class EditorHub;
class EditorSidebarPane;
class ObjectActions;
class ObjectExplorerModel;
class StudioNavigator;
class StudioTools;
class EditorWindowModel;
class QuitFlow;
class StudioScenes;
struct StudioCommandHooks;

class Studio : public QObject {
    Q_OBJECT
public:
    explicit Studio(QObject* parent = nullptr);
    ~Studio() override;

    EditorWindowModel& model() const { return *m_model; }
    EditorHub& hub() const { return *m_hub; }
    StudioScenes& scenes() const { return *m_scenes; }
    QuitFlow& quit() const { return *m_quit; }
    AppDelegate& delegate() const { return *m_delegate; }

    // What the application-wide menu items do.
    StudioCommandHooks commandHooks();
    // The editor window over this studio's hub: the sidebar with the object explorer, the
    // application's menu items beside the editor's, and closing it takes the quit road.
    QWidget* editorWindow();
    // Closing `window` takes the quit road: the close happens only when the answer is yes.
    void guardClose(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PersistedToggle m_actualPlan;
    PersistedToggle m_statistics;
    std::unique_ptr<EditorWindowModel> m_model;
    std::unique_ptr<EditorHub> m_hub;
    ObjectExplorerModel* m_explorer = nullptr; // the process's one explorer
    std::unique_ptr<ConnectionsViewModel> m_connections;
    std::unique_ptr<EditorSidebarPane> m_sidebarPane;
    std::unique_ptr<StudioNavigator> m_navigator;
    std::unique_ptr<ObjectActions> m_actions;
    std::unique_ptr<StudioTools> m_tools;
    std::unique_ptr<StudioScenes> m_scenes;
    std::unique_ptr<QuitFlow> m_quit;
    std::unique_ptr<AppDelegate> m_delegate;
    bool m_ending = false;
};

} // namespace orvek
