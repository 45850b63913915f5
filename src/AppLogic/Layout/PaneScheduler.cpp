#include "AppLogic/Layout/PaneScheduler.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace orvek {

PaneScheduler defaultPaneScheduler(QObject* context) {
    QPointer<QObject> owner(context);
    return [owner](double seconds, std::function<void()> action) -> PaneCancel {
        if (!owner) return [] {};
        auto* timer = new QTimer(owner.data());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
            timer->deleteLater();
            action();
        });
        const double ms = std::isfinite(seconds) ? std::max(0.0, seconds * 1000.0) : 0.0;
        timer->start(int(std::min(ms, 24.0 * 3600.0 * 1000.0)));
        QPointer<QTimer> guard(timer);
        return [guard] {
            if (!guard) return;
            guard->stop();
            guard->deleteLater();
        };
    };
}

} // namespace orvek
