#pragma once
// Which tab's title is being renamed in place, so that a menu command can start editing a label it
// does not own. At most one at a time; one per editor window (the hub holds it). Main thread only.

#include <QObject>
#include <QUuid>

#include <optional>

namespace orvek {

class TabRenameState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<QUuid>& editingID() const { return m_editingID; }
    // Notifies only when it changes.
    void setEditingID(std::optional<QUuid> id) {
        if (id == m_editingID) return;
        m_editingID = id;
        Q_EMIT editingIDChanged();
    }
    // Ends editing of this tab only; editing that moved on to another tab stays.
    void finish(const QUuid& id) {
        if (m_editingID == id) setEditingID(std::nullopt);
    }

Q_SIGNALS:
    void editingIDChanged();

private:
    std::optional<QUuid> m_editingID;
};

} // namespace orvek
