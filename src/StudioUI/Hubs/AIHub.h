#pragma once
// The assistant's state that the editor windows share (its settings, the side panel's chat, the
// pane layout that holds the panel) and the editor's AI actions: each gathers one tab's SQL,
// errors or plans, refuses with a plain message when there is nothing to send, asks before SQL
// of a production connection goes out, reads the SQL rules and shows the chat in the side panel
// or in a tool tab. The context menu's items come from here too.
// Main thread only.

#include "AppLogic/AI/AIAction.h"
#include "AppLogic/AI/AIRules.h"
#include "OrvekUI/Editor/SQLEditorServices.h"
#include "SQLKit/Plans/PlanDocument.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class SQLEditorController;
class AIAssistantSettings;
class AIPanelModel;
class EditorTabModel;
class PaneLayout;
class StudioWindows;
class ToolTabs;

class AIHub : public QObject {
    Q_OBJECT
public:
    // What the actions reach in the editor window; the references outlive the hub.
    struct Services {
        // The window's tabs: the selected one, their connections, the chats opened as tool tabs.
        ToolTabs& tabs;
        // The settings window, opened on its assistant pane.
        StudioWindows& windows;
        // The window alerts and questions attach to; none while there is none.
        std::function<QWidget*()> window;
        // The editor that edits the tab now (a focused split pane, else the tab's own); none: the
        // tab's text as it stands.
        std::function<SQLEditorController*(const QUuid& id)> editor;
    };

    // The composition makes one over its own user defaults, password store and network, so the
    // settings pane and the editor's actions read the same key from the same keyring.
    AIHub(std::shared_ptr<AIAssistantSettings> settings, Services services, QObject* parent = nullptr);
    ~AIHub() override;

    AIAssistantSettings& settings() const { return *m_settings; }
    AIPanelModel& panel() const { return *m_panel; }
    // The layout holding the side panel; none until a window installed it (then every action goes
    // to a tool tab).
    PaneLayout* panes() const;

    // `inPanel` none: the side panel's visibility decides. Asked while the keyring is still giving
    // the key, the action waits for it (the side panel says so) and then goes on as asked; a later
    // request takes the place of one still waiting.
    void ask(AIAction action, EditorTabModel& tab, SQLEditorController* controller,
             std::optional<bool> inPanel = std::nullopt);
    // The question typed in the side panel, with the selected query tab's SQL when it is included.
    void sendFromPanel(const QString& question);
    // A quick action of the side panel on the selected query tab.
    void runFromPanel(AIAction action);
    // The plans shown; `tab` produced them (none for a plan file), `connectionTab` stands for their
    // server in the production check when there is no `tab`.
    void reviewPlan(const std::vector<PlanDocument>& plans, EditorTabModel* tab,
                    EditorTabModel* connectionTab);
    // True when the user chose to send.
    bool confirmProduction(const QString& connectionName, const QString& host, QWidget* parent) const;
    // The rules text for one request; an alert first names the rule files that couldn't be read.
    std::optional<QString> loadRules(QWidget* parent) const;
    // Which table definitions would go with a request from the selected tab.
    QString contextSummary() const;
    // The schemas of the selected tab's snapshot, once each, in name order.
    QStringList schemas() const;
    // The settings window on its assistant pane.
    void openSettings() const;
    // The host named to the user: the endpoint's, else "the AI server".
    QString host() const;

    // Whether the editor offers its AI actions: the assistant is ready, or it was ready when last
    // used and waits for the keyring to give the key again.
    bool offersActions() const;
    // True while an action asked during the keyring's read waits for the key.
    bool hasWaitingAction() const { return bool(m_waiting); }

    // "Ask AI: …" for each action, when the editor offers them and the tab holds SQL; else none.
    std::vector<EditorMenuItem> menuItems(EditorTabModel& tab, SQLEditorController& controller);
    // Called each time an editor window is shown: the side panel is in `panes`.
    void install(PaneLayout& panes);

private:
    bool productionAllowed(const EditorTabModel* tab) const;
    QWidget* window() const;
    EditorTabModel* selectedQueryTab() const;
    SQLEditorController* editor(const QUuid& id) const;
    void revealPanel() const;
    bool readingKey() const;
    // While the key is read, keeps `resume` to run once the keyring answered (or the wait ended)
    // and shows the wait in the side panel; false when nothing is read and the request goes on now.
    bool waitForKey(std::function<void()> resume);
    void resumeWaiting();

    std::shared_ptr<AIAssistantSettings> m_settings;
    Services m_services;
    std::unique_ptr<AIPanelModel> m_panel;
    QPointer<PaneLayout> m_panes;
    // The request asked while the key was read; it holds its tab and editor weakly.
    std::function<void()> m_waiting;
};

} // namespace orvek
