#include "StudioUI/Trace/FilterRowsView.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "StudioUI/Trace/RowConditionList.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FilterRowsView::FilterRowsView(TraceViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 6, 12, 6);
    stack->setSpacing(4);

    // New conditions test the statement text: what people narrow a trace by first.
    m_list = new RowConditionList(model.rowFilters(), Column::text, this);
    // Every edit goes to the model at once; the model filters after a short pause of its own.
    connect(m_list, &RowConditionList::conditionsChanged, this,
            [this](const std::vector<RowCondition>& conditions) {
                if (m_model) m_model->setRowFilters(conditions);
            });
    stack->addWidget(m_list);

    auto* note = new ToolLabel(u"Filters the rows already captured. All conditions must match. "
                               u"Server-side filters are in Trace Properties."_s,
                               ToolLabel::Tone::secondary, this);
    note->setFont(ToolFonts::caption(font()));
    note->setWordWrap(true);
    m_note = note;
    stack->addWidget(m_note);

    connect(&model, &TraceViewModel::setupChanged, this, &FilterRowsView::followModel);
    setVisible(false);
}

FilterRowsView::~FilterRowsView() = default;

void FilterRowsView::setExpanded(bool expanded) {
    const bool changed = expanded != m_expanded;
    m_expanded = expanded;
    setVisible(expanded);
    if (changed) Q_EMIT expandedChanged(expanded);
}

void FilterRowsView::followModel() {
    // Our own edits come back equal and leave the rows (and the focus in them) alone.
    if (m_model) m_list->setConditions(m_model->rowFilters());
}

} // namespace orvek
