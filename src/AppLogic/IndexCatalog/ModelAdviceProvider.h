#pragma once
// The index advice of a tab's advice model as a plan view asks it: the model's advice and reads,
// and a change notice whenever its loads or its advice change. Main thread only.

#include "AppLogic/IndexCatalog/IndexAdviceModel.h"
#include "AppLogic/IndexCatalog/IndexAdviceProvider.h"

namespace orvek {

class ModelAdviceProvider final : public IndexAdviceProvider {
public:
    explicit ModelAdviceProvider(IndexAdviceModel& model);

    PlanIndexAdvice advice(const PlanDocument& plan) override;
    QCoro::Task<> load(PlanDocument plan) override;

private:
    IndexAdviceModel* m_model;
};

} // namespace orvek
