#include "SQLKit/Advisor/IndexAdvisor.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexAdvisor {

namespace {

using Kind = IndexSuggestion::Kind;
using Source = IndexSuggestion::Source;

bool sameIndex(const Candidate& e, const Candidate& c) {
    if (e.table != c.table || e.kind != c.kind || e.isUnique != c.isUnique || e.filter != c.filter)
        return false;
    switch (e.kind) {
    case Kind::createClustered:
        return true;
    case Kind::widenExisting:
        return e.target && c.target && e.target->name.compare(c.target->name, Qt::CaseInsensitive) == 0;
    case Kind::createNonclustered: {
        const bool directions = e.hasSource(Source::sort) || c.hasSource(Source::sort);
        return isPrefix(e.keys, c.keys, directions) || isPrefix(c.keys, e.keys, directions);
    }
    }
    return false;
}

template <typename T>
void appendMissing(std::vector<T>& list, const std::vector<T>& more) {
    for (const T& item : more)
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

void appendMissing(QStringList& list, const QStringList& more) {
    for (const QString& item : more)
        if (!list.contains(item)) list.append(item);
}

void takeIn(Candidate& e, const Candidate& c) {
    if (e.kind == Kind::createClustered) {
        std::vector<qint64> ids = e.nodeIDs;
        ids.insert(ids.end(), c.nodeIDs.begin(), c.nodeIDs.end());
        if (c.benefit() > e.benefit()) e = c;
        e.nodeIDs = uniqueIDs(ids);
        return;
    }
    if (c.keys.size() > e.keys.size()) e.keys = c.keys;
    e.includes = minus(unique(e.includes + c.includes), keyNames(e.keys));
    appendMissing(e.sources, c.sources);
    std::vector<qint64> ids = e.nodeIDs;
    ids.insert(ids.end(), c.nodeIDs.begin(), c.nodeIDs.end());
    e.nodeIDs = uniqueIDs(ids);
    appendMissing(e.reasons, c.reasons);
    appendMissing(e.notes, c.notes);
    if (e.impact && c.impact)
        e.impact = std::max(*e.impact, *c.impact);
    else if (!e.impact)
        e.impact = c.impact;
    e.costShare = std::max(e.costShare, c.costShare);
    e.confidence = std::max(e.confidence, c.confidence);
    e.hints.insert(e.hints.end(), c.hints.begin(), c.hints.end());
    if (!e.database) e.database = c.database;
}

bool coveredBy(const Candidate& c, const ExistingIndex& x, const QStringList& carried) {
    if (x.kind == ExistingIndex::Kind::clustered) return true;
    const QStringList available = keyNames(x.keys) + x.includes + carried;
    return minus(c.includes, available).isEmpty();
}

} // namespace

std::vector<Candidate> merged(const std::vector<Candidate>& candidates) {
    std::vector<Candidate> result;
    for (const Candidate& c : candidates) {
        auto same =
            std::find_if(result.begin(), result.end(), [&](const Candidate& e) { return sameIndex(e, c); });
        if (same == result.end())
            result.push_back(c);
        else
            takeIn(*same, c);
    }
    return result;
}

std::optional<Candidate> dedupe(const Candidate& c, const Context& ctx) {
    const std::vector<ExistingIndex>* list = ctx.indexes(c.table);
    if (!list) return c;
    switch (c.kind) {
    case Kind::widenExisting:
        return c;
    case Kind::createClustered:
        for (const ExistingIndex& x : *list)
            if (x.isClusteredStorage()) return std::nullopt;
        return c;
    case Kind::createNonclustered:
        break;
    }

    std::vector<const ExistingIndex*> usable;
    for (const ExistingIndex& x : *list)
        if (!x.isDisabled && !x.filter &&
            (x.kind == ExistingIndex::Kind::clustered || x.kind == ExistingIndex::Kind::nonclustered))
            usable.push_back(&x);
    const bool directions = c.hasSource(Source::sort);
    const QStringList carried = ctx.clusteredKeys(c.table);

    for (const ExistingIndex* x : usable)
        if (isPrefix(c.keys, x->keys, directions) && coveredBy(c, *x, carried)) return std::nullopt;
    if (c.isUnique) return c;

    std::vector<const ExistingIndex*> widenable;
    for (const ExistingIndex* x : usable)
        if (x->kind == ExistingIndex::Kind::nonclustered && !x->isPrimaryKey && !x->isUniqueConstraint)
            widenable.push_back(x);

    for (const ExistingIndex* x : widenable) {
        if (!isPrefix(c.keys, x->keys, directions)) continue;
        Candidate w = c;
        w.kind = Kind::widenExisting;
        w.target = *x;
        w.keys = x->keys;
        w.isUnique = x->isUnique;
        w.includes = x->includes + minus(c.includes, keyNames(x->keys) + x->includes + carried);
        return w;
    }
    for (const ExistingIndex* x : widenable) {
        if (x->isUnique || x->keys.size() >= c.keys.size() || !isPrefix(x->keys, c.keys, directions))
            continue;
        Candidate w = c;
        w.kind = Kind::widenExisting;
        w.target = *x;
        w.includes = minus(unique(x->includes + c.includes), keyNames(c.keys));
        return w;
    }
    return c;
}

} // namespace orvek::IndexAdvisor
