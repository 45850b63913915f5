/*
 * Keeps the loaded rows and the pending edits apart and answers every read by laying the edits
 * over the loaded values. A cell edit passes writable, then any check of its value, and reaches
 * the pending edits through commit. Changes are made on a copy that setPending stores and
 * announces only if it differs, and bump comes last, so listeners to the version see the finished
 * state. For the batch, named and namedRow turn column positions into table column names.
 */
#include "AppLogic/Results/GridEditModel.h"

#include "AppLogic/Results/ResultCopy.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/DataEdit/DataEditLiteral.h"

#include <algorithm>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

CellValue GridEditModel::cellValue(const SQLValue& value) {
    switch (value.kind()) {
    case SQLValue::Kind::int_:
        return CellValue::ofInt(value.toInt());
    case SQLValue::Kind::double_:
        // A decimal or money value by the server's digits: a row is found again by its key only
        // with the exact literal, and an edit starts from what the grid shows.
        if (const QLatin1StringView exact = value.exactText(); !exact.isEmpty())
            return CellValue::ofText(QString(exact));
        // Reached only when the value carries no exact digits.
        return CellValue::ofDouble(value.toDouble());
    case SQLValue::Kind::string:
        return CellValue::ofText(value.toString());
    case SQLValue::Kind::bytes:
        return CellValue::ofBytes(value.toBytes());
    case SQLValue::Kind::null:
        break;
    }
    return CellValue::null();
}

GridEditModel::GridEditModel(EditTarget target, std::vector<std::optional<QString>> columnMap,
                             std::optional<QString> database, GridConnect connect, QObject* parent)
    : QObject(parent)
    , m_target(std::move(target))
    , m_columnMap(std::move(columnMap))
    , m_database(std::move(database))
    , m_connect(std::move(connect))
    , m_confirm([](QString) -> QCoro::Task<bool> { co_return false; }) {}

void GridEditModel::setProduction(bool production) {
    if (m_isProduction == production) return;
    m_isProduction = production;
    Q_EMIT isProductionChanged();
}

// Functions can't be compared, so unlike the other setters this one signals on every call.
void GridEditModel::setConfirm(Confirm confirm) {
    m_confirm = std::move(confirm);
    Q_EMIT confirmChanged();
}

// The index must lie from 0 to displayCount() - 1, as the new rows are indexed without a check.
// With 10 loaded rows, index 12 is the third new row.
GridRowID GridEditModel::rowID(int displayIndex) const {
    const int loaded = int(m_rows.size());
    if (displayIndex < loaded) return GridRowID::existing(displayIndex);
    return GridRowID::added(m_pending.inserted()[std::size_t(displayIndex - loaded)].id);
}

// The reverse of rowID. It finds nothing for a loaded index out of range or for a new row that is
// no longer pending, for example after an undo.
std::optional<int> GridEditModel::displayIndex(const GridRowID& row) const {
    if (row.isExisting()) {
        if (row.index >= 0 && row.index < int(m_rows.size())) return row.index;
        return std::nullopt;
    }
    const auto& added = m_pending.inserted();
    for (std::size_t i = 0; i < added.size(); ++i)
        if (added[i].id == row.id) return int(m_rows.size() + i);
    return std::nullopt;
}

SQLValue GridEditModel::value(const GridRowID& row, int column) const {
    if (row.isExisting()) {
        const auto cells = m_pending.cells().find(row.index);
        if (cells != m_pending.cells().end()) {
            const auto found = cells->second.find(column);
            // The entry's presence decides, not its content, so a cell edited to NULL reads as
            // NULL and doesn't fall back to the loaded value.
            if (found != cells->second.end()) return found->second;
        }
        if (row.index >= 0 && std::size_t(row.index) < m_rows.size()) {
            const auto& loaded = m_rows[std::size_t(row.index)];
            if (column >= 0 && std::size_t(column) < loaded.size()) return loaded[std::size_t(column)];
        }
        return SQLValue::null();
    }
    for (const auto& added : m_pending.inserted()) {
        if (added.id != row.id) continue;
        const auto found = added.values.find(column);
        // A cell not yet filled in reads as NULL here, but changes() leaves its column out of the
        // insert, which is not the same as inserting NULL.
        return found == added.values.end() ? SQLValue::null() : found->second;
    }
    return SQLValue::null();
}

