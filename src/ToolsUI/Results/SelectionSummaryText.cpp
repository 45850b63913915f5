#include "ToolsUI/Results/SelectionSummaryText.h"

#include "SQLKit/Text/CountText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::SelectionSummaryText {

std::optional<QString> text(const ResultSetModel& result, const GridSelection& selection) {
    const std::optional<std::int64_t> column = selection.focusColumn(result);
    if (!column || *column < 0 || *column >= std::int64_t(result.columns.size())) return std::nullopt;
    const auto held = std::int64_t(result.rows.size());
    std::vector<std::int64_t> rows;
    rows.reserve(selection.rows.size());
    for (std::int64_t row : selection.rows)
        if (row >= 0 && row < held) rows.push_back(row);
    const QString rowsPart = rows.empty() ? u"All "_s + CountText::rows(QString::number(held), held)
                                          : QString::number(rows.size()) + u" selected row"_s +
                                                (rows.size() == 1 ? QString() : u"s"_s);
    return result.columns[std::size_t(*column)].name + u" \u2014 "_s + rowsPart + u": "_s +
           ResultAnalysis::summary(result, *column, rows).text();
}

} // namespace orvek::SelectionSummaryText
