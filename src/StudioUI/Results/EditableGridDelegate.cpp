/*
 * Paints the cells of the editable grid and supplies its in-place text field. The index passed by
 * Qt gives only a position: row id, value, row state, selection and find hits are read from the
 * view and its GridEditModel on each paint, so nothing is cached here. For an edit, the view first
 * fills its editing() record, then the table asks for a field, setEditorData() loads the record's
 * text into it, and setModelData() hands the typed text to the view's commitEdit() instead of to
 * the Qt model.
 */
#include "StudioUI/Results/EditableGridDelegate.h"

#include "AppLogic/Results/GridEditModel.h"
#include "StudioUI/Results/EditableGridModel.h"
#include "StudioUI/Results/EditableGridView.h"
#include "StudioUI/Results/GridCellText.h"
#include "StudioUI/Results/ResultGridDelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

EditableGridDelegate::EditableGridDelegate(EditableGridView* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid) {}

// Components and alpha are fractions from 0 to 1. The file's constants call this during static
// initialisation, so it must not depend on anything set up at run time.
QColor EditableGridDelegate::tint(double r, double g, double b, double alpha) {
    QColor c = QColor::fromRgbF(float(r), float(g), float(b));
    c.setAlphaF(float(alpha));
    return c;
}

// The square is at most 14 pixels and leaves 4 pixels of the cell's height free. A 100x24 cell at
// (0, 0) has its centre at (49, 11), so the box starts at (42, 4) with side 14. The table tests
// clicks against this same rect, so a change here moves both the drawing and the click area.
QRect EditableGridDelegate::checkRect(const QRect& cell) {
    const int side = std::min(14, cell.height() - 4);
    return {cell.center().x() - side / 2, cell.center().y() - side / 2, side, side};
}

namespace {
// The row and cell tints are translucent because they are layered: the row colour goes down first,
// and a changed cell's yellow is painted over it.
const QColor orangeRow = EditableGridDelegate::tint(1.0, 0.584, 0.0, 0.3);
const QColor greenRow = EditableGridDelegate::tint(0.204, 0.78, 0.349, 0.16);
const QColor redRow = EditableGridDelegate::tint(1.0, 0.231, 0.188, 0.16);
const QColor yellowCell = EditableGridDelegate::tint(1.0, 0.8, 0.0, 0.28);
const QColor cornerMark = EditableGridDelegate::tint(0.85, 0.55, 0.0, 1.0);
} // namespace

void EditableGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    if (!m_grid) return;
    GridEditModel* editor = m_grid->editor();
    const auto id = m_grid->id(index.row());
    if (!editor || !id) return;
    const int column = index.column();
    const SQLValue value = editor->value(*id, column);
    const GridRowState state = editor->state(*id);
    const auto edit = editor->editColumn(column);
    const QRect rect = option.rect;
    const QPalette& palette = option.palette;

    // Saved only after the early returns above, so that each save is matched by the restore at the
    // end.
    painter->save();
    if (editor->errorRow() == *id)
        painter->fillRect(rect, orangeRow);
    else if (state == GridRowState::inserted)
        painter->fillRect(rect, greenRow);
    else if (state == GridRowState::deleted)
        painter->fillRect(rect, redRow);

    // Cells of an inserted row are never marked one by one, as the whole row is already tinted as
    // new.
    const bool changed = state != GridRowState::inserted && editor->isEdited(*id, column);
    // The cell with the open text field is drawn as not selected, so the highlight does not show
    // around the field.
    const bool editingThis =
        m_grid->editing() && m_grid->editing()->row == *id && m_grid->editing()->column == column;
    const bool selected = !editingThis && m_grid->selected(index.row(), column);
    const EditableGridView::Hit hit = m_grid->hit(index.row(), column);

    // A bit column that can't be edited is drawn as text in the other branch, so a check box
    // always stands for something that can be toggled by type.
    if (edit && edit->family().kind == EditTypeFamily::Kind::bit && !edit->readOnlyReason()) {
        if (hit == EditableGridView::Hit::current)
            painter->fillRect(rect, ResultGridDelegate::orange(0.55));
        else if (hit == EditableGridView::Hit::match)
            painter->fillRect(rect, ResultGridDelegate::yellow(0.35));
        else if (changed)
            painter->fillRect(rect, yellowCell);
        QStyleOptionButton box;
        box.rect = checkRect(rect);
        box.state = QStyle::State_None;
        if (state != GridRowState::deleted) box.state |= QStyle::State_Enabled;
        // NULL is tested before the number, so it shows as partly checked instead of ending up as
        // Off.
        if (value.isNull())
            box.state |= QStyle::State_NoChange;
        else if (value.intValue() == 1)
            box.state |= QStyle::State_On;
        else
            box.state |= QStyle::State_Off;
        box.palette = palette;
        // The option may carry no widget; the application's style then draws the box.
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    } else {
        // Find hits as the read-only grid draws them.
        if (selected)
            painter->fillRect(rect, hit == EditableGridView::Hit::current
                                        ? ResultGridDelegate::orange(0.8)
                                        : palette.color(QPalette::Highlight));
        else if (hit == EditableGridView::Hit::current)
            painter->fillRect(rect, ResultGridDelegate::orange(0.55));
        else if (hit == EditableGridView::Hit::match)
            painter->fillRect(rect, ResultGridDelegate::yellow(0.35));
        else if (changed)
            painter->fillRect(rect, yellowCell);
        GridCellText::draw(*painter, option, value,
                           GridCellText::Look{selected, state == GridRowState::deleted});
    }
    if (hit != EditableGridView::Hit::none && !selected) {
        // A changed cell's yellow is near a hit's: a hit is framed as well.
        painter->setPen(ResultGridDelegate::orange(0.9));
        painter->setBrush(Qt::NoBrush);
        // An outline drawn with a one pixel pen reaches one pixel past the rect's width and
        // height, so the rect is shrunk to keep the frame off the neighbouring cells.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    if (changed) {
        // Not by colour alone: a changed cell carries a mark in its top right corner.
        QPainterPath corner;
        // QRect::right() is the last pixel inside the cell, so right() + 1 is its outer edge. For
        // a 100 pixel wide cell at (0, 0) the triangle is (93, 0), (100, 0), (100, 7).
        corner.moveTo(rect.right() - 6, rect.top());
        corner.lineTo(rect.right() + 1, rect.top());
        corner.lineTo(rect.right() + 1, rect.top() + 7);
        corner.closeSubpath();
        painter->fillPath(corner, cornerMark);
    }
    painter->restore();
}

QWidget* EditableGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex&) const {
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    // The field lies over the painted cell, whose text would show through without a filled
    // background.
    field->setAutoFillBackground(true);
    return field;
}

void EditableGridDelegate::setEditorData(QWidget* editor, const QModelIndex&) const {
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (!field || !m_grid || !m_grid->editing()) return;
    // Set once: later redraws of a new version leave what the user typed alone.
    if (field->property("primed").toBool()) return;
    // The flag lives on the field itself, so the next edit, with a new field, is filled again.
    field->setProperty("primed", true);
    field->setText(m_grid->editing()->initial);
    field->selectAll();
}

void EditableGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (field && m_grid) m_grid->commitEdit(field->text());
}

} // namespace orvek
