#include "ToolsUI/Results/SelectionSummaryBar.h"

#include "OrvekUI/Style/SymbolLabel.h"
#include "ToolsUI/Results/ColumnMenuItems.h"
#include "ToolsUI/Results/SelectionSummaryText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

SelectionSummaryBar::SelectionSummaryBar(QWidget* parent)
    : QWidget(parent)
    , m_symbol(new SymbolLabel(u"function"_s, QString(), this))
    , m_line(new QLabel(this))
    , m_column(new QToolButton(this))
    , m_columns(new QMenu(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->setSpacing(6);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_symbol->setForegroundRole(QPalette::PlaceholderText);
    m_symbol->setFont(caption);
    layout->addWidget(m_symbol);
    m_line->setTextFormat(Qt::PlainText);
    m_line->setFont(caption);
    m_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_line->setMinimumWidth(0);
    m_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_line, 1);
    m_column->setText(u"Column"_s);
    m_column->setToolTip(u"Summarise another column"_s);
    m_column->setPopupMode(QToolButton::InstantPopup);
    m_column->setAutoRaise(true);
    m_column->setFont(caption);
    m_column->setMenu(m_columns);
    layout->addWidget(m_column);
}

void SelectionSummaryBar::show(const ResultSetModel& result, const GridSelection& selection) {
    m_selection = selection;
    m_text = SelectionSummaryText::text(result, selection).value_or(u"No columns"_s);
    m_line->setToolTip(m_text);
    m_columns->clear();
    ColumnMenuItems::fill(*m_columns, result.columns, [this](std::int64_t column) {
        Q_EMIT selectionRequested(GridSelection{m_selection.rows, column});
    });
    fit();
}

void SelectionSummaryBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}

void SelectionSummaryBar::fit() {
    // One line, cut in the middle: the column name and the last pieces (Min, Max) stay readable.
    const int room = std::max(0, m_line->width());
    m_line->setText(room > 0 ? m_line->fontMetrics().elidedText(m_text, Qt::ElideMiddle, room) : m_text);
}

} // namespace orvek
