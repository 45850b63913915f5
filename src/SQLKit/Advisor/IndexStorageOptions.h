// The storage options of an existing index that a rebuild with DROP_EXISTING would reset unless it
// restates them. Each one is absent when the catalog reader did not give it.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace orvek {

// Where an index is stored: a filegroup, or a partition scheme with its partitioning column.
struct IndexPlacement {
    QString dataSpace;
    std::optional<QString> partitionColumn;

    // "[fg]" or "[scheme]([column])".
    QString scripted() const;
    bool operator==(const IndexPlacement&) const = default;
};

struct IndexStorageOptions {
    std::optional<int> fillFactor; // 0 is the server default
    std::optional<bool> padIndex;
    std::optional<bool> ignoreDupKey;
    std::optional<bool> statisticsNoRecompute;
    std::optional<bool> allowRowLocks;
    std::optional<bool> allowPageLocks;
    std::optional<QString> dataCompression; // NONE, ROW or PAGE
    std::optional<IndexPlacement> placement;

    // The "NAME = value" items of a WITH clause for the options that are known and valid, in a
    // fixed order. DROP_EXISTING is not among them.
    QStringList withItems() const;
    // Readable names of the options that are unknown or not usable in a script, in the same order
    // ("FILLFACTOR", ..., "filegroup or partition scheme").
    QStringList unknown() const;
    // The placement clause, when known and usable.
    std::optional<QString> onClause() const;

    bool operator==(const IndexStorageOptions&) const = default;
};

} // namespace orvek
