#pragma once
// Runs a coroutine task to its end on the event loop and gives its result.

#include "support/EventLoopWait.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <optional>

namespace orvek::test {

template <typename T>
T await(QCoro::Task<T> task) {
    std::optional<T> result;
    bool done = false;
    auto runner = [](QCoro::Task<T> inner, std::optional<T>* out, bool* finished) -> QCoro::Task<> {
        auto value = co_await inner;
        out->emplace(std::move(value));
        *finished = true;
    };
    auto running = runner(std::move(task), &result, &done);
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return std::move(*result);
}

} // namespace orvek::test
