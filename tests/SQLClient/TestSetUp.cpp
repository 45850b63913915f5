// Points the library at this process's configuration file, and the C library at this process's own
// locales, before main() starts any thread.
#include "SQLClient/FreeTDSEnvironment.h"
#include "support/ForeignLocale.h"

namespace {
const bool freeTDSConfigured = (orvek::FreeTDSEnvironment::setUp(), true);
const bool localesPrepared = (orvek::test::ForeignLocale::prepare(), true);
} // namespace
