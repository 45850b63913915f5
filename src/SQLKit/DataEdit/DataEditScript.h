#pragma once

#include "SQLKit/DataEdit/DataEditError.h"
#include "SQLKit/DataEdit/EditTarget.h"
#include "SQLKit/DataEdit/RowChange.h"

#include <QString>
#include <QStringList>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

namespace orvek {

// The all-or-nothing batch that applies a grid's pending edits, the queries that read changed
// rows back, and the change a server error names.
namespace DataEditScript {

// Thrown when an update or delete does not touch exactly one row.
inline constexpr int concurrencyError = 50001;
inline constexpr char16_t concurrencyMessage[] =
    u"The row was changed or deleted by someone else after it was read. Nothing was saved.";
inline constexpr char16_t keylessMessage[] =
    u"The table has no key, and the row's values matched no row or more than one (identical rows, or "
    u"it changed since it was read). Nothing was saved.";

// One batch: a transaction with XACT_ABORT, a guarded statement per change, the failure re-thrown as
// error 50000 naming the change, and one result set holding the keys of inserted rows.
std::expected<QString, DataEditError> build(const EditTarget& target, const std::vector<RowChange>& changes);

using RereadError = std::variant<DataEditError, DataEditValueError>;
// One SELECT of the named columns per key set.
std::expected<QString, RereadError> reread(const EditTarget& target, const QStringList& columns,
                                           const std::vector<CellValues>& keys);

// The change number (from 1) that a server error text names, or none.
std::optional<int> failedChange(QStringView errorText);

} // namespace DataEditScript

} // namespace orvek