bool GridEditModel::isEdited(const GridRowID& row, int column) const {
    if (row.isExisting()) {
        const auto cells = m_pending.cells().find(row.index);
        return cells != m_pending.cells().end() && cells->second.contains(column);
    }
    for (const auto& added : m_pending.inserted())
        if (added.id == row.id) return added.values.contains(column);
    return false;
}

// Deletion is tested before edits, the same precedence as in changes(): a row that is both counts
// as deleted.
GridRowState GridEditModel::state(const GridRowID& row) const {
    if (!row.isExisting()) return GridRowState::inserted;
    if (m_pending.deleted().contains(row.index)) return GridRowState::deleted;
    if (m_pending.cells().contains(row.index)) return GridRowState::edited;
    return GridRowState::clean;
}

// Absent for a position outside the map and for a computed column; otherwise the target's lookup
// by name decides.
std::optional<EditColumn> GridEditModel::editColumn(int column) const {
    if (column < 0 || std::size_t(column) >= m_columnMap.size() || !m_columnMap[std::size_t(column)])
        return std::nullopt;
    return m_target.column(*m_columnMap[std::size_t(column)]);
}

// The reasons have an order: a computed column is reported first, even on a deleted row, then the
// deletion mark, then the column's own reason. No reason means that editColumn found a column,
// which writable depends on.
std::optional<QString> GridEditModel::readOnlyReason(const GridRowID& row, int column) const {
    if (const auto edit = editColumn(column)) {
        if (state(row) == GridRowState::deleted)
            return u"The row is marked for deletion (Restore it to edit)"_s;
        return edit->readOnlyReason();
    }
    return u"Computed by the query, not a column of "_s + m_target.schema + u'.' + m_target.table;
}

QString GridEditModel::editingText(const GridRowID& row, int column) const {
    const SQLValue shown = value(row, column);
    // NULL and an empty string both give empty text, so a caller that must tell them apart has to
    // look at value().
    if (shown.isNull()) return QString();
    if (const auto edit = editColumn(column))
        return DataEditLiteral::editableText(cellValue(shown), edit->type);
    return ResultCopy::text(shown);
}

bool GridEditModel::load(std::vector<ResultColumn> columns, GridRows rows, bool force) {
    if (!m_pending.isEmpty() && !force) return false;
    if (m_columns != columns) {
        m_columns = std::move(columns);
        Q_EMIT columnsChanged();
    }
    setRows(std::move(rows));
    // Pending edits name loaded rows by index and would land on unrelated rows of the new data, so
    // they go together with the old rows.
    setPending(PendingEdits{});
    setError(std::nullopt);
    setErrorRow(std::nullopt);
    bump();
    return true;
}

// The value as loaded, whatever is pending. Editing a cell from 1 to 2 and then to 3 passes 1 as
// the original both times. New rows have no loaded value, so they have none.
std::optional<SQLValue> GridEditModel::original(const GridRowID& row, int column) const {
    if (!row.isExisting() || row.index < 0 || std::size_t(row.index) >= m_rows.size()) return std::nullopt;
    const auto& loaded = m_rows[std::size_t(row.index)];
    if (column < 0 || std::size_t(column) >= loaded.size()) return std::nullopt;
    return loaded[std::size_t(column)];
}

std::expected<EditColumn, DataEditValueError> GridEditModel::writable(const GridRowID& row,
                                                                      int column) const {
    if (const auto reason = readOnlyReason(row, column)) return std::unexpected(DataEditValueError{*reason});
    // Can be dereferenced without a test, because readOnlyReason gives a reason whenever there is
    // no edit column.
    return *editColumn(column);
}

// Takes all changes of one user action together. An earlier error and its row mark are cleared,
// since they may concern values that have just changed.
void GridEditModel::commit(std::vector<PendingEdits::CellChange> changes) {
    PendingEdits next = m_pending;
    next.set(changes);
    setPending(std::move(next));
    setError(std::nullopt);
    setErrorRow(std::nullopt);
    bump();
}

std::expected<void, DataEditValueError> GridEditModel::setText(const QString& text, const GridRowID& row,
                                                               int column) {
    const auto edit = writable(row, column);
    if (!edit) return std::unexpected(edit.error());
    // The literal is built to validate the text against the column's type. Other than for a bit
    // column its content isn't used, and the text is stored as typed.
    const auto literal = DataEditLiteral::literal(CellValue::ofText(text), edit->type);
    if (!literal) return std::unexpected(literal.error());
    // A bit is stored as the number 1 or 0, the same form setBit uses, so both routes give equal
    // values. Accepted text whose literal isn't 1 becomes 0.
    const SQLValue typed = edit->family().kind == EditTypeFamily::Kind::bit
                               ? SQLValue::fromInt(*literal == u"1" ? 1 : 0)
                               : SQLValue::fromString(text);
    commit({{row, column, typed, original(row, column)}});
    return {};
}

