#pragma once
// What a dependency walk asks of the catalog: the relations of one object at a time.

#include "SQLClient/SQLError.h"
#include "SQLKit/DataEdit/DBObjectName.h"
#include "SQLKit/Dependencies/DependencyQueries.h"

#include <qcoro/qcorotask.h>

#include <expected>

namespace orvek {

using DependencyVisitResult = std::expected<DependencyVisit, SQLError>;

class DependencyReading {
public:
    virtual ~DependencyReading() = default;
    // `isRoot` is true only for the object a walk starts from.
    virtual QCoro::Task<DependencyVisitResult> visit(DBObjectName object, DependencyDirection direction,
                                                     bool isRoot) = 0;
};

} // namespace orvek
