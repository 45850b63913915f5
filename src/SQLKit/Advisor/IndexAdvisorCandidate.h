// A proposed index before it is named, costed and scripted.
#pragma once
#include "SQLKit/Advisor/ExistingIndex.h"
#include "SQLKit/Advisor/IndexSuggestion.h"
#include <optional>
#include <vector>

namespace orvek::IndexAdvisor {

struct Candidate {
    QString table; // table key
    std::optional<QString> database;
    IndexSuggestion::Kind kind = IndexSuggestion::Kind::createNonclustered;
    std::vector<IndexKey> keys; // names without brackets
    QStringList includes;
    bool isUnique = false;
    std::optional<QString> filter;
    std::optional<ExistingIndex> target; // the existing index widened or rebuilt
    bool rebuildsPrimaryKey = false;
    std::vector<IndexSuggestion::Source> sources;
    std::vector<qint64> nodeIDs;
    QStringList reasons;
    QStringList notes;
    std::optional<double> impact; // from optimizer hints only
    double costShare = 0;
    IndexSuggestion::Confidence confidence = IndexSuggestion::Confidence::medium;
    std::vector<MissingIndex> hints;

    // The impact when present, else the cost share capped at 100.
    double benefit() const;
    bool hasSource(IndexSuggestion::Source source) const;

    bool operator==(const Candidate&) const = default;
};

} // namespace orvek::IndexAdvisor
