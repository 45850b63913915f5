#include "AppLogic/ActivityMonitor/BootClock.h"

#include "AppLogic/Async/SignalWait.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <memory>

namespace orvek::BootClock {

QCoro::Task<> sleep(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) co_return;
    const int fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) co_return;
    itimerspec spec{};
    spec.it_value.tv_sec = duration.count() / 1000;
    spec.it_value.tv_nsec = (duration.count() % 1000) * 1'000'000;
    if (timerfd_settime(fd, 0, &spec, nullptr) != 0) {
        ::close(fd);
        co_return;
    }
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    auto waiting = nextEmission(notifier.get(), &QSocketNotifier::activated);
    co_await std::move(waiting);
    notifier.reset();
    ::close(fd);
}

} // namespace orvek::BootClock
