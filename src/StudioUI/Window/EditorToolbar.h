#pragma once
// The editor window's toolbar: the sidebar switch; the run controls (Run and Run Script, or Cancel
// while the selected tab runs) and the selected query tab's connection pickers in the middle; the
// editing tools, the parameters switch, the tab's history, Format with its profiles and the
// assistant switch at the end. It keeps no state: which items show and which are enabled follow
// the selected tab. Shortcuts belong to the menus; the help texts quote the default chords.

#include <QPixmap>
#include <QPointer>
#include <QToolBar>

class QAction;
class QMenu;
class QToolButton;

namespace orvek {

class ConnectionPickers;
class EditorTabModel;
class EditorWindow;
class TabHistoryPopover;

class EditorToolbar : public QToolBar {
    Q_OBJECT
public:
    EditorToolbar(EditorWindow& window, QWidget* parent = nullptr);

    QAction* sidebarAction() const { return m_sidebar; }
    QAction* cancelAction() const { return m_cancel; }
    QAction* runAction() const { return m_run; }
    QAction* runScriptAction() const { return m_runScript; }
    QAction* validateAction() const { return m_validate; }
    QAction* parametersAction() const { return m_parameters; }
    QAction* commentAction() const { return m_comment; }
    QAction* uncommentAction() const { return m_uncomment; }
    QAction* indentAction() const { return m_indent; }
    QAction* outdentAction() const { return m_outdent; }
    QAction* historyAction() const { return m_history; }
    QAction* formatAction() const { return m_format; }
    QMenu* formatMenu() const { return m_formatMenu; }
    QAction* assistantAction() const { return m_assistant; }
    ConnectionPickers* pickers() const;
    TabHistoryPopover* historyPopover() const;

    // Brings every item in line with the selected tab.
    void refresh();
    // The profiles menu as it would open.
    void rebuildFormatMenu();
    void showHistory();
    // What a pick in the history popover does, for the tab it was opened on.
    void pickFromHistory(EditorTabModel& tab, const QString& sql, bool run);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the style's drawing of the bar depends on; the drawn bar is kept while it holds.
    struct BackgroundKey {
        QSize size;
        qint64 palette = 0;
        int state = 0;
        int area = 0;
        int line = 0;
        int withinLine = 0;
        int features = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const BackgroundKey&) const = default;
    };

    QAction* button(const QString& title, const QString& icon, const QString& help);
    void placePickers();
    // Cancel takes the room of Run and Run Script, so nothing beside them moves.
    void keepRunSlotSteady();

    EditorWindow& m_window;
    QAction* m_sidebar = nullptr;
    QAction* m_cancel = nullptr;
    QAction* m_run = nullptr;
    QAction* m_runScript = nullptr;
    QAction* m_pickersSlot = nullptr;
    QWidget* m_pickersHost = nullptr;
    QPointer<ConnectionPickers> m_pickers;
    QAction* m_validate = nullptr;
    QAction* m_parameters = nullptr;
    QAction* m_comment = nullptr;
    QAction* m_uncomment = nullptr;
    QAction* m_indent = nullptr;
    QAction* m_outdent = nullptr;
    QAction* m_history = nullptr;
    QAction* m_format = nullptr;
    QMenu* m_formatMenu = nullptr;
    QAction* m_assistant = nullptr;
    QPointer<TabHistoryPopover> m_popover;
    QMetaObject::Connection m_runWatch;
    QList<QMetaObject::Connection> m_tabWatch;
    // Fusion fills the bar with a gradient on every paint, the costliest part of the window's
    // chrome on a tab switch; the bar is drawn once per size, palette and state and then copied.
    QPixmap m_background;
    BackgroundKey m_backgroundKey;
};

} // namespace orvek
