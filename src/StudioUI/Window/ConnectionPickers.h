#pragma once
// The toolbar's view of the selected query tab's server: a status dot, the saved connection, the
// database and, once the tab has a schema status, a button that reloads the schema. Choices act
// when the user picks one (`activated`), and the pickers always show the tab as it is, so a switch
// that was refused shows the old connection again. A tab shown here without a schema gets one.
// The toolbar keeps one set of pickers and moves it to the tab selected, so a switch builds no
// widgets and refills a list only when its items differ.

#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QToolButton;

namespace orvek {

class EditorHub;
class EditorTabModel;

class ConnectionPickers : public QWidget {
    Q_OBJECT
public:
    ConnectionPickers(EditorHub& hub, EditorTabModel& tab, QWidget* parent = nullptr);

    EditorTabModel* tab() const;
    // Shows another tab, as pickers made for it would.
    void setTab(EditorTabModel& tab);

    QWidget* statusDot() const { return m_dot; }
    QComboBox* connectionPicker() const { return m_connection; }
    QComboBox* databasePicker() const { return m_database; }
    QToolButton* reloadButton() const { return m_reload; }

    // What the user's choices do; public so the toolbar's callers and tests reach them.
    void chooseConnection(std::optional<QUuid> id);
    void chooseDatabase(const QString& name);

    // A connection the user has just made: every query tab of the window still without one takes
    // it, as if chosen in its picker. Tabs held from a link are left alone (they reach no server
    // until the user acts on them).
    static void offerNewConnection(EditorHub& hub, const QUuid& connectionID);

private:
    void refresh();

    QPointer<EditorHub> m_hub;
    QPointer<EditorTabModel> m_tab;
    QList<QMetaObject::Connection> m_tabWatch;
    // What the lists hold, so that a refresh with the same items leaves them alone.
    struct ConnectionItem {
        QString name;
        QUuid id;
        bool operator==(const ConnectionItem&) const = default;
    };
    std::vector<ConnectionItem> m_connectionItems;
    QStringList m_databaseItems;
    bool m_filled = false;
    QWidget* m_dot = nullptr;
    QComboBox* m_connection = nullptr;
    QComboBox* m_database = nullptr;
    QToolButton* m_reload = nullptr;
};

} // namespace orvek
