#include "SQLKit/Advisor/IndexAdvisor.h"

#include <QHash>
#include <algorithm>

namespace orvek::IndexAdvisor {

namespace {

QSet<QString> loweredKeyNames(const std::vector<IndexKey>& keys) {
    QSet<QString> names;
    for (const IndexKey& key : keys)
        names.insert(key.name.toLower());
    return names;
}

// A hint candidate takes in the selective-scan candidates whose keys it already has.
std::vector<Candidate> absorbScans(std::vector<Candidate>& hints, const std::vector<Candidate>& scans) {
    std::vector<Candidate> kept;
    for (const Candidate& scan : scans) {
        const QSet<QString> scanKeys = loweredKeyNames(scan.keys);
        auto hint = std::find_if(hints.begin(), hints.end(), [&](const Candidate& h) {
            return h.table == scan.table && loweredKeyNames(h.keys).contains(scanKeys);
        });
        if (hint == hints.end()) {
            kept.push_back(scan);
            continue;
        }
        for (const qint64 id : scan.nodeIDs)
            if (std::find(hint->nodeIDs.begin(), hint->nodeIDs.end(), id) == hint->nodeIDs.end())
                hint->nodeIDs.push_back(id);
        if (!scan.reasons.isEmpty()) hint->reasons.append(scan.reasons.constFirst());
        // Two scans absorbed by one hint are still one kind of evidence.
        if (!hint->hasSource(IndexSuggestion::Source::selectiveScan))
            hint->sources.push_back(IndexSuggestion::Source::selectiveScan);
    }
    return kept;
}

} // namespace

std::vector<IndexSuggestion> suggest(const PlanStatement& statement,
                                     const std::optional<IndexCatalogSnapshot>& catalog,
                                     const IndexNamingConfig& config) {
    if (!catalog) return suggest(statement, std::nullopt, config, {});
    return suggest(statement, catalog->indexes, config, catalog->tables);
}

std::vector<IndexSuggestion> suggest(const PlanStatement& statement,
                                     const std::optional<ExistingIndexMap>& existing,
                                     const IndexNamingConfig& config, const CatalogTableMap& tables) {
    const Context ctx = Context::borrowing(statement, existing, tables);
    std::vector<Candidate> hints = hintCandidates(ctx);
    std::vector<Candidate> others = absorbScans(hints, scanCandidates(ctx));
    for (auto finder : {lookupCandidates, heapCandidates, sortCandidates, joinCandidates}) {
        std::vector<Candidate> found = finder(ctx);
        others.insert(others.end(), std::make_move_iterator(found.begin()),
                      std::make_move_iterator(found.end()));
    }
    std::vector<Candidate> all = std::move(hints);
    all.insert(all.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));

    std::vector<Candidate> checked;
    for (const Candidate& c : merged(all))
        if (auto kept = dedupe(c, ctx)) checked.push_back(std::move(*kept));
    std::vector<Candidate> ranked = merged(checked);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Candidate& a, const Candidate& b) { return a.benefit() > b.benefit(); });
    if (ranked.size() > maxSuggestions) ranked.resize(maxSuggestions);

    QHash<QString, QSet<QString>> assigned;
    std::vector<IndexSuggestion> suggestions;
    for (const Candidate& c : ranked) {
        const QString given = name(c, ctx, config, assigned.value(c.table));
        assigned[c.table].insert(given);
        suggestions.push_back(finish(c, given, ctx));
    }
    return suggestions;
}

} // namespace orvek::IndexAdvisor
