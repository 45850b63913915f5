/*
 * Pairs two object lists by key and classifies the pairs in the constructor, so everything after
 * that just reads the finished result. Source objects are walked first and looked up in an index
 * of the target; target objects whose key is still unhandled follow. Both passes take their texts
 * from SchemaNormalizer, and a final sort replaces the two-pass order with key order.
 */
#include "SQLKit/SchemaCompare/SchemaComparison.h"

#include "SQLKit/SchemaCompare/SchemaNormalizer.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace orvek {

SchemaComparison::SchemaComparison(std::vector<CompareObject> source, std::vector<CompareObject> target,
                                   SchemaCompareOptions options)
    : m_source(std::move(source))
    , m_target(std::move(target))
    , m_options(options) {
    // The pointers lead into m_target, which stays unchanged after its initialization, so they
    // remain valid. try_emplace keeps the first object of a duplicated key.
    std::unordered_map<CompareKey, const CompareObject*, CompareKeyHash> targetByKey;
    targetByKey.reserve(m_target.size());
    for (const CompareObject& t : m_target)
        targetByKey.try_emplace(t.key(), &t);

    // One set serves both passes: it skips duplicates within a side and, in the second pass, the
    // keys the source pass has already paired.
    std::unordered_set<CompareKey, CompareKeyHash> handled;
    handled.reserve(m_source.size() + m_target.size());
    for (const CompareObject& s : m_source) {
        CompareKey key = s.key();
        if (!handled.insert(key).second) continue;
        SchemaDifference d;
        d.key = key;
        d.source = s;
        d.sourceText = SchemaNormalizer::text(s, m_options);
        if (const auto it = targetByKey.find(key); it != targetByKey.end()) {
            d.target = *it->second;
            d.targetText = SchemaNormalizer::text(*it->second, m_options);
            // Equality is judged on the comparable forms, so an entry can be `same` although its
            // two display texts differ in spacing.
            const bool same = SchemaNormalizer::comparable(d.sourceText, m_options) ==
                              SchemaNormalizer::comparable(d.targetText, m_options);
            d.status = same ? CompareStatus::same : CompareStatus::different;
        } else {
            d.status = CompareStatus::onlyInSource;
        }
        m_differences.push_back(std::move(d));
    }
    for (const CompareObject& t : m_target) {
        CompareKey key = t.key();
        if (!handled.insert(key).second) continue;
        SchemaDifference d;
        d.key = std::move(key);
        d.status = CompareStatus::onlyInTarget;
        d.target = t;
        d.targetText = SchemaNormalizer::text(t, m_options);
        m_differences.push_back(std::move(d));
    }
    std::sort(m_differences.begin(), m_differences.end(),
              [](const SchemaDifference& a, const SchemaDifference& b) { return a.key < b.key; });
}

int SchemaComparison::changedCount() const {
    return int(std::count_if(m_differences.begin(), m_differences.end(),
                             [](const SchemaDifference& d) { return d.status != CompareStatus::same; }));
}

} // namespace orvek
