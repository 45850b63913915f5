#include "AppLogic/Async/MainThreadTimer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace orvek {

std::function<void()> mainThreadSchedule(double seconds, std::function<void()> action) {
    // Deleting the timer is what cancels it; the guard tells a late cancel that it already fired.
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    QPointer<QTimer> guard(timer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        action();
        timer->deleteLater();
    });
    timer->start(int(std::max(0.0, seconds) * 1000));
    return [guard] {
        if (guard) guard->deleteLater();
    };
}

} // namespace orvek
