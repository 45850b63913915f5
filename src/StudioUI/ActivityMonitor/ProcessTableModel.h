#pragma once
// The sessions the Processes table lists. A new list is applied by session id: rows that stayed
// keep their model indexes (so the selection, the current row and the scroll position stay where
// they were), vanished rows are removed, new ones inserted, and a changed order is a layout change.

#include "AppLogic/ActivityMonitor/MonitorQueries.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace orvek {

class ProcessTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        sessionIDRole = Qt::UserRole + 1,
        headBlockerRole,
        // The row is the monitor's own connection.
        ownSessionRole,
    };

    explicit ProcessTableModel(QObject* parent = nullptr);

    void setRows(std::vector<MonitorProcess> rows, std::optional<int> monitorSessionID);
    const std::vector<MonitorProcess>& rows() const { return m_rows; }
    const std::optional<int>& monitorSessionID() const { return m_monitorSessionID; }
    // The row showing the session, or -1.
    int rowOf(int sessionID) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<MonitorProcess> m_rows;
    std::optional<int> m_monitorSessionID;
};

} // namespace orvek
