#include "ToolsUI/Results/SelectionSummaryBar.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

SelectionSummaryBar::SelectionSummaryBar(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setForegroundRole(QPalette::PlaceholderText);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_label->setFont(small);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label, 1);
}

void SelectionSummaryBar::show(const ResultSetModel& result, const GridSelection& selection) {
    const std::optional<std::int64_t> column = selection.focusColumn(result);
    if (!column || *column >= std::int64_t(result.columns.size())) {
        m_label->clear();
        return;
    }
    const ValueSummary summary = ResultAnalysis::summary(result, *column, selection.rows);
    m_label->setText(result.columns[size_t(*column)].name + u": "_s + summary.text());
}

QString SelectionSummaryBar::text() const {
    return m_label->text();
}

} // namespace orvek
