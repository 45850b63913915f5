#pragma once
// The application's one user-defaults holder. Every settings holder of the process reads and writes
// through it, so the settings file is opened once: a damaged file is set aside once, and that one
// opening's problem is the single report the user gets.

#include "Persistence/UserDefaults.h"

namespace orvek::AppDefaults {

// The standard settings file, opened on first use. Main thread (the environment's first build also
// reads it once, before any model exists).
UserDefaults& shared();

} // namespace orvek::AppDefaults
