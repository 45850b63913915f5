// Pasting a block of tab-separated text into an editable grid as one undo step.

#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Results/PasteGrid.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/DataEdit/DataEditLiteral.h"

namespace orvek {

using namespace Qt::Literals::StringLiterals;

// Aims the text at the displayed rows from displayRow to the end of the grid and leaves the rest
// to the overload below. Errors number rows from one, hence displayRow + 1.
std::expected<void, DataEditValueError> GridEditModel::paste(const QString& text, int displayRow,
                                                             int column) {
    std::vector<int> targets;
    for (int d = std::max(0, displayRow); d < displayCount(); ++d)
        targets.push_back(d);
    return paste(text, targets, column, displayRow + 1);
}

// Collects a change for each cell that can take one and commits them together at the end. The
// first value that fails its type check returns before commit(), so a failed paste changes
// nothing. With firstNumber 5, an error in the third pasted row names Row 7.
std::expected<void, DataEditValueError>
GridEditModel::paste(const QString& text, const std::vector<int>& displayRows, int column, int firstNumber) {
    std::vector<PendingEdits::CellChange> list;
    const std::vector<QStringList> rows = PasteGrid::parse(text);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r >= displayRows.size()) break;
        const int target = displayRows[r];
        if (target < 0 || target >= displayCount()) break;
        const GridRowID row = rowID(target);
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const int col = column + int(c);
            // Cells past the last column, in deleted rows or in read-only columns are passed over,
            // and the other cells of the paste still go in.
            if (col >= int(m_columns.size())) continue;
            const auto edit = editColumn(col);
            if (!edit) continue;
            if (row.isExisting() && m_pending.deleted().contains(row.index)) continue;
            if (edit->readOnlyReason()) continue;
            const QString& cell = rows[r][c];
            SQLValue value;
            // In a column that is not nullable, NULL goes on to the type check as plain text.
            if (cell == u"NULL" && edit->isNullable) {
                value = SQLValue::null();
            } else {
                // The literal serves as the check; except in bit columns, the pasted text itself
                // is what is kept.
                const auto literal = DataEditLiteral::literal(CellValue::ofText(cell), edit->type);
                if (!literal)
                    return std::unexpected(DataEditValueError{
                        u"Row "_s + QString::number(firstNumber + int(r)) + u", "_s +
                        ObjectScripter::quote(edit->name) + u": "_s + literal.error().message});
                value = edit->family().kind == EditTypeFamily::Kind::bit
                            ? SQLValue::fromInt(*literal == u"1" ? 1 : 0)
                            : SQLValue::fromString(cell);
            }
            list.push_back({row, col, value, original(row, col)});
        }
    }
    commit(std::move(list));
    return {};
}

} // namespace orvek
