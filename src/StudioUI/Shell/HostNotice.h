#pragma once
// What the windows keyed by a value (a monitored server, a live trace, a trace document) share
// while they have no model to show, and when they close with one.

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvek::HostNotice {

// A spinner or a one-line notice, centred in a frame of at least 400 by 200.
QWidget* centred(QWidget* inside, QWidget* parent);

// Stops the model of a closed window; the task holds the model until the stop has ended, though
// the window is gone by then.
template <class Model>
QCoro::Task<> stopClosed(std::shared_ptr<Model> model) {
    auto stopping = model->stop();
    co_await std::move(stopping);
}

} // namespace orvek::HostNotice