std::expected<void, DataEditValueError> GridEditModel::setNull(const GridRowID& row, int column) {
    const auto edit = writable(row, column);
    if (!edit) return std::unexpected(edit.error());
    if (!edit->isNullable)
        return std::unexpected(
            DataEditValueError{ObjectScripter::quote(edit->name) + u" doesn't allow NULL"_s});
    // NULL is recorded as an explicit value, which keeps the cell marked as edited.
    commit({{row, column, SQLValue::null(), original(row, column)}});
    return {};
}

std::expected<void, DataEditValueError> GridEditModel::setBit(bool on, const GridRowID& row, int column) {
    const auto edit = writable(row, column);
    if (!edit) return std::unexpected(edit.error());
    commit({{row, column, SQLValue::fromInt(on ? 1 : 0), original(row, column)}});
    return {};
}

GridRowID GridEditModel::addRow() {
    PendingEdits next = m_pending;
    const QUuid id = next.addRow();
    setPending(std::move(next));
    bump();
    // The id was made on the copy, which has since become the pending edits, so it identifies the
    // row there.
    return GridRowID::added(id);
}

void GridEditModel::deleteRows(const std::vector<GridRowID>& rows) {
    PendingEdits next = m_pending;
    next.deleteRows(rows);
    setPending(std::move(next));
    bump();
}

void GridEditModel::restoreRows(const std::vector<GridRowID>& rows) {
    PendingEdits next = m_pending;
    next.restore(rows);
    setPending(std::move(next));
    bump();
}

void GridEditModel::undo() {
    PendingEdits next = m_pending;
    next.undo();
    setPending(std::move(next));
    // The error may be about the very edit that was undone.
    setError(std::nullopt);
    setErrorRow(std::nullopt);
    bump();
}

void GridEditModel::redo() {
    PendingEdits next = m_pending;
    next.redo();
    setPending(std::move(next));
    bump();
}

void GridEditModel::discard() {
    PendingEdits next = m_pending;
    // Uses the pending edits' own discard, whereas load and a finished apply start over with a
    // fresh PendingEdits.
    next.discard();
    setPending(std::move(next));
    setError(std::nullopt);
    setErrorRow(std::nullopt);
    bump();
}

void GridEditModel::setPending(PendingEdits pending) {
    // Equal edits raise no signal, but callers still bump the version.
    if (m_pending == pending) return;
    m_pending = std::move(pending);
    Q_EMIT pendingChanged();
}

void GridEditModel::setRows(GridRows rows) {
    if (m_rows == rows) return;
    m_rows = std::move(rows);
    Q_EMIT rowsChanged();
}

void GridEditModel::setError(std::optional<QString> error) {
    if (m_error == error) return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void GridEditModel::setErrorRow(std::optional<GridRowID> row) {
    if (m_errorRow == row) return;
    m_errorRow = std::move(row);
    Q_EMIT errorRowChanged();
}

// While this is set, apply refuses to start again, so each way out after it is set must clear it
// if the model still exists.
void GridEditModel::setApplying(bool applying) {
    if (m_isApplying == applying) return;
    m_isApplying = applying;
    Q_EMIT isApplyingChanged();
}

void GridEditModel::bump() {
    // Counted up before the signal, so a slot that reads version() gets the new number.
    ++m_version;
    Q_EMIT versionChanged();
}

// Computed columns have no name in the table and are left out. Positions are visited in ascending
// order, so if columns 0 and 3 both show Name, the value of column 3 is kept.
CellValues GridEditModel::named(const std::map<int, SQLValue>& values) const {
    CellValues out;
    for (const auto& [column, value] : values)
        if (column >= 0 && std::size_t(column) < m_columnMap.size() && m_columnMap[std::size_t(column)])
            out[*m_columnMap[std::size_t(column)]] = cellValue(value);
    return out;
}

// Reads the loaded row and not the edits, as a change must name the row by the values the server
// had. The row must be a valid index into m_rows.
CellValues GridEditModel::namedRow(int row) const {
    std::map<int, SQLValue> values;
    const auto& loaded = m_rows[std::size_t(row)];
    for (std::size_t i = 0; i < loaded.size(); ++i)
        values.emplace(int(i), loaded[i]);
    return named(values);
}

} // namespace orvek
