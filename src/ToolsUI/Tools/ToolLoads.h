#pragma once
// Starts a tool model's load as a task of its own: the task keeps the model alive until the load
// ends, so a tab closed mid-load leaves nothing dangling, and no view waits on it.

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvek::ToolLoads {

template <typename Model>
QCoro::Task<> run(std::shared_ptr<Model> model, QCoro::Task<> (Model::*load)()) {
    co_await ((*model).*load)();
}

template <typename Model>
void start(std::shared_ptr<Model> model, QCoro::Task<> (Model::*load)()) {
    auto task = run(std::move(model), load);
    Q_UNUSED(task);
}

} // namespace orvek::ToolLoads
