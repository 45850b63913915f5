#pragma once
// The go-between of the editor and the object explorer: explorer commands sent by the sidebar's
// header (each a kind and a serial one higher than the last, so the same command twice is seen
// twice) and the id of a tree row to reveal. The tree watches both; neither side holds the other.
// Main thread.

#include <QObject>
#include <QString>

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

    using QObject::QObject;

    const std::optional<Command>& command() const { return m_command; }
    void setCommand(std::optional<Command> command);
    // Sets the command with the next serial (1 for the first).
    void send(ExplorerCommand kind);

    const std::optional<QString>& revealID() const { return m_revealID; }
    void setRevealID(std::optional<QString> id);

Q_SIGNALS:
    void commandChanged();
    void revealIDChanged();

private:
    std::optional<Command> m_command;
    std::optional<QString> m_revealID;
};

} // namespace orvek
