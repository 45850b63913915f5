// Switches this test binary's Modal into its test host form before any test runs: no alert or
// chooser is ever shown, and tests answer them from a queue.
#include "StudioUI/Shell/Modal.h"

#include <gtest/gtest.h>

namespace {

class AppModalTestHost : public ::testing::Environment {
public:
    void SetUp() override { orvek::Modal::setTestHost(true); }
};

const auto* const appModalHostRegistered = ::testing::AddGlobalTestEnvironment(new AppModalTestHost);

} // namespace
