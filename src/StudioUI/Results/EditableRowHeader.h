#pragma once
// The row numbers of the editable grid: those of the read-only grid with the row's state beside the
// number ("+" new, "−" deleted, "!" failed to apply), so the state is never told by colour alone.

#include "StudioUI/Results/RowNumberHeader.h"

#include <functional>

namespace orvek {

class EditableRowHeader : public RowNumberHeader {
    Q_OBJECT
public:
    EditableRowHeader(const GridCellSelector& selector, std::function<QString(int)> mark, QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    std::function<QString(int)> m_mark;
};

} // namespace orvek
