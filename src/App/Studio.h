#pragma once
// The running studio: the editor window model over the live environment and the stores in the
// support directory, the hub the editor's views share, the windows, the quit flow and the
// application delegate, made once at start and kept for the whole run. Main thread only.

#include "AppLogic/Query/PersistedToggle.h"

#include <QObject>

#include <memory>

class QWidget;

namespace orvek {

class AppDelegate;
class EditorHub;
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
    // A main window with the application's menus and nothing else; stands in until the editor
    // module's window is installed as the scenes' `makeEditorWindow`.
    QWidget* bareEditorWindow();
    // Closing `window` takes the quit road: the close happens only when the answer is yes.
    void guardClose(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PersistedToggle m_actualPlan;
    PersistedToggle m_statistics;
    std::unique_ptr<EditorWindowModel> m_model;
    std::unique_ptr<EditorHub> m_hub;
    std::unique_ptr<StudioScenes> m_scenes;
    std::unique_ptr<QuitFlow> m_quit;
    std::unique_ptr<AppDelegate> m_delegate;
    bool m_ending = false;
};

} // namespace orvek
