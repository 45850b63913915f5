#pragma once
// One editable grid: the rows of a result or browser page that come from a single table, shown with
// the user's pending edits. Views read values and row states, edit cells, add, delete and restore
// rows, undo, paste blocks of text and apply the edits to the server as one batch, after which the
// changed rows are read back. Every operation that may change what the grid shows bumps `version`.
// Main thread only; `connect` may be called from any thread.

#include "AppLogic/Results/GridRowID.h"
#include "AppLogic/Results/PendingEdits.h"
#include "SQLClient/ResultColumn.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/DataEdit/DataEditError.h"
#include "SQLKit/DataEdit/EditTarget.h"
#include "SQLKit/DataEdit/RowChange.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orvek {

using GridRows = std::vector<std::vector<SQLValue>>;
// Opens the connection one apply runs on; each call a new connection.
using GridConnect = std::function<QCoro::Task<ConnectResult>()>;

class GridEditModel : public QObject {
    Q_OBJECT
public:
    using Confirm = std::function<QCoro::Task<bool>(QString)>;
    using OnApplied = std::function<void(const GridRows&)>;

    struct Change {
        RowChange change;
        GridRowID row;
        bool operator==(const Change&) const = default;
    };

    // `columnMap`: for each result column, the table column it shows; absent for one the query computed.
    GridEditModel(EditTarget target, std::vector<std::optional<QString>> columnMap,
                  std::optional<QString> database, GridConnect connect, QObject* parent = nullptr);

    const EditTarget& target() const { return m_target; }
    const std::vector<std::optional<QString>>& columnMap() const { return m_columnMap; }
    const std::optional<QString>& database() const { return m_database; }
    const std::vector<ResultColumn>& columns() const { return m_columns; }
    const GridRows& rows() const { return m_rows; }
    const PendingEdits& pending() const { return m_pending; }
    bool isApplying() const { return m_isApplying; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<GridRowID>& errorRow() const { return m_errorRow; }
    qint64 version() const { return m_version; }
    bool isProduction() const { return m_isProduction; }
    void setProduction(bool production);
    // Asked before applying on a production connection; answers false until the owner sets one.
    void setConfirm(Confirm confirm);
    void setOnApplied(OnApplied onApplied) { m_onApplied = std::move(onApplied); }

    bool hasChanges() const { return !m_pending.isEmpty(); }
    QString summary() const { return m_pending.summary(); }
    bool canUndo() const { return m_pending.canUndo(); }
    bool canRedo() const { return m_pending.canRedo(); }
    // Loaded rows, then the pending new rows in the order added.
    int displayCount() const { return int(m_rows.size() + m_pending.inserted().size()); }
    GridRowID rowID(int displayIndex) const;
    std::optional<int> displayIndex(const GridRowID& row) const;
    SQLValue value(const GridRowID& row, int column) const;
    bool isEdited(const GridRowID& row, int column) const;
    GridRowState state(const GridRowID& row) const;
    std::optional<EditColumn> editColumn(int column) const;
    std::optional<QString> readOnlyReason(const GridRowID& row, int column) const;
    QString editingText(const GridRowID& row, int column) const;

    // Refuses (false) while edits are pending, unless forced; loading drops the undo history.
    bool load(std::vector<ResultColumn> columns, GridRows rows, bool force);
    // Typed edits: the read-only reason first, then the value's validation; a failure records nothing.
    std::expected<void, DataEditValueError> setText(const QString& text, const GridRowID& row, int column);
    std::expected<void, DataEditValueError> setNull(const GridRowID& row, int column);
    std::expected<void, DataEditValueError> setBit(bool on, const GridRowID& row, int column);
    GridRowID addRow();
    void deleteRows(const std::vector<GridRowID>& rows);
    void restoreRows(const std::vector<GridRowID>& rows);
    void undo();
    void redo();
    void discard();
    // Tab-separated text from the display row and result column on; skips read-only cells, never
    // adds rows; one bad value abandons the whole paste ("Row n, [col]: ...").
    std::expected<void, DataEditValueError> paste(const QString& text, int displayRow, int column);
    // The same into these display rows in turn (a grid sorted on its own pastes in the order shown);
    // the message numbers the rows from `firstNumber`.
    std::expected<void, DataEditValueError> paste(const QString& text, const std::vector<int>& displayRows,
                                                  int column, int firstNumber);

    // The pending edits as row changes: deleted and edited loaded rows in order, then new rows.
    std::vector<Change> changes() const;
    std::expected<QString, DataEditError> script() const;
    // Runs the batch on a new connection; true when it was committed. The changed rows are then read
    // back and become the loaded rows.
    QCoro::Task<bool> apply();

    // The cell value of the same case and payload.
    static CellValue cellValue(const SQLValue& value);

Q_SIGNALS:
    void columnsChanged();
    void rowsChanged();
    void pendingChanged();
    void isApplyingChanged();
    void errorChanged();
    void errorRowChanged();
    void versionChanged();
    void isProductionChanged();
    void confirmChanged();

private:
    std::optional<SQLValue> original(const GridRowID& row, int column) const;
    std::expected<EditColumn, DataEditValueError> writable(const GridRowID& row, int column) const;
    void commit(std::vector<PendingEdits::CellChange> changes);
    void setPending(PendingEdits pending);
    void setRows(GridRows rows);
    void setError(std::optional<QString> error);
    void setErrorRow(std::optional<GridRowID> row);
    void setApplying(bool applying);
    void bump();
    CellValues named(const std::map<int, SQLValue>& values) const;
    CellValues namedRow(int row) const;
    QCoro::Task<bool> applyOn(std::shared_ptr<StreamingSQLConnection> connection, std::vector<Change> changes,
                              QString batch);

    const EditTarget m_target;
    const std::vector<std::optional<QString>> m_columnMap;
    const std::optional<QString> m_database;
    const GridConnect m_connect;
    std::vector<ResultColumn> m_columns;
    GridRows m_rows;
    PendingEdits m_pending;
    bool m_isApplying = false;
    std::optional<QString> m_error;
    std::optional<GridRowID> m_errorRow;
    qint64 m_version = 0;
    bool m_isProduction = false;
    Confirm m_confirm;
    OnApplied m_onApplied;
};

} // namespace orvek
