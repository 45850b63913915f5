#pragma once
// A row of an editable grid, and what the grid shows about it.

#include <QHashFunctions>
#include <QUuid>

#include <functional>

namespace orvek {

struct GridRowID {
    enum class Kind { existing, added };
    Kind kind = Kind::existing;
    int index = 0; // existing: zero-based position among the loaded rows
    QUuid id;      // added: the pending new row's id

    static GridRowID existing(int row) { return {Kind::existing, row, {}}; }
    static GridRowID added(const QUuid& id) { return {Kind::added, 0, id}; }
    bool isExisting() const { return kind == Kind::existing; }
    bool operator==(const GridRowID&) const = default;
};

enum class GridRowState { clean, edited, inserted, deleted };

inline size_t qHash(const GridRowID& row, size_t seed = 0) {
    return row.isExisting() ? qHashMulti(seed, 0, row.index) : qHashMulti(seed, 1, row.id);
}

} // namespace orvek

template <>
struct std::hash<orvek::GridRowID> {
    std::size_t operator()(const orvek::GridRowID& row) const noexcept { return orvek::qHash(row); }
};
