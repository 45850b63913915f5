#pragma once
// What the user changed in an editable grid and has not applied yet: new values of loaded cells,
// loaded rows marked for deletion and new rows, with undo and redo kept as whole states. A step that
// changes nothing leaves both histories alone.

#include "AppLogic/Results/GridRowID.h"
#include "SQLClient/SQLValue.h"

#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace orvek {

class PendingEdits {
public:
    struct NewRow {
        QUuid id;
        std::map<int, SQLValue> values; // only the cells that were set, NULL included
        bool operator==(const NewRow&) const = default;
    };
    struct CellChange {
        GridRowID row;
        int column = 0;
        SQLValue value;
        std::optional<SQLValue> original; // the loaded value; absent for new rows
        bool operator==(const CellChange&) const = default;
    };
    struct Counts {
        int updated = 0;
        int inserted = 0;
        int deleted = 0;
        bool operator==(const Counts&) const = default;
    };
    struct State {
        std::map<int, std::map<int, SQLValue>> cells; // loaded row → column → value; never an empty inner map
        std::set<int> deleted;
        std::vector<NewRow> inserted;
        bool operator==(const State&) const = default;
    };

    const std::map<int, std::map<int, SQLValue>>& cells() const { return m_state.cells; }
    const std::set<int>& deleted() const { return m_state.deleted; }
    const std::vector<NewRow>& inserted() const { return m_state.inserted; }
    bool isEmpty() const {
        return m_state.cells.empty() && m_state.deleted.empty() && m_state.inserted.empty();
    }
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // A row both edited and deleted counts as deleted only.
    Counts counts() const;
    // "2 updated · 1 deleted", or "No changes".
    QString summary() const;
    static QString summary(const Counts& counts);

    // One undo step each (none when nothing changes).
    void set(const std::vector<CellChange>& changes);
    QUuid addRow();
    // Marks loaded rows deleted and removes new rows; their pending values stay for a restore.
    void deleteRows(const std::vector<GridRowID>& rows);
    void restore(const std::vector<GridRowID>& rows);
    void discard();
    void undo();
    void redo();

    bool operator==(const PendingEdits&) const = default;

private:
    void record(State next);

    State m_state;
    std::vector<State> m_undo; // the last is what undo restores
    std::vector<State> m_redo;
};

} // namespace orvek
