#pragma once
// The Processes section's sessions table: sixteen sortable columns, single selection, the head
// blocker's star and the monitor's own "(this)" beside the id. The table only shows and reports:
// header clicks, the user's selection and context-menu requests go to the section.

#include "StudioUI/ActivityMonitor/MonitorViewState.h"

#include <QTableView>

#include <optional>
#include <vector>

namespace orvek {

class ProcessTableModel;

class ProcessTable : public QTableView {
    Q_OBJECT
public:
    explicit ProcessTable(QWidget* parent = nullptr);

    ProcessTableModel& rows() const { return *m_rows; }
    void setRows(std::vector<MonitorProcess> rows, std::optional<int> monitorSessionID);
    // The header's arrow on the first key's column.
    void showSort(const MonitorSortOrder& order);
    // Selects the session's row when listed, else nothing, without reporting it as the user's.
    void showSelection(std::optional<int> sessionID, bool reveal = false);
    // The listed session under a viewport point.
    std::optional<int> sessionAt(const QPoint& viewportPoint) const;
    // The centre of a listed session's cell, in viewport coordinates.
    QPoint cellCentre(int sessionID, int column) const;

Q_SIGNALS:
    // A header was clicked: the sort key it stands for.
    void sortClicked(const QString& field);
    // The user picked a row (or cleared the selection).
    void userSelected(std::optional<int> sessionID);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ProcessTableModel* m_rows = nullptr;
    bool m_syncing = false;
};

} // namespace orvek
