// The fifteen families of plan operators, which decide an operator's symbol and wording.
#pragma once
#include "SQLKit/Plans/PlanNode.h"
#include <QString>
#include <array>
#include <optional>

namespace orvek {

enum class PlanOperatorFamily {
    modify,
    seek,
    lookup,
    constantScan,
    scan,
    aggregate,
    join,
    parallelism,
    sort,
    computeScalar,
    filter,
    top,
    spool,
    concatenation,
    other,
};

namespace PlanOperatorFamilies {
inline constexpr std::array<PlanOperatorFamily, 15> allCases{
    PlanOperatorFamily::modify,        PlanOperatorFamily::seek,          PlanOperatorFamily::lookup,
    PlanOperatorFamily::constantScan,  PlanOperatorFamily::scan,          PlanOperatorFamily::aggregate,
    PlanOperatorFamily::join,          PlanOperatorFamily::parallelism,   PlanOperatorFamily::sort,
    PlanOperatorFamily::computeScalar, PlanOperatorFamily::filter,        PlanOperatorFamily::top,
    PlanOperatorFamily::spool,         PlanOperatorFamily::concatenation, PlanOperatorFamily::other,
};
// The family of an operator by its physical and logical operator names.
PlanOperatorFamily of(const PlanNode& node);
// The case name ("constantScan").
QString rawValue(PlanOperatorFamily family);
std::optional<PlanOperatorFamily> fromRawValue(const QString& raw);
} // namespace PlanOperatorFamilies

} // namespace orvek
