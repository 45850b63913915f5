/*
 * Holds the pending edits as one State value and gets undo from whole snapshots of it. Every
 * change except undo and redo copies m_state, alters the copy and hands it to record(), which
 * files the old state and clears the redo stack. One call is thus one undo step, however many
 * cells or rows it touches.
 */
#include "AppLogic/Results/PendingEdits.h"

#include "AppLogic/Results/ResultCopy.h"

#include <algorithm>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether a change leaves the cell as loaded: equal values, or equal texts unless one is NULL.
bool keepsLoaded(const SQLValue& value, const std::optional<SQLValue>& original) {
    if (!original) return false;
    if (value == *original) return true;
    // text() writes NULL for a null value, so without this line a cell holding the word NULL would
    // pass for a null one.
    if (value.isNull() || original->isNull()) return false;
    // Lets the string 5 entered over a loaded integer 5 count as no edit.
    return ResultCopy::text(value) == ResultCopy::text(*original);
}

} // namespace

PendingEdits::Counts PendingEdits::counts() const {
    Counts c;
    // A deleted row with edited cells counts as deleted only.
    for (const auto& [row, _] : m_state.cells)
        if (!m_state.deleted.contains(row)) ++c.updated;
    c.inserted = int(m_state.inserted.size());
    c.deleted = int(m_state.deleted.size());
    return c;
}

QString PendingEdits::summary(const Counts& counts) {
    QStringList parts;
    if (counts.updated > 0) parts << QString::number(counts.updated) + u" updated"_s;
    if (counts.inserted > 0) parts << QString::number(counts.inserted) + u" inserted"_s;
    if (counts.deleted > 0) parts << QString::number(counts.deleted) + u" deleted"_s;
    return parts.isEmpty() ? u"No changes"_s : parts.join(u" \u00B7 "_s);
}

QString PendingEdits::summary() const {
    return summary(counts());
}

void PendingEdits::record(State next) {
    // A change that alters nothing leaves no undo step and keeps the redo stack.
    if (next == m_state) return;
    m_undo.push_back(std::move(m_state));
    m_redo.clear();
    m_state = std::move(next);
}

void PendingEdits::set(const std::vector<CellChange>& changes) {
    State next = m_state;
    for (const CellChange& change : changes) {
        if (!change.row.isExisting()) {
            auto it = std::find_if(next.inserted.begin(), next.inserted.end(),
                                   [&](const NewRow& r) { return r.id == change.row.id; });
            // A change for a new row that is no longer there is dropped.
            if (it != next.inserted.end()) it->values[change.column] = change.value;
            continue;
        }
        const int row = change.row.index;
        if (!keepsLoaded(change.value, change.original)) {
            next.cells[row][change.column] = change.value;
            continue;
        }
        auto found = next.cells.find(row);
        if (found == next.cells.end()) continue;
        found->second.erase(change.column);
        // counts() takes each entry of cells for an updated row, so a row left with no edits must
        // go.
        if (found->second.empty()) next.cells.erase(found);
    }
    record(std::move(next));
}

QUuid PendingEdits::addRow() {
    State next = m_state;
    const QUuid id = QUuid::createUuid();
    next.inserted.push_back(NewRow{id, {}});
    record(std::move(next));
    return id;
}

void PendingEdits::deleteRows(const std::vector<GridRowID>& rows) {
    State next = m_state;
    for (const GridRowID& row : rows) {
        if (row.isExisting()) {
            // Cell edits of a deleted row stay in cells, so restore() brings them back with the
            // row. A new row is removed outright, and only undo() returns it.
            next.deleted.insert(row.index);
        } else {
            std::erase_if(next.inserted, [&](const NewRow& r) { return r.id == row.id; });
        }
    }
    record(std::move(next));
}

void PendingEdits::restore(const std::vector<GridRowID>& rows) {
    State next = m_state;
    for (const GridRowID& row : rows)
        if (row.isExisting()) next.deleted.erase(row.index);
    record(std::move(next));
}

void PendingEdits::discard() {
    record(State{});
}

void PendingEdits::undo() {
    if (m_undo.empty()) return;
    m_redo.push_back(std::move(m_state));
    m_state = std::move(m_undo.back());
    m_undo.pop_back();
}

void PendingEdits::redo() {
    if (m_redo.empty()) return;
    m_undo.push_back(std::move(m_state));
    m_state = std::move(m_redo.back());
    m_redo.pop_back();
}

} // namespace orvek
