/*
 * Holds the latest command, reveal id and panel, and signals only when a stored value changes.
 * send() and showPanel() get a repeated request past that check with a new serial or id.
 */
#include "StudioUI/Hubs/StudioNavigator.h"

namespace orvek {

void StudioNavigator::setCommand(std::optional<Command> command) {
    if (command == m_command) return;
    m_command = command;
    Q_EMIT commandChanged();
}

void StudioNavigator::send(ExplorerCommand kind) {
    // A stored serial of 4 gives 5; after a reset to none, counting restarts at 1.
    setCommand(Command{kind, m_command ? m_command->serial + 1 : 1});
}

void StudioNavigator::setRevealID(std::optional<QString> id) {
    if (id == m_revealID) return;
    m_revealID = std::move(id);
    Q_EMIT revealIDChanged();
}

void StudioNavigator::setPanel(std::optional<Panel> panel) {
    if (panel == m_panel) return;
    m_panel = std::move(panel);
    Q_EMIT panelChanged();
}

void StudioNavigator::showPanel(const DBObjectName& object, DependencyDirection direction,
                                const QUuid& serverID) {
    setPanel(Panel{object, direction, serverID, QUuid::createUuid()});
}

} // namespace orvek
