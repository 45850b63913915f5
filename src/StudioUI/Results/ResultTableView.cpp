#include "StudioUI/Results/ResultTableView.h"

#include "StudioUI/Results/ResultGridView.h"

#include <QKeyEvent>

namespace orvek {

ResultTableView::ResultTableView(ResultGridView* grid, QWidget* parent)
    : CellGridTable(parent)
    , m_grid(grid) {}

bool ResultTableView::isGridKey(const QKeyEvent& event) const {
    if (!m_grid) return false;
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    if (key == Qt::Key_F) return mods == Qt::ControlModifier && !capsLock(event) && m_grid->offersFind();
    if (key == Qt::Key_C)
        return mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
    return false;
}

void ResultTableView::gridKey(const QKeyEvent& event) {
    if (!m_grid) return;
    if (event.key() == Qt::Key_F)
        Q_EMIT m_grid->findRequested();
    else if (event.key() == Qt::Key_C)
        m_grid->copyRows(event.modifiers().testFlag(Qt::ShiftModifier) ? CopyFormat::tsvHeader
                                                                       : CopyFormat::tsv);
}

bool ResultTableView::gridEdit(EditCommand command) {
    // The grid is read-only: it copies, and nothing else.
    if (command != EditCommand::copy || !m_grid) return false;
    m_grid->copyRows(CopyFormat::tsv);
    return true;
}

void ResultTableView::rightPressed(int row, int column) {
    if (m_grid) m_grid->setClicked(row, column);
}

void ResultTableView::cellDoubleClicked(int row, int column) {
    if (m_grid) m_grid->openCell(row, column);
}

QMenu* ResultTableView::menuFor(int row, int column) {
    if (!m_grid) return nullptr;
    m_grid->setClicked(row, column);
    m_grid->updateMenu();
    return m_grid->menu();
}

} // namespace orvek
