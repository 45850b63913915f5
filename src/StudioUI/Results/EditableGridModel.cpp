/*
 * Answers Qt's questions about the editable grid from the view and its GridEditModel, keeping only
 * the row and column counts itself. A table row is turned into a row id by the view, whose order
 * must therefore be rebuilt before announce() or resetColumns() is called. Views attached to the
 * model learn of changes only through those two calls.
 */
#include "StudioUI/Results/EditableGridModel.h"

#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Results/ResultCopy.h"
#include "StudioUI/Results/EditableGridView.h"
#include "StudioUI/Results/GridCellText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

EditableGridModel::EditableGridModel(EditableGridView* grid)
    : QAbstractTableModel(grid)
    , m_grid(grid) {}

void EditableGridModel::resetColumns(int columns, int rows) {
    beginResetModel();
    m_columns = columns;
    m_rows = rows;
    endResetModel();
}

// Qt wants inclusive ranges: going from 5 to 7 rows inserts 5 to 6, and going from 7 to 5 removes
// 5 to 6. The count changes between the begin and end calls, as Qt requires. The whole table is
// reported changed even at an equal count, since a sort or an edit may have put other values in
// the same places.
void EditableGridModel::announce(int before, int after) {
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_rows = after;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_rows = after;
        endRemoveRows();
    }
    if (m_rows > 0 && m_columns > 0) Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
}

QString EditableGridModel::cellText(const SQLValue& value) {
    return GridCellText::text(value);
}

int EditableGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int EditableGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant EditableGridModel::data(const QModelIndex& index, int role) const {
    if (!m_grid || !index.isValid()) return {};
    GridEditModel* editor = m_grid->editor();
    const auto id = m_grid->id(index.row());
    // A row the editor no longer has yields no data instead of a stale value.
    if (!editor || !id) return {};
    switch (role) {
    case Qt::DisplayRole: {
        const SQLValue v = editor->value(*id, index.column());
        return v.isNull() ? u"NULL"_s : cellText(v);
    }
    case Qt::EditRole:
        return editor->editingText(*id, index.column());
    case Qt::ToolTipRole: {
        // The reason a cell is read-only comes first; the NULL tip is for check boxes, which have
        // no text to say it.
        if (auto reason = editor->readOnlyReason(*id, index.column())) return *reason;
        const auto edit = editor->editColumn(index.column());
        if (edit && edit->family().kind == EditTypeFamily::Kind::bit &&
            editor->value(*id, index.column()).isNull())
            return u"NULL"_s;
        return {};
    }
    default:
        return {};
    }
}

QVariant EditableGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row numbers count from 1, by place in the table, so they do not travel with a row when the
    // grid is sorted.
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    GridEditModel* editor = m_grid ? m_grid->editor() : nullptr;
    // Checked against the editor's present columns and not m_columns, which changes only with the
    // next reset.
    if (!editor || section < 0 || section >= int(editor->columns().size())) return {};
    const ResultColumn& column = editor->columns()[size_t(section)];
    if (role == Qt::DisplayRole) return column.name;
    if (role == Qt::ToolTipRole) {
        const auto edit = editor->editColumn(section);
        QString tip = edit ? edit->type : column.typeName;
        // A header belongs to no row, so the question is put for a made-up added row.
        if (const auto reason = editor->readOnlyReason(GridRowID::added(QUuid::createUuid()), section))
            tip += u" \u2014 "_s + *reason;
        return tip;
    }
    return {};
}

Qt::ItemFlags EditableGridModel::flags(const QModelIndex& index) const {
    // Editable for the table's editor; which cells may change is the grid's and the model's call.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}

} // namespace orvek
