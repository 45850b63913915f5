#include "SQLKit/Plans/PlanOperatorFamily.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanOperatorFamilies {

PlanOperatorFamily of(const PlanNode& node) {
    const QString& physical = node.physicalOp;
    const QString& logical = node.logicalOp;
    using F = PlanOperatorFamily;
    // A trigger's pseudo-tables are read, though their names hold "Insert" and "Delete".
    if (physical == u"Inserted Scan"_s || physical == u"Deleted Scan"_s) return F::scan;
    if (physical.contains(u"Insert"_s) || physical.contains(u"Update"_s) || physical.contains(u"Delete"_s))
        return F::modify;
    // A MERGE statement's target: "Merge", or "Clustered Index Merge" and the like.
    if (physical == u"Merge"_s || physical.endsWith(u" Merge"_s)) return F::modify;
    if (node.extras().isLookup) return F::lookup;
    if (physical.contains(u"Lookup"_s)) return F::lookup;
    if (physical.contains(u"Seek"_s)) return F::seek;
    if (physical == u"Constant Scan"_s) return F::constantScan;
    if (physical.contains(u"Scan"_s)) return F::scan;
    if (logical.contains(u"Aggregate"_s) || physical.contains(u"Aggregate"_s)) return F::aggregate;
    if (physical == u"Nested Loops"_s || physical == u"Hash Match"_s || physical == u"Merge Join"_s ||
        physical == u"Adaptive Join"_s)
        return F::join;
    if (logical.contains(u"Join"_s)) return F::join;
    if (physical == u"Parallelism"_s) return F::parallelism;
    if (physical.contains(u"Sort"_s)) return F::sort;
    if (physical == u"Compute Scalar"_s) return F::computeScalar;
    if (physical == u"Filter"_s) return F::filter;
    if (physical == u"Top"_s) return F::top;
    if (physical.contains(u"Spool"_s)) return F::spool;
    if (physical == u"Concatenation"_s) return F::concatenation;
    return F::other;
}

QString rawValue(PlanOperatorFamily family) {
    switch (family) {
    case PlanOperatorFamily::modify:
        return u"modify"_s;
    case PlanOperatorFamily::seek:
        return u"seek"_s;
    case PlanOperatorFamily::lookup:
        return u"lookup"_s;
    case PlanOperatorFamily::constantScan:
        return u"constantScan"_s;
    case PlanOperatorFamily::scan:
        return u"scan"_s;
    case PlanOperatorFamily::aggregate:
        return u"aggregate"_s;
    case PlanOperatorFamily::join:
        return u"join"_s;
    case PlanOperatorFamily::parallelism:
        return u"parallelism"_s;
    case PlanOperatorFamily::sort:
        return u"sort"_s;
    case PlanOperatorFamily::computeScalar:
        return u"computeScalar"_s;
    case PlanOperatorFamily::filter:
        return u"filter"_s;
    case PlanOperatorFamily::top:
        return u"top"_s;
    case PlanOperatorFamily::spool:
        return u"spool"_s;
    case PlanOperatorFamily::concatenation:
        return u"concatenation"_s;
    case PlanOperatorFamily::other:
        return u"other"_s;
    }
    return u"other"_s;
}

std::optional<PlanOperatorFamily> fromRawValue(const QString& raw) {
    for (PlanOperatorFamily family : allCases)
        if (rawValue(family) == raw) return family;
    return std::nullopt;
}

} // namespace orvek::PlanOperatorFamilies
