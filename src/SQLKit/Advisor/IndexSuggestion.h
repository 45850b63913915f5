// One proposed index, complete with its reasons, costs and the script that builds it.
#pragma once
#include "SQLKit/Advisor/IndexKey.h"
#include "SQLKit/Plans/MissingIndex.h"
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace orvek {

struct IndexSuggestion {
    enum class Kind { createNonclustered, createClustered, widenExisting };
    // Ordered by raw value: lower 0, medium 1, high 2.
    enum class Confidence { lower = 0, medium = 1, high = 2 };
    enum class Source { hint, selectiveScan, lookup, heap, sort, join };

    QString table; // the bracketed two-part table key
    std::optional<QString> database;
    Kind kind = Kind::createNonclustered;
    QString name;
    std::vector<IndexKey> keys;
    QStringList includes;
    std::optional<QString> filter;
    bool isUnique = false;
    std::optional<QString> replaces; // the index the script rebuilds
    bool rebuildsPrimaryKey = false;
    double benefit = 0;
    Confidence confidence = Confidence::medium;
    std::vector<Source> sources;
    std::vector<qint64> nodeIDs;
    std::vector<qint64> steps; // ascending; 0 for an operator without a step
    QStringList reasons;
    QStringList costs;
    QString script;
    std::vector<MissingIndex> hints;

    // table + "|" + name
    QString id() const;
    // The table's name without schema and brackets.
    QString plainTable() const;

    static QString label(Kind kind);
    static QString label(Confidence confidence);
    static std::optional<Confidence> confidenceFromRawValue(int raw);
    static QString rawValue(Source source);
    static std::optional<Source> sourceFromRawValue(const QString& raw);

    bool operator==(const IndexSuggestion&) const = default;
};

} // namespace orvek
