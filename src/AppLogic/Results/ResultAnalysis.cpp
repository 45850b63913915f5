/*
 * Reads columns out of a result set as CellValue lists for summaries and data bars, and appends
 * transposed or grouped copies to a run's list of results. A derived set starts as cells from
 * cellRows(), goes through ResultTransforms and comes back as SQLValue rows in addDerived(). The
 * position of a set in the list is also its id and the key of its editor state, so adding and
 * removing must keep the three in step. The QueryRunModel methods at the end pass in the model's
 * own lists and signal what changed.
 */
#include "AppLogic/Results/ResultAnalysis.h"

#include "AppLogic/Query/QueryRunModel.h"

#include <charconv>
#include <climits>
#include <iterator>

namespace orvek {

// The return after the switch serves a kind outside the enumerators. With no default label, the
// compiler can still warn when a new kind is not handled.
CellValue toCell(const SQLValue& v) {
    switch (v.kind()) {
    case SQLValue::Kind::int_:
        return CellValue::ofInt(v.toInt());
    case SQLValue::Kind::double_:
        return CellValue::ofDouble(v.toDouble());
    case SQLValue::Kind::string:
        return CellValue::ofText(v.toString());
    case SQLValue::Kind::bytes:
        return CellValue::ofBytes(v.toBytes());
    case SQLValue::Kind::null:
        return CellValue::null();
    }
    return CellValue::null();
}

// The accessors are dereferenced without a check, which relies on kind() having just named the
// type that the cell holds.
SQLValue toSQLValue(const CellValue& c) {
    switch (c.kind()) {
    case CellValue::Kind::int_:
        return SQLValue::fromInt(*c.asInt());
    case CellValue::Kind::double_:
        return SQLValue::fromDouble(*c.asDouble());
    case CellValue::Kind::text:
        return SQLValue::fromString(*c.asText());
    case CellValue::Kind::bytes:
        return SQLValue::fromBytes(*c.asBytes());
    case CellValue::Kind::null:
        return SQLValue::null();
    }
    return SQLValue::null();
}

// A valid chosen column wins even when it is not numeric. Otherwise the columns are tried in order
// on a sample of rows, so a result of a million rows costs no more to judge than one of 200. Only
// a result with no columns gives nothing.
std::optional<std::int64_t> GridSelection::focusColumn(const ResultSetModel& result) const {
    const auto count = std::int64_t(result.columns.size());
    if (count == 0) return std::nullopt;
    if (column && *column >= 0 && *column < count) return *column;
    const auto sample =
        std::min<std::int64_t>(ResultAnalysis::focusSampleRows, std::int64_t(result.rows.size()));
    std::vector<std::int64_t> first(static_cast<size_t>(sample));
    for (std::int64_t i = 0; i < sample; ++i)
        first[size_t(i)] = i;
    for (std::int64_t c = 0; c < count; ++c) {
        // An empty sample would stand for every row: judge no rows as no numbers.
        if (sample > 0 && ResultAnalysis::summary(result, c, first).isNumeric()) return c;
    }
    return 0;
}

QString ResultAnalysis::tabTitle(const ResultSetModel& result, std::int64_t resultCount) {
    if (result.title) return *result.title;
    if (resultCount < 2) return QStringLiteral("Result");
    // Made as the row of tabs draws or lists them, a hundred thousand at a time: one allocation each.
    char digits[24];
    // The buffer has room for any 64-bit number. to_chars writes no terminator, so the length
    // comes from the end it returns. An id of 2 gives Result 3.
    const auto end = std::to_chars(std::begin(digits), std::end(digits), result.id + 1).ptr;
    QString title;
    title.reserve(7 + (end - digits));
    title.append(u"Result ");
    title.append(QLatin1StringView(digits, end - digits));
    return title;
}

namespace {

// Decimals and money by their digits, which the summaries add and compare exactly and the derived
// results show as the server sent them: a double would show another maximum than the one in the
// column, or merge two amounts into one group.
CellValue exactCell(const SQLValue& v) {
    if (const QLatin1StringView exact = v.exactText(); !exact.isEmpty())
        return CellValue::ofText(QString(exact));
    return toCell(v);
}

} // namespace

std::vector<DerivedColumn> ResultAnalysis::namedColumns(const ResultSetModel& result) {
    std::vector<DerivedColumn> out;
    out.reserve(result.columns.size());
    for (const ResultColumn& c : result.columns)
        out.push_back({c.name, c.typeName});
    return out;
}

// Keeps the order and the repeats of rows: on a result of three rows, the indices 2, 7, 0 give the
// cells of row 2 and then row 0. Since an empty list stands for the whole column, a caller that
// means no rows at all has to handle that case itself, as focusColumn() does.
std::vector<CellValue> ResultAnalysis::cells(const ResultSetModel& result, std::int64_t column,
                                             const std::vector<std::int64_t>& rows) {
    std::vector<CellValue> out;
    if (column < 0 || column >= std::int64_t(result.columns.size())) return out;
    const auto at = [&](size_t r) {
        const auto& row = result.rows[r];
        return size_t(column) < row.size() ? exactCell(row[size_t(column)]) : CellValue::null();
    };
    if (rows.empty()) {
        out.reserve(result.rows.size());
        for (size_t r = 0; r < result.rows.size(); ++r)
            out.push_back(at(r));
        return out;
    }
    for (std::int64_t r : rows)
        if (r >= 0 && r < std::int64_t(result.rows.size())) out.push_back(at(size_t(r)));
    return out;
}

ValueSummary ResultAnalysis::summary(const ResultSetModel& result, std::int64_t column,
                                     const std::vector<std::int64_t>& rows) {
    return ValueSummary::of(cells(result, column, rows));
}

std::optional<DataBarScale> ResultAnalysis::dataBarScale(const ResultSetModel& result, std::int64_t column) {
    return DataBarScale::of(cells(result, column));
}

namespace {

std::vector<std::vector<CellValue>> cellRows(const ResultSetModel& result) {
    std::vector<std::vector<CellValue>> out;
    out.reserve(result.rows.size());
    for (const auto& row : result.rows) {
        std::vector<CellValue> cells;
        cells.reserve(row.size());
        for (const SQLValue& v : row)
            cells.push_back(exactCell(v));
        out.push_back(std::move(cells));
    }
    return out;
}

// Appends the derived set and returns its position. Exact decimals left exactCell() as text, so
// they become string values here and keep their digits.
std::int64_t addDerived(ResultSets& results, const DerivedResult& derived, std::int64_t from) {
    ResultSetModel model;
    // Taken before the push, so the id is the position the set is about to get.
    model.id = std::int64_t(results.size());
    for (const DerivedColumn& c : derived.columns)
        model.columns.push_back({c.name, c.type});
    model.rows.reserve(derived.rows.size());
    for (const auto& row : derived.rows) {
        std::vector<SQLValue> values;
        values.reserve(row.size());
        for (const CellValue& c : row)
            values.push_back(toSQLValue(c));
        model.rows.push_back(std::move(values));
    }
    model.totalRows = std::int64_t(model.rows.size());
    model.title = derived.title;
    const ResultSetModel& source = results[size_t(from)];
    // A set made from a derived one takes over its source: transposing set 2, itself grouped from
    // set 0, stores 0. source refers into results, so it has to be read before push_back, which
    // may move the elements.
    model.derivedFrom = source.derivedFrom ? *source.derivedFrom : from;
    results.push_back(std::move(model));
    return std::int64_t(results.size()) - 1;
}

bool validIndex(const ResultSets& results, std::int64_t i) {
    return i >= 0 && i < std::int64_t(results.size());
}

} // namespace

std::optional<std::int64_t> DerivedResults::addTransposed(ResultSets& results, bool running, std::int64_t of,
                                                          const std::vector<std::int64_t>& rows) {
    if (running || !validIndex(results, of)) return std::nullopt;
    const ResultSetModel& source = results[size_t(of)];
    std::vector<int> picking;
    // No rows given means the first 50, or all of them when there are fewer.
    if (rows.empty()) {
        const auto n =
            std::min<std::int64_t>(ResultAnalysis::transposedByDefault, std::int64_t(source.rows.size()));
        for (int i = 0; i < n; ++i)
            picking.push_back(i);
    } else {
        // Indices beyond int range are invalid anyway; the transform skips them as -1.
        for (std::int64_t r : rows)
            picking.push_back(r >= 0 && r <= INT_MAX ? int(r) : -1);
    }
    const DerivedResult derived =
        ResultTransforms::transpose(ResultAnalysis::namedColumns(source), cellRows(source), picking);
    return addDerived(results, derived, of);
}

std::optional<std::int64_t> DerivedResults::addGrouped(ResultSets& results, bool running, std::int64_t of,
                                                       std::int64_t column) {
    if (running || !validIndex(results, of)) return std::nullopt;
    const ResultSetModel& source = results[size_t(of)];
    if (column < 0 || column >= std::int64_t(source.columns.size())) return std::nullopt;
    const DerivedResult derived =
        ResultTransforms::groupBy(ResultAnalysis::namedColumns(source), cellRows(source), int(column));
    return addDerived(results, derived, of);
}

// Refuses sets without derivedFrom, which are the run's own. Derived sets are appended after
// those, so an erase shifts only derived sets and the positions stored in derivedFrom stay right.
bool DerivedResults::remove(ResultSets& results, QMap<std::int64_t, ResultEditorState>& editors, bool running,
                            std::int64_t index) {
    if (running || !validIndex(results, index) || !results[size_t(index)].derivedFrom) return false;
    results.erase(results.begin() + index);
    for (size_t i = 0; i < results.size(); ++i)
        results[i].id = std::int64_t(i);
    // Keys are positions, so the states from index on would attach to the wrong set once the list
    // closes up; they are dropped, not moved. Removing set 2 of sets 0 to 3 drops the states of 2
    // and 3, and the former set 3 becomes set 2.
    for (auto it = editors.begin(); it != editors.end();) {
        if (it.key() >= index)
            it = editors.erase(it);
        else
            ++it;
    }
    return true;
}

// The run model's own entry points, filed here with the rest of the analysis.
std::optional<std::int64_t> QueryRunModel::addTransposed(std::int64_t of,
                                                         const std::vector<std::int64_t>& rows) {
    // The helper refuses while a run is going on or when the index is invalid; in that case
    // nothing changed and no signal is sent.
    auto added = DerivedResults::addTransposed(m_results, m_isRunning, of, rows);
    if (added) Q_EMIT resultsChanged();
    return added;
}

std::optional<std::int64_t> QueryRunModel::addGrouped(std::int64_t of, std::int64_t column) {
    auto added = DerivedResults::addGrouped(m_results, m_isRunning, of, column);
    if (added) Q_EMIT resultsChanged();
    return added;
}

void QueryRunModel::removeDerived(std::int64_t index) {
    // remove() erases editor states but adds none, so comparing the counts is enough to tell
    // whether some went.
    const auto editorsBefore = m_resultEditors.size();
    if (!DerivedResults::remove(m_results, m_resultEditors, m_isRunning, index)) return;
    Q_EMIT resultsChanged();
    if (m_resultEditors.size() != editorsBefore) Q_EMIT resultEditorsChanged();
}

} // namespace orvek
