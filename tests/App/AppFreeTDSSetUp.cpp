// Points the connection library at this process's configuration file before main() starts any
// thread, as main does first.
#include "SQLClient/FreeTDSEnvironment.h"

namespace {
const bool appTestsFreeTDSConfigured = (orvek::FreeTDSEnvironment::setUp(), true);
}
