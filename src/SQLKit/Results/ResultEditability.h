#pragma once

#include "SQLKit/DataEdit/EditTarget.h"

#include <QString>
#include <QStringList>
#include <expected>
#include <optional>
#include <vector>

namespace orvek {

struct TableDetail;

// Why a result cannot be edited in place; the message begins "Read-only: ".
struct ReadOnlyReason {
    QString message;
    bool operator==(const ReadOnlyReason&) const = default;
};

// What one select-list item is.
struct SourceColumn {
    enum class Kind { column, star, expression };
    Kind kind = Kind::expression;
    QString name; // column only: unquoted, without qualifier

    static SourceColumn column(QString name) { return {Kind::column, std::move(name)}; }
    static SourceColumn star() { return {Kind::star, {}}; }
    static SourceColumn expression() { return {Kind::expression, {}}; }
    bool operator==(const SourceColumn&) const = default;
};

// The single base table a result set reads, and its select list.
struct ResultSource {
    std::optional<QString> database;
    std::optional<QString> schema;
    QString table;
    std::vector<SourceColumn> columns;
    std::vector<std::optional<QString>> outputNames;
    bool operator==(const ResultSource&) const = default;
};

// How the run went up to the result set, as the run model saw it. The SQL text alone can't tell
// a statement that failed before sending its columns, which would shift every later result.
struct ResultRunFacts {
    // A server error (severity above 10) arrived before this result set in the same execution
    // of its batch.
    bool errorBeforeResultInBatch = false;
};

struct EditBinding {
    EditTarget target;
    std::vector<std::optional<QString>> columnMap; // per result column: the table column it edits
    std::optional<QString> database;
    bool operator==(const EditBinding&) const = default;
};

// Whether a result grid can be edited in place, judged from the SQL text and the table's detail.
namespace ResultEditability {
// The statement of `batch` that produced result set number `resultIndex` (from 0), as a source.
std::expected<ResultSource, ReadOnlyReason> source(const QString& batch, int resultIndex,
                                                   const ResultRunFacts& facts = {});
std::expected<EditTarget, ReadOnlyReason> target(const TableDetail& detail);
std::expected<EditBinding, ReadOnlyReason>
confirm(const ResultSource& source, const QStringList& resultColumns, const TableDetail& detail);
} // namespace ResultEditability

} // namespace orvek
