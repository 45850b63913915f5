#pragma once
// Finding cells of a result set whose cell text contains a term, and stepping through the finds.

#include "AppLogic/Results/ResultCopy.h"

#include <QHash>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

struct ResultCellMatch {
    std::int64_t row = 0;
    std::int64_t column = 0; // the value's position in its row
    bool operator==(const ResultCellMatch&) const = default;
};

inline size_t qHash(const ResultCellMatch& m, size_t seed = 0) {
    return qHashMulti(seed, m.row, m.column);
}

namespace ResultSearch {
// A term as cells are held against it: trimmed of spaces and line breaks, canonically composed; a
// blank term matches no cell. The one test of a cell for every grid's find.
class Needle {
public:
    Needle(const QString& term, bool matchCase);
    bool isEmpty() const { return m_text.isEmpty(); }
    bool matches(const SQLValue& value) const;

private:
    QString m_text;
    Qt::CaseSensitivity m_case;
};

// Row-major; canonically equivalent texts match; no locale.
std::vector<ResultCellMatch> matches(const ResultRows& rows, const QString& term, bool matchCase);
// Each row once, in order of first appearance.
std::vector<std::int64_t> matchingRows(const std::vector<ResultCellMatch>& matches);
// The next match index with wrap-around; none when there are no matches.
std::optional<std::int64_t> step(std::optional<std::int64_t> from, std::int64_t count, bool forward);
} // namespace ResultSearch

} // namespace orvek
