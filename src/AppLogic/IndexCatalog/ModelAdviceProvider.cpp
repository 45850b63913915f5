#include "AppLogic/IndexCatalog/ModelAdviceProvider.h"

namespace orvek {

ModelAdviceProvider::ModelAdviceProvider(IndexAdviceModel& model)
    : m_model(&model) {
    connect(&model, &IndexAdviceModel::loadsChanged, this, &IndexAdviceProvider::changed);
    connect(&model, &IndexAdviceModel::adviceChanged, this, &IndexAdviceProvider::changed);
}

PlanIndexAdvice ModelAdviceProvider::advice(const PlanDocument& plan) {
    return m_model->advice(plan);
}

QCoro::Task<> ModelAdviceProvider::load(PlanDocument plan) {
    return m_model->load(std::move(plan));
}

} // namespace orvek
