#pragma once
// The go-between of the editor and the object explorer: explorer commands sent by the sidebar's
// header (each a kind and a serial one higher than the last, so the same command twice is seen
// twice), the id of a tree row to reveal, and the dependency panel to present over the editor
// window. The tree and the window's presenter watch them; neither side holds the other. Main thread.

#include "SQLKit/DataEdit/DBObjectName.h"
#include "SQLKit/Dependencies/DependencyQueries.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvek {

class StudioNavigator : public QObject {
    Q_OBJECT
public:
    enum class ExplorerCommand { expandAll, collapseAll, filter, refresh };
    struct Command {
        ExplorerCommand kind = ExplorerCommand::expandAll;
        int serial = 0;
        bool operator==(const Command&) const = default;
    };

    // A dependency panel to present: what the object uses or what uses it, read from the catalog
    // of `serverID`. Every panel gets a new id, so the same object asked twice opens afresh.
    struct Panel {
        DBObjectName object;
        DependencyDirection direction = DependencyDirection::usages;
        QUuid serverID;
        QUuid id;
        bool operator==(const Panel&) const = default;
    };

    using QObject::QObject;

    const std::optional<Panel>& panel() const { return m_panel; }
    void setPanel(std::optional<Panel> panel);
    // A new panel (with a new id) for the object.
    void showPanel(const DBObjectName& object, DependencyDirection direction, const QUuid& serverID);

    const std::optional<Command>& command() const { return m_command; }
    void setCommand(std::optional<Command> command);
    // Sets the command with the next serial (1 for the first).
    void send(ExplorerCommand kind);

    const std::optional<QString>& revealID() const { return m_revealID; }
    void setRevealID(std::optional<QString> id);

Q_SIGNALS:
    void commandChanged();
    void revealIDChanged();
    void panelChanged();

private:
    std::optional<Command> m_command;
    std::optional<QString> m_revealID;
    std::optional<Panel> m_panel;
};

} // namespace orvek
