/*
 * Tests cells by the text they display, so a find agrees with what the user sees. A Needle
 * prepares the term once, `matches` holds every cell against it, and the match list then feeds
 * `matchingRows`, while its length is the `count` for `step`.
 */
#include "AppLogic/Results/ResultSearch.h"

#include "TextKit/Unicode.h"

#include <QSet>

namespace orvek {

ResultSearch::Needle::Needle(const QString& term, bool matchCase)
    : m_text(
          Unicode::trimmedWhitespaceAndLineBreaks(term).toString().normalized(QString::NormalizationForm_C))
    , m_case(matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) {}

bool ResultSearch::Needle::matches(const SQLValue& value) const {
    // Every string contains the empty string, so without this a blank term would match all cells.
    if (m_text.isEmpty()) return false;
    // The cell is composed like the term, so "e" plus a combining accent finds "é". NULL cells
    // match the term "NULL".
    return ResultCopy::text(value).normalized(QString::NormalizationForm_C).contains(m_text, m_case);
}

std::vector<ResultCellMatch> ResultSearch::matches(const ResultRows& rows, const QString& term,
                                                   bool matchCase) {
    std::vector<ResultCellMatch> out;
    const Needle needle(term, matchCase);
    if (needle.isEmpty()) return out;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (needle.matches(rows[r][c])) out.push_back({std::int64_t(r), std::int64_t(c)});
        }
    }
    return out;
}

std::vector<std::int64_t> ResultSearch::matchingRows(const std::vector<ResultCellMatch>& matches) {
    std::vector<std::int64_t> out;
    QSet<std::int64_t> seen;
    for (const ResultCellMatch& m : matches) {
        if (seen.contains(m.row)) continue;
        seen.insert(m.row);
        out.push_back(m.row);
    }
    return out;
}

std::optional<std::int64_t> ResultSearch::step(std::optional<std::int64_t> from, std::int64_t count,
                                               bool forward) {
    if (count <= 0) return std::nullopt;
    if (!from) return forward ? 0 : count - 1;
    // Adding `count` first keeps the remainder from going negative: back from 0 of 5 gives 4 % 5 =
    // 4.
    return forward ? (*from + 1) % count : (*from + count - 1) % count;
}

} // namespace orvek
