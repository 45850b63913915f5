#pragma once
// The assistant's side pane of the editor window: five prepared requests on the query at hand, a
// free question with the choice to include the query, which table definitions go along, the SQL
// rules switch, and the conversation under way in the compact chat view. Turned off or not set
// up, it says so and offers the one step that helps. It holds nothing of its own: the chat, the
// question and its switch live in the panel model, scope, rules and readiness in the settings,
// and every step that needs the editor goes through the actions. Main thread only.

#include "AppLogic/AI/AIAction.h"
#include "AppLogic/AI/AISchemaScope.h"
#include "ToolsUI/AI/AIChatRoutes.h"
#include "ToolsUI/AI/AIPanelActions.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orvek {

class AIAssistantSettings;
class AIChatView;
class AIPanelModel;

class AssistantPanel : public QWidget {
    Q_OBJECT
public:
    // Without models (a window made without the assistant) the panel is its header alone.
    AssistantPanel(AIPanelModel* panel, AIAssistantSettings* settings, AIChatRoutes host,
                   AIPanelActions actions, bool pinned, std::function<void(bool pinned)> setPinned,
                   std::function<void()> onHide, QWidget* parent = nullptr);

    // The scope after switching one schema on or off: off for the last one goes back to the
    // tables of the query; on under another scope starts a choice of that one.
    static AISchemaScope toggled(const AISchemaScope& scope, const QString& name, bool on);
    // The short labels of the quick actions.
    static QString shortTitle(AIAction action);

    // The window's pinned state changed: the Options menu marks follow it.
    void setPinned(bool pinned);
    bool pinned() const { return m_pinned; }
    // The question field's send step: trimmed, emptied, then handed to the host.
    void send();

    QToolButton* newChatButton() const { return m_newChat; }
    QToolButton* openInTabButton() const { return m_openInTab; }
    QToolButton* optionsButton() const { return m_options; }
    QToolButton* hideButton() const { return m_hide; }
    QPushButton* actionButton(AIAction action) const;
    QToolButton* scopeButton() const { return m_scope; }
    QLabel* contextLabel() const { return m_context; }
    QCheckBox* rulesBox() const { return m_rules; }
    QPlainTextEdit* questionField() const { return m_question; }
    QCheckBox* includeQueryBox() const { return m_include; }
    QPushButton* sendButton() const { return m_send; }
    QLabel* notReadyLabel() const { return m_notReadyText; }
    QPushButton* notReadyButton() const { return m_notReadyButton; }
    // The compact chat view while the panel model holds a chat; else null.
    AIChatView* chatView() const { return m_chatView; }
    // "notReady", "starter" or "conversation".
    QString state() const;
    // Rebuilt on every opening, as the menus of the window are.
    QMenu* optionsMenu() const { return m_optionsMenu; }
    QMenu* scopeMenu() const { return m_scopeMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeNotReady();
    QWidget* makeControls();
    QWidget* makeStarter();
    void fillOptionsMenu();
    void fillScopeMenu();
    void sync();
    void syncChat();
    void syncQuestion();
    void tintSymbols();

    QPointer<AIPanelModel> m_panel;
    QPointer<AIAssistantSettings> m_settings;
    AIChatRoutes m_host;
    AIPanelActions m_actions;
    bool m_pinned = true;
    std::function<void(bool)> m_setPinned;
    std::function<void()> m_onHide;

    QToolButton* m_newChat = nullptr;
    QToolButton* m_openInTab = nullptr;
    QToolButton* m_options = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QToolButton* m_hide = nullptr;
    QLabel* m_headerSymbol = nullptr;
    QLabel* m_notReadySymbol = nullptr;
    QLabel* m_scopeSymbol = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_notReady = nullptr;
    QLabel* m_notReadyText = nullptr;
    QPushButton* m_notReadyButton = nullptr;
    QWidget* m_ready = nullptr;
    std::vector<QPushButton*> m_actionButtons;
    QToolButton* m_scope = nullptr;
    QMenu* m_scopeMenu = nullptr;
    QLabel* m_context = nullptr;
    QCheckBox* m_rules = nullptr;
    QStackedWidget* m_conversation = nullptr;
    QWidget* m_starter = nullptr;
    QPlainTextEdit* m_question = nullptr;
    QCheckBox* m_include = nullptr;
    QPushButton* m_send = nullptr;
    AIChatView* m_chatView = nullptr;
};

} // namespace orvek
