#pragma once
// What a plan view asks of index advice: the advice of a plan as it stands, a read of the plan's
// catalog, and a notice when any advice may read differently. Main thread only.

#include "SQLKit/Advisor/PlanIndexAdvice.h"
#include "SQLKit/Plans/PlanDocument.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace orvek {

class IndexAdviceProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Never waits and never starts a read.
    virtual PlanIndexAdvice advice(const PlanDocument& plan) = 0;
    // Returns once the plan's catalog is read or has failed.
    virtual QCoro::Task<> load(PlanDocument plan) = 0;

Q_SIGNALS:
    void changed();
};

} // namespace orvek
