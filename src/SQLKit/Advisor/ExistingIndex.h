// An index that the catalog reports for a table, as the index advisor compares with it.
#pragma once
#include "SQLKit/Advisor/IndexKey.h"
#include "SQLKit/Advisor/IndexStorageOptions.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

struct ExistingIndex {
    // Storage kind; the catalog reader maps sys.indexes.type 0, 1, 2, 5, 6 to heap, clustered,
    // nonclustered, clusteredColumnstore, nonclusteredColumnstore and any other type to other.
    enum class Kind { heap, clustered, nonclustered, clusteredColumnstore, nonclusteredColumnstore, other };

    ExistingIndex() = default;
    ExistingIndex(QString name, Kind kind, bool isUnique, bool isPrimaryKey, bool isUniqueConstraint,
                  std::vector<IndexKey> keys, QStringList includes, std::optional<QString> filter,
                  bool isDisabled, IndexStorageOptions storage = {})
        : name(std::move(name))
        , kind(kind)
        , isUnique(isUnique)
        , isPrimaryKey(isPrimaryKey)
        , isUniqueConstraint(isUniqueConstraint)
        , keys(std::move(keys))
        , includes(std::move(includes))
        , filter(std::move(filter))
        , isDisabled(isDisabled)
        , storage(std::move(storage)) {}

    QString name; // a heap entry has an empty name
    Kind kind = Kind::nonclustered;
    bool isUnique = false;
    bool isPrimaryKey = false;
    bool isUniqueConstraint = false;
    std::vector<IndexKey> keys;
    QStringList includes;
    std::optional<QString> filter;
    bool isDisabled = false;
    // What a rebuild must restate; everything unknown unless the catalog reader fills it in.
    IndexStorageOptions storage;

    bool isConstraint() const { return isPrimaryKey || isUniqueConstraint; }
    bool isClusteredStorage() const { return kind == Kind::clustered || kind == Kind::clusteredColumnstore; }
    // "([OrderDate] DESC, [CustomerID]) INCLUDE ([Total]) WHERE Status = 1"; a heap gives
    // "(no clustered index)".
    QString definition() const;

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString& raw);
    static QString label(Kind kind);

    bool operator==(const ExistingIndex&) const = default;
};

size_t qHash(const ExistingIndex& index, size_t seed = 0);

} // namespace orvek
