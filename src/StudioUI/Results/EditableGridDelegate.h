#pragma once
// Draws the cells of the editable grid and holds its in-place editor: the row's state tint (the
// failed row's orange over every other), the yellow of a changed cell with its corner mark, the
// cell selection, check boxes of bit columns (partly checked for NULL), and the text (NULL in the
// tertiary colour, numbers to the right, deleted rows struck through in the secondary colour).

#include <QPointer>
#include <QStyledItemDelegate>

namespace orvek {

class EditableGridView;

class EditableGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit EditableGridDelegate(EditableGridView* grid);

    static QColor tint(double r, double g, double b, double alpha);
    // The check box's square in a cell.
    static QRect checkRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QPointer<EditableGridView> m_grid;
};

} // namespace orvek
