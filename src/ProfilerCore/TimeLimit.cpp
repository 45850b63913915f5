#include "ProfilerCore/TimeLimit.h"

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <mutex>

namespace orvek {

namespace {

// Resumes the waiting caller at most once, whichever of the two racers calls first.
class ResumeOnce {
public:
    void store(std::coroutine_handle<> handle) {
        const std::lock_guard guard(m_lock);
        m_cont = handle;
    }
    void resume() {
        std::coroutine_handle<> handle;
        {
            const std::lock_guard guard(m_lock);
            handle = std::exchange(m_cont, {});
        }
        if (handle) handle.resume(); // outside the lock
    }

private:
    std::mutex m_lock;
    std::coroutine_handle<> m_cont;
};

// Dropping the returned task leaves the coroutine running to its end on its own.
QCoro::Task<> runThenResume(CleanUp operation, std::shared_ptr<ResumeOnce> once) {
    auto running = operation();
    co_await running;
    once->resume();
}

class TimeLimitAwaiter {
public:
    TimeLimitAwaiter(std::chrono::milliseconds limit, CleanUp operation)
        : m_limit(limit)
        , m_operation(std::move(operation)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) {
        auto once = std::make_shared<ResumeOnce>();
        once->store(caller); // before either racer starts
        const auto limit = m_limit;
        auto operation = std::move(m_operation);
        // Nothing of this awaiter is touched below: the caller may already have resumed and ended.
        QTimer::singleShot(limit, QCoreApplication::instance(), [once] { once->resume(); });
        runThenResume(std::move(operation), once);
    }
    void await_resume() const noexcept {}

private:
    std::chrono::milliseconds m_limit;
    CleanUp m_operation;
};

} // namespace

QCoro::Task<> withTimeLimit(std::chrono::milliseconds limit, CleanUp operation) {
    TimeLimitAwaiter wait(limit, std::move(operation));
    co_await wait;
}

} // namespace orvek
